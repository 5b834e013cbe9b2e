#pragma once
// The MC6800 instruction set, every fact about an opcode that a program needs.
// Each of the 256 opcode byte values has a row: its five-character mnemonic
// field, its addressing class and what it does to the flow of control. Each
// operation (the mnemonic's first three letters, so LDA A and LDA B are one)
// has a row of what it does beside its result: the condition codes it reads
// and sets, what it does with X and with the stack, what it does to the memory
// its operand names, whether it only tests, and whether real code rarely
// holds it. Constant data; the compiler checks the rows below.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dadaze {

enum class AddrClass : std::uint8_t {
    Undefined = 0,
    Inherent = 1,
    Relative = 2,
    Indexed = 3,
    Direct = 4,
    Immediate8 = 5,
    Immediate16 = 6,
    Extended = 7,
};

// Operand bytes after the opcode, by class; Undefined never starts an instruction.
inline constexpr std::array<std::int16_t, 8> OperandLength = {-1, 0, 1, 1, 1, 1, 2, 2};

// What an instruction does to the flow of control.
enum class FlowKind : std::uint8_t {
    None,         // undefined: no instruction starts with this byte
    Next,         // straight on to the next instruction
    End,          // RTS, RTI, SWI: the path ends
    Jump,         // JMP extended: on at the target
    JumpIndexed,  // JMP n,X: on where the operand alone does not tell
    Call,         // JSR extended, BSR: the target, then on
    CallIndexed,  // JSR n,X: a call the operand alone does not tell, then on
    Always,       // BRA: on at the target
    Branch,       // a conditional branch: on at the target or straight on
};

// Whether the path goes on to the next instruction after one of this kind.
constexpr bool FallsThrough(FlowKind flow) {
    return flow == FlowKind::Next || flow == FlowKind::Call || flow == FlowKind::Branch ||
           flow == FlowKind::CallIndexed;
}

// Condition-code bits, a bit each: N, Z, V and C (H and I are not followed).
using Flags = std::uint8_t;
inline constexpr Flags kFlagC = 0x01;
inline constexpr Flags kFlagV = 0x02;
inline constexpr Flags kFlagZ = 0x04;
inline constexpr Flags kFlagN = 0x08;
inline constexpr Flags kFlagsNZV = kFlagN | kFlagZ | kFlagV;
inline constexpr Flags kFlagsNZVC = kFlagsNZV | kFlagC;

// What an instruction does with the index register as a value (the indexed
// addressing mode's use of it aside).
enum class XEffect : std::uint8_t {
    None,
    Load,       // LDX: a new value
    Store,      // STX: the value written to memory
    Increment,  // INX
    Decrement,  // DEX
    FromStack,  // TSX: the stack pointer plus one
};

// What an instruction does with the stack.
enum class StackEffect : std::uint8_t {
    None,
    Push,                 // PSH: an accumulator's byte onto it
    Pull,                 // PUL: a byte off it into an accumulator
    Call,                 // JSR, BSR: the return address onto it
    Return,               // RTS: the return address off it
    Interrupt,            // SWI, WAI: every register onto it
    ReturnFromInterrupt,  // RTI: every register off it
    Grow,                 // DES: the pointer one lower
    Shrink,               // INS: the pointer one higher
    Set,                  // LDS, TXS: a new stack pointer
    Read,                 // TSX, STS: the stack pointer read
};

// What an instruction with a direct, indexed or extended operand does to the
// memory that the operand names (a jump's or call's target is no data).
enum class MemoryUse : std::uint8_t {
    None,
    Read,    // loads, compares, tests and arithmetic
    Write,   // STA, STX, STS, CLR: written without a read
    Modify,  // INC, DEC, NEG, COM, the shifts and rotates: read and written
};

// What sets an operation apart, a bit each.
using Traits = std::uint8_t;
// A compare or test: it sets the flags and changes nothing else.
inline constexpr Traits kTestsOnly = 0x01;
// Rare in ROM code, though text and tables decode to it: TAP, TPA, CLV
// (an LF), SEV, WAI (">") and SWI ("?"). SEC, which a CR decodes to, is not
// among them.
inline constexpr Traits kRareInCode = 0x02;

struct OperationFacts {
    std::string_view name;  // the first three letters of its mnemonic fields
    Flags reads;            // the flags its result depends on
    Flags writes;           // the flags it sets or clears
    XEffect x;
    StackEffect stack;
    MemoryUse memory;
    Traits traits;
};

// By name. TPA, WAI and SWI read every flag: they copy the condition codes
// into A or onto the stack. RTI sets them all from the stack.
inline constexpr std::array<OperationFacts, 72> kOperations = {{
    // name, flags read, flags written, X, stack, memory, traits
    {"ABA", 0, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"ADC", kFlagC, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::Read, 0},
    {"ADD", 0, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::Read, 0},
    {"AND", 0, kFlagsNZV, XEffect::None, StackEffect::None, MemoryUse::Read, 0},
    {"ASL", 0, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::Modify, 0},
    {"ASR", 0, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::Modify, 0},
    {"BCC", kFlagC, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"BCS", kFlagC, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"BEQ", kFlagZ, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"BGE", kFlagN | kFlagV, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"BGT", kFlagsNZV, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"BHI", kFlagC | kFlagZ, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"BIT", 0, kFlagsNZV, XEffect::None, StackEffect::None, MemoryUse::Read, kTestsOnly},
    {"BLE", kFlagsNZV, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"BLS", kFlagC | kFlagZ, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"BLT", kFlagN | kFlagV, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"BMI", kFlagN, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"BNE", kFlagZ, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"BPL", kFlagN, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"BRA", 0, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"BSR", 0, 0, XEffect::None, StackEffect::Call, MemoryUse::None, 0},
    {"BVC", kFlagV, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"BVS", kFlagV, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"CBA", 0, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::None, kTestsOnly},
    {"CLC", 0, kFlagC, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"CLI", 0, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"CLR", 0, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::Write, 0},
    {"CLV", 0, kFlagV, XEffect::None, StackEffect::None, MemoryUse::None, kRareInCode},
    {"CMP", 0, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::Read, kTestsOnly},
    {"COM", 0, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::Modify, 0},
    {"CPX", 0, kFlagsNZV, XEffect::None, StackEffect::None, MemoryUse::Read, kTestsOnly},
    {"DAA", kFlagC, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"DEC", 0, kFlagsNZV, XEffect::None, StackEffect::None, MemoryUse::Modify, 0},
    {"DES", 0, 0, XEffect::None, StackEffect::Grow, MemoryUse::None, 0},
    {"DEX", 0, kFlagZ, XEffect::Decrement, StackEffect::None, MemoryUse::None, 0},
    {"EOR", 0, kFlagsNZV, XEffect::None, StackEffect::None, MemoryUse::Read, 0},
    {"INC", 0, kFlagsNZV, XEffect::None, StackEffect::None, MemoryUse::Modify, 0},
    {"INS", 0, 0, XEffect::None, StackEffect::Shrink, MemoryUse::None, 0},
    {"INX", 0, kFlagZ, XEffect::Increment, StackEffect::None, MemoryUse::None, 0},
    {"JMP", 0, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"JSR", 0, 0, XEffect::None, StackEffect::Call, MemoryUse::None, 0},
    {"LDA", 0, kFlagsNZV, XEffect::None, StackEffect::None, MemoryUse::Read, 0},
    {"LDS", 0, kFlagsNZV, XEffect::None, StackEffect::Set, MemoryUse::Read, 0},
    {"LDX", 0, kFlagsNZV, XEffect::Load, StackEffect::None, MemoryUse::Read, 0},
    {"LSR", 0, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::Modify, 0},
    {"NEG", 0, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::Modify, 0},
    {"NOP", 0, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"ORA", 0, kFlagsNZV, XEffect::None, StackEffect::None, MemoryUse::Read, 0},
    {"PSH", 0, 0, XEffect::None, StackEffect::Push, MemoryUse::None, 0},
    {"PUL", 0, 0, XEffect::None, StackEffect::Pull, MemoryUse::None, 0},
    {"ROL", kFlagC, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::Modify, 0},
    {"ROR", kFlagC, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::Modify, 0},
    {"RTI", 0, kFlagsNZVC, XEffect::None, StackEffect::ReturnFromInterrupt, MemoryUse::None, 0},
    {"RTS", 0, 0, XEffect::None, StackEffect::Return, MemoryUse::None, 0},
    {"SBA", 0, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"SBC", kFlagC, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::Read, 0},
    {"SEC", 0, kFlagC, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"SEI", 0, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"SEV", 0, kFlagV, XEffect::None, StackEffect::None, MemoryUse::None, kRareInCode},
    {"STA", 0, kFlagsNZV, XEffect::None, StackEffect::None, MemoryUse::Write, 0},
    {"STS", 0, kFlagsNZV, XEffect::None, StackEffect::Read, MemoryUse::Write, 0},
    {"STX", 0, kFlagsNZV, XEffect::Store, StackEffect::None, MemoryUse::Write, 0},
    {"SUB", 0, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::Read, 0},
    {"SWI", kFlagsNZVC, 0, XEffect::None, StackEffect::Interrupt, MemoryUse::None, kRareInCode},
    {"TAB", 0, kFlagsNZV, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"TAP", 0, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::None, kRareInCode},
    {"TBA", 0, kFlagsNZV, XEffect::None, StackEffect::None, MemoryUse::None, 0},
    {"TPA", kFlagsNZVC, 0, XEffect::None, StackEffect::None, MemoryUse::None, kRareInCode},
    {"TST", 0, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::Read, kTestsOnly},
    {"TSX", 0, 0, XEffect::FromStack, StackEffect::Read, MemoryUse::None, 0},
    {"TXS", 0, 0, XEffect::None, StackEffect::Set, MemoryUse::None, 0},
    {"WAI", kFlagsNZVC, 0, XEffect::None, StackEffect::Interrupt, MemoryUse::None, kRareInCode},
}};

struct OpcodeEntry {
    std::string_view mnemonic;  // exactly five characters, trailing blanks kept
    AddrClass addrClass;
    FlowKind flow;
};

// Indexed by the opcode byte.
inline constexpr std::array<OpcodeEntry, 256> OpcodeTable = {{
    {"     ", AddrClass::Undefined, FlowKind::None},       // 00
    {"NOP  ", AddrClass::Inherent, FlowKind::Next},        // 01
    {"     ", AddrClass::Undefined, FlowKind::None},       // 02
    {"     ", AddrClass::Undefined, FlowKind::None},       // 03
    {"     ", AddrClass::Undefined, FlowKind::None},       // 04
    {"     ", AddrClass::Undefined, FlowKind::None},       // 05
    {"TAP  ", AddrClass::Inherent, FlowKind::Next},        // 06
    {"TPA  ", AddrClass::Inherent, FlowKind::Next},        // 07
    {"INX  ", AddrClass::Inherent, FlowKind::Next},        // 08
    {"DEX  ", AddrClass::Inherent, FlowKind::Next},        // 09
    {"CLV  ", AddrClass::Inherent, FlowKind::Next},        // 0A
    {"SEV  ", AddrClass::Inherent, FlowKind::Next},        // 0B
    {"CLC  ", AddrClass::Inherent, FlowKind::Next},        // 0C
    {"SEC  ", AddrClass::Inherent, FlowKind::Next},        // 0D
    {"CLI  ", AddrClass::Inherent, FlowKind::Next},        // 0E
    {"SEI  ", AddrClass::Inherent, FlowKind::Next},        // 0F
    {"SBA  ", AddrClass::Inherent, FlowKind::Next},        // 10
    {"CBA  ", AddrClass::Inherent, FlowKind::Next},        // 11
    {"     ", AddrClass::Undefined, FlowKind::None},       // 12
    {"     ", AddrClass::Undefined, FlowKind::None},       // 13
    {"     ", AddrClass::Undefined, FlowKind::None},       // 14
    {"     ", AddrClass::Undefined, FlowKind::None},       // 15
    {"TAB  ", AddrClass::Inherent, FlowKind::Next},        // 16
    {"TBA  ", AddrClass::Inherent, FlowKind::Next},        // 17
    {"     ", AddrClass::Undefined, FlowKind::None},       // 18
    {"DAA  ", AddrClass::Inherent, FlowKind::Next},        // 19
    {"     ", AddrClass::Undefined, FlowKind::None},       // 1A
    {"ABA  ", AddrClass::Inherent, FlowKind::Next},        // 1B
    {"     ", AddrClass::Undefined, FlowKind::None},       // 1C
    {"     ", AddrClass::Undefined, FlowKind::None},       // 1D
    {"     ", AddrClass::Undefined, FlowKind::None},       // 1E
    {"     ", AddrClass::Undefined, FlowKind::None},       // 1F
    {"BRA  ", AddrClass::Relative, FlowKind::Always},      // 20
    {"     ", AddrClass::Undefined, FlowKind::None},       // 21
    {"BHI  ", AddrClass::Relative, FlowKind::Branch},      // 22
    {"BLS  ", AddrClass::Relative, FlowKind::Branch},      // 23
    {"BCC  ", AddrClass::Relative, FlowKind::Branch},      // 24
    {"BCS  ", AddrClass::Relative, FlowKind::Branch},      // 25
    {"BNE  ", AddrClass::Relative, FlowKind::Branch},      // 26
    {"BEQ  ", AddrClass::Relative, FlowKind::Branch},      // 27
    {"BVC  ", AddrClass::Relative, FlowKind::Branch},      // 28
    {"BVS  ", AddrClass::Relative, FlowKind::Branch},      // 29
    {"BPL  ", AddrClass::Relative, FlowKind::Branch},      // 2A
    {"BMI  ", AddrClass::Relative, FlowKind::Branch},      // 2B
    {"BGE  ", AddrClass::Relative, FlowKind::Branch},      // 2C
    {"BLT  ", AddrClass::Relative, FlowKind::Branch},      // 2D
    {"BGT  ", AddrClass::Relative, FlowKind::Branch},      // 2E
    {"BLE  ", AddrClass::Relative, FlowKind::Branch},      // 2F
    {"TSX  ", AddrClass::Inherent, FlowKind::Next},        // 30
    {"INS  ", AddrClass::Inherent, FlowKind::Next},        // 31
    {"PUL A", AddrClass::Inherent, FlowKind::Next},        // 32
    {"PUL B", AddrClass::Inherent, FlowKind::Next},        // 33
    {"DES  ", AddrClass::Inherent, FlowKind::Next},        // 34
    {"TXS  ", AddrClass::Inherent, FlowKind::Next},        // 35
    {"PSH A", AddrClass::Inherent, FlowKind::Next},        // 36
    {"PSH B", AddrClass::Inherent, FlowKind::Next},        // 37
    {"     ", AddrClass::Undefined, FlowKind::None},       // 38
    {"RTS  ", AddrClass::Inherent, FlowKind::End},         // 39
    {"     ", AddrClass::Undefined, FlowKind::None},       // 3A
    {"RTI  ", AddrClass::Inherent, FlowKind::End},         // 3B
    {"     ", AddrClass::Undefined, FlowKind::None},       // 3C
    {"     ", AddrClass::Undefined, FlowKind::None},       // 3D
    {"WAI  ", AddrClass::Inherent, FlowKind::Next},        // 3E
    {"SWI  ", AddrClass::Inherent, FlowKind::End},         // 3F
    {"NEG A", AddrClass::Inherent, FlowKind::Next},        // 40
    {"     ", AddrClass::Undefined, FlowKind::None},       // 41
    {"     ", AddrClass::Undefined, FlowKind::None},       // 42
    {"COM A", AddrClass::Inherent, FlowKind::Next},        // 43
    {"LSR A", AddrClass::Inherent, FlowKind::Next},        // 44
    {"     ", AddrClass::Undefined, FlowKind::None},       // 45
    {"ROR A", AddrClass::Inherent, FlowKind::Next},        // 46
    {"ASR A", AddrClass::Inherent, FlowKind::Next},        // 47
    {"ASL A", AddrClass::Inherent, FlowKind::Next},        // 48
    {"ROL A", AddrClass::Inherent, FlowKind::Next},        // 49
    {"DEC A", AddrClass::Inherent, FlowKind::Next},        // 4A
    {"     ", AddrClass::Undefined, FlowKind::None},       // 4B
    {"INC A", AddrClass::Inherent, FlowKind::Next},        // 4C
    {"TST A", AddrClass::Inherent, FlowKind::Next},        // 4D
    {"     ", AddrClass::Undefined, FlowKind::None},       // 4E
    {"CLR A", AddrClass::Inherent, FlowKind::Next},        // 4F
    {"NEG B", AddrClass::Inherent, FlowKind::Next},        // 50
    {"     ", AddrClass::Undefined, FlowKind::None},       // 51
    {"     ", AddrClass::Undefined, FlowKind::None},       // 52
    {"COM B", AddrClass::Inherent, FlowKind::Next},        // 53
    {"LSR B", AddrClass::Inherent, FlowKind::Next},        // 54
    {"     ", AddrClass::Undefined, FlowKind::None},       // 55
    {"ROR B", AddrClass::Inherent, FlowKind::Next},        // 56
    {"ASR B", AddrClass::Inherent, FlowKind::Next},        // 57
    {"ASL B", AddrClass::Inherent, FlowKind::Next},        // 58
    {"ROL B", AddrClass::Inherent, FlowKind::Next},        // 59
    {"DEC B", AddrClass::Inherent, FlowKind::Next},        // 5A
    {"     ", AddrClass::Undefined, FlowKind::None},       // 5B
    {"INC B", AddrClass::Inherent, FlowKind::Next},        // 5C
    {"TST B", AddrClass::Inherent, FlowKind::Next},        // 5D
    {"     ", AddrClass::Undefined, FlowKind::None},       // 5E
    {"CLR B", AddrClass::Inherent, FlowKind::Next},        // 5F
    {"NEG  ", AddrClass::Indexed, FlowKind::Next},         // 60
    {"     ", AddrClass::Undefined, FlowKind::None},       // 61
    {"     ", AddrClass::Undefined, FlowKind::None},       // 62
    {"COM  ", AddrClass::Indexed, FlowKind::Next},         // 63
    {"LSR  ", AddrClass::Indexed, FlowKind::Next},         // 64
    {"     ", AddrClass::Undefined, FlowKind::None},       // 65
    {"ROR  ", AddrClass::Indexed, FlowKind::Next},         // 66
    {"ASR  ", AddrClass::Indexed, FlowKind::Next},         // 67
    {"ASL  ", AddrClass::Indexed, FlowKind::Next},         // 68
    {"ROL  ", AddrClass::Indexed, FlowKind::Next},         // 69
    {"DEC  ", AddrClass::Indexed, FlowKind::Next},         // 6A
    {"     ", AddrClass::Undefined, FlowKind::None},       // 6B
    {"INC  ", AddrClass::Indexed, FlowKind::Next},         // 6C
    {"TST  ", AddrClass::Indexed, FlowKind::Next},         // 6D
    {"JMP  ", AddrClass::Indexed, FlowKind::JumpIndexed},  // 6E
    {"CLR  ", AddrClass::Indexed, FlowKind::Next},         // 6F
    {"NEG  ", AddrClass::Extended, FlowKind::Next},        // 70
    {"     ", AddrClass::Undefined, FlowKind::None},       // 71
    {"     ", AddrClass::Undefined, FlowKind::None},       // 72
    {"COM  ", AddrClass::Extended, FlowKind::Next},        // 73
    {"LSR  ", AddrClass::Extended, FlowKind::Next},        // 74
    {"     ", AddrClass::Undefined, FlowKind::None},       // 75
    {"ROR  ", AddrClass::Extended, FlowKind::Next},        // 76
    {"ASR  ", AddrClass::Extended, FlowKind::Next},        // 77
    {"ASL  ", AddrClass::Extended, FlowKind::Next},        // 78
    {"ROL  ", AddrClass::Extended, FlowKind::Next},        // 79
    {"DEC  ", AddrClass::Extended, FlowKind::Next},        // 7A
    {"     ", AddrClass::Undefined, FlowKind::None},       // 7B
    {"INC  ", AddrClass::Extended, FlowKind::Next},        // 7C
    {"TST  ", AddrClass::Extended, FlowKind::Next},        // 7D
    {"JMP  ", AddrClass::Extended, FlowKind::Jump},        // 7E
    {"CLR  ", AddrClass::Extended, FlowKind::Next},        // 7F
    {"SUB A", AddrClass::Immediate8, FlowKind::Next},      // 80
    {"CMP A", AddrClass::Immediate8, FlowKind::Next},      // 81
    {"SBC A", AddrClass::Immediate8, FlowKind::Next},      // 82
    {"     ", AddrClass::Undefined, FlowKind::None},       // 83
    {"AND A", AddrClass::Immediate8, FlowKind::Next},      // 84
    {"BIT A", AddrClass::Immediate8, FlowKind::Next},      // 85
    {"LDA A", AddrClass::Immediate8, FlowKind::Next},      // 86
    {"     ", AddrClass::Undefined, FlowKind::None},       // 87
    {"EOR A", AddrClass::Immediate8, FlowKind::Next},      // 88
    {"ADC A", AddrClass::Immediate8, FlowKind::Next},      // 89
    {"ORA A", AddrClass::Immediate8, FlowKind::Next},      // 8A
    {"ADD A", AddrClass::Immediate8, FlowKind::Next},      // 8B
    {"CPX  ", AddrClass::Immediate16, FlowKind::Next},     // 8C
    {"BSR  ", AddrClass::Relative, FlowKind::Call},        // 8D
    {"LDS  ", AddrClass::Immediate16, FlowKind::Next},     // 8E
    {"     ", AddrClass::Undefined, FlowKind::None},       // 8F
    {"SUB A", AddrClass::Direct, FlowKind::Next},          // 90
    {"CMP A", AddrClass::Direct, FlowKind::Next},          // 91
    {"SBC A", AddrClass::Direct, FlowKind::Next},          // 92
    {"     ", AddrClass::Undefined, FlowKind::None},       // 93
    {"AND A", AddrClass::Direct, FlowKind::Next},          // 94
    {"BIT A", AddrClass::Direct, FlowKind::Next},          // 95
    {"LDA A", AddrClass::Direct, FlowKind::Next},          // 96
    {"STA A", AddrClass::Direct, FlowKind::Next},          // 97
    {"EOR A", AddrClass::Direct, FlowKind::Next},          // 98
    {"ADC A", AddrClass::Direct, FlowKind::Next},          // 99
    {"ORA A", AddrClass::Direct, FlowKind::Next},          // 9A
    {"ADD A", AddrClass::Direct, FlowKind::Next},          // 9B
    {"CPX  ", AddrClass::Direct, FlowKind::Next},          // 9C
    {"     ", AddrClass::Undefined, FlowKind::None},       // 9D
    {"LDS  ", AddrClass::Direct, FlowKind::Next},          // 9E
    {"STS  ", AddrClass::Direct, FlowKind::Next},          // 9F
    {"SUB A", AddrClass::Indexed, FlowKind::Next},         // A0
    {"CMP A", AddrClass::Indexed, FlowKind::Next},         // A1
    {"SBC A", AddrClass::Indexed, FlowKind::Next},         // A2
    {"     ", AddrClass::Undefined, FlowKind::None},       // A3
    {"AND A", AddrClass::Indexed, FlowKind::Next},         // A4
    {"BIT A", AddrClass::Indexed, FlowKind::Next},         // A5
    {"LDA A", AddrClass::Indexed, FlowKind::Next},         // A6
    {"STA A", AddrClass::Indexed, FlowKind::Next},         // A7
    {"EOR A", AddrClass::Indexed, FlowKind::Next},         // A8
    {"ADC A", AddrClass::Indexed, FlowKind::Next},         // A9
    {"ORA A", AddrClass::Indexed, FlowKind::Next},         // AA
    {"ADD A", AddrClass::Indexed, FlowKind::Next},         // AB
    {"CPX  ", AddrClass::Indexed, FlowKind::Next},         // AC
    {"JSR  ", AddrClass::Indexed, FlowKind::CallIndexed},  // AD
    {"LDS  ", AddrClass::Indexed, FlowKind::Next},         // AE
    {"STS  ", AddrClass::Indexed, FlowKind::Next},         // AF
    {"SUB A", AddrClass::Extended, FlowKind::Next},        // B0
    {"CMP A", AddrClass::Extended, FlowKind::Next},        // B1
    {"SBC A", AddrClass::Extended, FlowKind::Next},        // B2
    {"     ", AddrClass::Undefined, FlowKind::None},       // B3
    {"AND A", AddrClass::Extended, FlowKind::Next},        // B4
    {"BIT A", AddrClass::Extended, FlowKind::Next},        // B5
    {"LDA A", AddrClass::Extended, FlowKind::Next},        // B6
    {"STA A", AddrClass::Extended, FlowKind::Next},        // B7
    {"EOR A", AddrClass::Extended, FlowKind::Next},        // B8
    {"ADC A", AddrClass::Extended, FlowKind::Next},        // B9
    {"ORA A", AddrClass::Extended, FlowKind::Next},        // BA
    {"ADD A", AddrClass::Extended, FlowKind::Next},        // BB
    {"CPX  ", AddrClass::Extended, FlowKind::Next},        // BC
    {"JSR  ", AddrClass::Extended, FlowKind::Call},        // BD
    {"LDS  ", AddrClass::Extended, FlowKind::Next},        // BE
    {"STS  ", AddrClass::Extended, FlowKind::Next},        // BF
    {"SUB B", AddrClass::Immediate8, FlowKind::Next},      // C0
    {"CMP B", AddrClass::Immediate8, FlowKind::Next},      // C1
    {"SBC B", AddrClass::Immediate8, FlowKind::Next},      // C2
    {"     ", AddrClass::Undefined, FlowKind::None},       // C3
    {"AND B", AddrClass::Immediate8, FlowKind::Next},      // C4
    {"BIT B", AddrClass::Immediate8, FlowKind::Next},      // C5
    {"LDA B", AddrClass::Immediate8, FlowKind::Next},      // C6
    {"     ", AddrClass::Undefined, FlowKind::None},       // C7
    {"EOR B", AddrClass::Immediate8, FlowKind::Next},      // C8
    {"ADC B", AddrClass::Immediate8, FlowKind::Next},      // C9
    {"ORA B", AddrClass::Immediate8, FlowKind::Next},      // CA
    {"ADD B", AddrClass::Immediate8, FlowKind::Next},      // CB
    {"     ", AddrClass::Undefined, FlowKind::None},       // CC
    {"     ", AddrClass::Undefined, FlowKind::None},       // CD
    {"LDX  ", AddrClass::Immediate16, FlowKind::Next},     // CE
    {"     ", AddrClass::Undefined, FlowKind::None},       // CF
    {"SUB B", AddrClass::Direct, FlowKind::Next},          // D0
    {"CMP B", AddrClass::Direct, FlowKind::Next},          // D1
    {"SBC B", AddrClass::Direct, FlowKind::Next},          // D2
    {"     ", AddrClass::Undefined, FlowKind::None},       // D3
    {"AND B", AddrClass::Direct, FlowKind::Next},          // D4
    {"BIT B", AddrClass::Direct, FlowKind::Next},          // D5
    {"LDA B", AddrClass::Direct, FlowKind::Next},          // D6
    {"STA B", AddrClass::Direct, FlowKind::Next},          // D7
    {"EOR B", AddrClass::Direct, FlowKind::Next},          // D8
    {"ADC B", AddrClass::Direct, FlowKind::Next},          // D9
    {"ORA B", AddrClass::Direct, FlowKind::Next},          // DA
    {"ADD B", AddrClass::Direct, FlowKind::Next},          // DB
    {"     ", AddrClass::Undefined, FlowKind::None},       // DC
    {"     ", AddrClass::Undefined, FlowKind::None},       // DD
    {"LDX  ", AddrClass::Direct, FlowKind::Next},          // DE
    {"STX  ", AddrClass::Direct, FlowKind::Next},          // DF
    {"SUB B", AddrClass::Indexed, FlowKind::Next},         // E0
    {"CMP B", AddrClass::Indexed, FlowKind::Next},         // E1
    {"SBC B", AddrClass::Indexed, FlowKind::Next},         // E2
    {"     ", AddrClass::Undefined, FlowKind::None},       // E3
    {"AND B", AddrClass::Indexed, FlowKind::Next},         // E4
    {"BIT B", AddrClass::Indexed, FlowKind::Next},         // E5
    {"LDA B", AddrClass::Indexed, FlowKind::Next},         // E6
    {"STA B", AddrClass::Indexed, FlowKind::Next},         // E7
    {"EOR B", AddrClass::Indexed, FlowKind::Next},         // E8
    {"ADC B", AddrClass::Indexed, FlowKind::Next},         // E9
    {"ORA B", AddrClass::Indexed, FlowKind::Next},         // EA
    {"ADD B", AddrClass::Indexed, FlowKind::Next},         // EB
    {"     ", AddrClass::Undefined, FlowKind::None},       // EC
    {"     ", AddrClass::Undefined, FlowKind::None},       // ED
    {"LDX  ", AddrClass::Indexed, FlowKind::Next},         // EE
    {"STX  ", AddrClass::Indexed, FlowKind::Next},         // EF
    {"SUB B", AddrClass::Extended, FlowKind::Next},        // F0
    {"CMP B", AddrClass::Extended, FlowKind::Next},        // F1
    {"SBC B", AddrClass::Extended, FlowKind::Next},        // F2
    {"     ", AddrClass::Undefined, FlowKind::None},       // F3
    {"AND B", AddrClass::Extended, FlowKind::Next},        // F4
    {"BIT B", AddrClass::Extended, FlowKind::Next},        // F5
    {"LDA B", AddrClass::Extended, FlowKind::Next},        // F6
    {"STA B", AddrClass::Extended, FlowKind::Next},        // F7
    {"EOR B", AddrClass::Extended, FlowKind::Next},        // F8
    {"ADC B", AddrClass::Extended, FlowKind::Next},        // F9
    {"ORA B", AddrClass::Extended, FlowKind::Next},        // FA
    {"ADD B", AddrClass::Extended, FlowKind::Next},        // FB
    {"     ", AddrClass::Undefined, FlowKind::None},       // FC
    {"     ", AddrClass::Undefined, FlowKind::None},       // FD
    {"LDX  ", AddrClass::Extended, FlowKind::Next},        // FE
    {"STX  ", AddrClass::Extended, FlowKind::Next},        // FF
}};

// The mnemonic field as the listing writes it: five characters, "LDA A", "LDX  ".
inline constexpr std::string_view MnemonicOf(std::uint8_t opcode) {
    return OpcodeTable[opcode].mnemonic;
}

// The mnemonic as text names it: the field without its trailing blanks,
// "LDA A", "LDX".
constexpr std::string_view MnemonicName(std::uint8_t opcode) {
    std::string_view name = MnemonicOf(opcode);
    while (!name.empty() && name.back() == ' ') {
        name.remove_suffix(1);
    }
    return name;
}

inline constexpr AddrClass ClassOf(std::uint8_t opcode) {
    return OpcodeTable[opcode].addrClass;
}

inline constexpr int OperandLengthOf(AddrClass addrClass) {
    return OperandLength[static_cast<std::size_t>(addrClass)];
}

// Bytes of the instruction, opcode included; 1 for an undefined opcode.
constexpr int LengthOf(std::uint8_t opcode) {
    const AddrClass addrClass = ClassOf(opcode);
    return addrClass == AddrClass::Undefined ? 1 : 1 + OperandLengthOf(addrClass);
}

constexpr FlowKind FlowKindOf(std::uint8_t opcode) {
    return OpcodeTable[opcode].flow;
}

namespace opcode_facts {

// The index into kOperations of a defined opcode's operation, or
// kOperations.size() for an undefined one.
constexpr std::size_t OperationIndexOf(std::uint8_t opcode) {
    const std::string_view name = MnemonicOf(opcode).substr(0, 3);
    for (std::size_t i = 0; i < kOperations.size(); ++i) {
        if (ClassOf(opcode) != AddrClass::Undefined && kOperations[i].name == name) {
            return i;
        }
    }
    return kOperations.size();
}

constexpr std::array<std::uint8_t, 256> MakeOperationIndex() {
    std::array<std::uint8_t, 256> index{};
    for (std::size_t opcode = 0; opcode < index.size(); ++opcode) {
        index[opcode] =
            static_cast<std::uint8_t>(OperationIndexOf(static_cast<std::uint8_t>(opcode)));
    }
    return index;
}

inline constexpr std::array<std::uint8_t, 256> kOperationIndex = MakeOperationIndex();

// What an undefined opcode does: nothing.
inline constexpr OperationFacts kNoOperation = {
    "", 0, 0, XEffect::None, StackEffect::None, MemoryUse::None, 0};

}  // namespace opcode_facts

// The facts of the opcode's operation; nothing at all for an undefined one.
constexpr const OperationFacts& OperationOf(std::uint8_t opcode) {
    const std::size_t index = opcode_facts::kOperationIndex[opcode];
    return index < kOperations.size() ? kOperations[index] : opcode_facts::kNoOperation;
}

constexpr Flags FlagsReadBy(std::uint8_t opcode) {
    return OperationOf(opcode).reads;
}

constexpr Flags FlagsWrittenBy(std::uint8_t opcode) {
    return OperationOf(opcode).writes;
}

constexpr XEffect XEffectOf(std::uint8_t opcode) {
    return OperationOf(opcode).x;
}

constexpr StackEffect StackEffectOf(std::uint8_t opcode) {
    return OperationOf(opcode).stack;
}

// What the instruction does to the memory its operand names: None for the
// forms without such an operand (inherent, immediate, relative).
constexpr MemoryUse MemoryUseOf(std::uint8_t opcode) {
    const AddrClass addrClass = ClassOf(opcode);
    const bool named = addrClass == AddrClass::Direct || addrClass == AddrClass::Indexed ||
                       addrClass == AddrClass::Extended;
    return named ? OperationOf(opcode).memory : MemoryUse::None;
}

// Whether it reads the memory that X points at (its operand added).
constexpr bool ReadsThroughX(std::uint8_t opcode) {
    const MemoryUse use = MemoryUseOf(opcode);
    return ClassOf(opcode) == AddrClass::Indexed &&
           (use == MemoryUse::Read || use == MemoryUse::Modify);
}

constexpr bool IsTest(std::uint8_t opcode) {
    return (OperationOf(opcode).traits & kTestsOnly) != 0;
}

constexpr bool IsRare(std::uint8_t opcode) {
    return (OperationOf(opcode).traits & kRareInCode) != 0;
}

// The opcode of the mnemonic (as MnemonicName gives it) in the class, for a
// named constant; a pair that the table does not hold does not compile.
consteval std::uint8_t OpcodeNamed(std::string_view name, AddrClass addrClass) {
    for (std::size_t opcode = 0; opcode < OpcodeTable.size(); ++opcode) {
        const auto byte = static_cast<std::uint8_t>(opcode);
        if (MnemonicName(byte) == name && ClassOf(byte) == addrClass) {
            return byte;
        }
    }
    throw "no such opcode";
}

namespace opcode_checks {

constexpr int CountOf(AddrClass addrClass) {
    int count = 0;
    for (const OpcodeEntry& entry : OpcodeTable) {
        count += (entry.addrClass == addrClass) ? 1 : 0;
    }
    return count;
}

constexpr bool FieldsAreWellFormed() {
    for (const OpcodeEntry& entry : OpcodeTable) {
        if (entry.mnemonic.size() != 5) {
            return false;
        }
        const bool blank = (entry.mnemonic == "     ");
        if (blank != (entry.addrClass == AddrClass::Undefined)) {
            return false;
        }
    }
    return true;
}

static_assert(CountOf(AddrClass::Undefined) == 59);
static_assert(CountOf(AddrClass::Inherent) == 51);
static_assert(CountOf(AddrClass::Relative) == 16);
static_assert(CountOf(AddrClass::Indexed) == 40);
static_assert(CountOf(AddrClass::Direct) == 27);
static_assert(CountOf(AddrClass::Immediate8) == 20);
static_assert(CountOf(AddrClass::Immediate16) == 3);
static_assert(CountOf(AddrClass::Extended) == 40);
static_assert(FieldsAreWellFormed(), "five characters each, blank exactly when undefined");

constexpr int CountOf(FlowKind flow) {
    int count = 0;
    for (const OpcodeEntry& entry : OpcodeTable) {
        count += (entry.flow == flow) ? 1 : 0;
    }
    return count;
}

// The flow agrees with the class: undefined exactly when the class is, the
// relative class for the branches and BSR alone, jumps and calls by JMP and
// JSR alone in the class their kind names.
constexpr bool FlowFitsClass(const OpcodeEntry& entry) {
    const std::string_view name = entry.mnemonic.substr(0, 3);
    switch (entry.flow) {
        case FlowKind::None:
            return entry.addrClass == AddrClass::Undefined;
        case FlowKind::Next:
            return entry.addrClass != AddrClass::Undefined &&
                   entry.addrClass != AddrClass::Relative && name != "JMP" && name != "JSR" &&
                   name != "RTS" && name != "RTI" && name != "SWI";
        case FlowKind::End:
            return entry.addrClass == AddrClass::Inherent;
        case FlowKind::Jump:
            return name == "JMP" && entry.addrClass == AddrClass::Extended;
        case FlowKind::JumpIndexed:
            return name == "JMP" && entry.addrClass == AddrClass::Indexed;
        case FlowKind::Call:
            return (name == "JSR" && entry.addrClass == AddrClass::Extended) ||
                   (name == "BSR" && entry.addrClass == AddrClass::Relative);
        case FlowKind::CallIndexed:
            return name == "JSR" && entry.addrClass == AddrClass::Indexed;
        case FlowKind::Always:
            return name == "BRA";
        case FlowKind::Branch:
            return entry.addrClass == AddrClass::Relative && name != "BRA" && name != "BSR";
    }
    return false;
}

constexpr bool FlowsFitClasses() {
    for (const OpcodeEntry& entry : OpcodeTable) {
        if (!FlowFitsClass(entry)) {
            return false;
        }
    }
    return true;
}

static_assert(FlowsFitClasses());
static_assert(CountOf(FlowKind::End) == 3 && CountOf(FlowKind::Jump) == 1 &&
              CountOf(FlowKind::JumpIndexed) == 1 && CountOf(FlowKind::Call) == 2 &&
              CountOf(FlowKind::CallIndexed) == 1 && CountOf(FlowKind::Always) == 1 &&
              CountOf(FlowKind::Branch) == 14);

// Every defined opcode has exactly one operation, and every operation has an
// opcode; the operations are in name order, once each.
constexpr bool OperationsCoverTheRows() {
    std::array<bool, kOperations.size()> used{};
    for (std::size_t opcode = 0; opcode < 256; ++opcode) {
        const auto byte = static_cast<std::uint8_t>(opcode);
        const std::size_t index = opcode_facts::kOperationIndex[opcode];
        if ((ClassOf(byte) == AddrClass::Undefined) != (index == kOperations.size())) {
            return false;
        }
        if (index < kOperations.size()) {
            used[index] = true;
        }
    }
    for (std::size_t i = 0; i < kOperations.size(); ++i) {
        if (!used[i] || kOperations[i].name.size() != 3 ||
            (i > 0 && !(kOperations[i - 1].name < kOperations[i].name))) {
            return false;
        }
    }
    return true;
}

static_assert(OperationsCoverTheRows());

constexpr int CountOperations(bool (*has)(const OperationFacts&)) {
    int count = 0;
    for (const OperationFacts& op : kOperations) {
        count += has(op) ? 1 : 0;
    }
    return count;
}

// A test changes no register and no memory; the conditional branches read
// flags and set none; the memory of an operation without such an operand
// means nothing.
constexpr bool FactsAreConsistent() {
    for (std::size_t opcode = 0; opcode < 256; ++opcode) {
        const auto byte = static_cast<std::uint8_t>(opcode);
        const OperationFacts& op = OperationOf(byte);
        if ((op.traits & kTestsOnly) != 0 &&
            (op.writes == 0 || op.x != XEffect::None || op.stack != StackEffect::None ||
             (op.memory != MemoryUse::Read && op.memory != MemoryUse::None))) {
            return false;
        }
        if (FlowKindOf(byte) == FlowKind::Branch && (op.reads == 0 || op.writes != 0)) {
            return false;
        }
        if ((FlowKindOf(byte) == FlowKind::Call) != (op.stack == StackEffect::Call) &&
            FlowKindOf(byte) != FlowKind::CallIndexed) {
            return false;
        }
    }
    return true;
}

static_assert(FactsAreConsistent());
static_assert(CountOperations([](const OperationFacts& op) { return op.traits == kRareInCode; }) ==
              6);
static_assert(CountOperations([](const OperationFacts& op) { return op.traits == kTestsOnly; }) ==
              5);
static_assert(CountOperations([](const OperationFacts& op) { return op.x != XEffect::None; }) == 5);
static_assert(CountOperations([](const OperationFacts& op) {
                  return op.stack != StackEffect::None;
              }) == 14);
// The flags that the status of a path carries, as the datasheet has them.
static_assert(FlagsReadBy(OpcodeNamed("BHI", AddrClass::Relative)) == (kFlagC | kFlagZ));
static_assert(FlagsWrittenBy(OpcodeNamed("INX", AddrClass::Inherent)) == kFlagZ);
static_assert(FlagsWrittenBy(OpcodeNamed("CPX", AddrClass::Immediate16)) == kFlagsNZV);
static_assert(MemoryUseOf(OpcodeNamed("JMP", AddrClass::Extended)) == MemoryUse::None);
static_assert(MemoryUseOf(OpcodeNamed("LDA A", AddrClass::Immediate8)) == MemoryUse::None);
static_assert(ReadsThroughX(OpcodeNamed("TST", AddrClass::Indexed)) &&
              !ReadsThroughX(OpcodeNamed("STA A", AddrClass::Indexed)));
static_assert(OpcodeNamed("JSR", AddrClass::Indexed) == 0xAD && LengthOf(0xCE) == 3 &&
              LengthOf(0x00) == 1);

}  // namespace opcode_checks

}  // namespace dadaze
