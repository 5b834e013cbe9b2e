#include "analysis/opcode_table.h"

#include <gtest/gtest.h>

#include <string>

namespace dadaze {
namespace {

std::string Hex2(int opcode) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(opcode >> 4) & 0xF], digits[opcode & 0xF]};
}

// Opcodes whose entry matters on its own: the ends of the table, the call that
// is a branch, the 16-bit immediates, and the gaps a datasheet reader might fill.
TEST(OpcodeTable, SingleEntries) {
    const struct {
        int opcode;
        const char* mnemonic;
        AddrClass addrClass;
        int operandBytes;
    } cases[] = {
        {0x00, "     ", AddrClass::Undefined, -1},  {0xFF, "STX  ", AddrClass::Extended, 2},
        {0x8D, "BSR  ", AddrClass::Relative, 1},    {0x8C, "CPX  ", AddrClass::Immediate16, 2},
        {0x8E, "LDS  ", AddrClass::Immediate16, 2}, {0xCE, "LDX  ", AddrClass::Immediate16, 2},
        {0x86, "LDA A", AddrClass::Immediate8, 1},  {0xC6, "LDA B", AddrClass::Immediate8, 1},
        {0x87, "     ", AddrClass::Undefined, -1},  {0xC7, "     ", AddrClass::Undefined, -1},
        {0x21, "     ", AddrClass::Undefined, -1},  {0x9D, "     ", AddrClass::Undefined, -1},
        {0xCC, "     ", AddrClass::Undefined, -1},  {0xCD, "     ", AddrClass::Undefined, -1},
        {0xDC, "     ", AddrClass::Undefined, -1},  {0xDD, "     ", AddrClass::Undefined, -1},
        {0xEC, "     ", AddrClass::Undefined, -1},  {0xED, "     ", AddrClass::Undefined, -1},
        {0xFC, "     ", AddrClass::Undefined, -1},  {0xFD, "     ", AddrClass::Undefined, -1},
        {0x3E, "WAI  ", AddrClass::Inherent, 0},    {0x3F, "SWI  ", AddrClass::Inherent, 0},
        {0x39, "RTS  ", AddrClass::Inherent, 0},    {0x01, "NOP  ", AddrClass::Inherent, 0},
        {0x20, "BRA  ", AddrClass::Relative, 1},    {0x6E, "JMP  ", AddrClass::Indexed, 1},
        {0x7E, "JMP  ", AddrClass::Extended, 2},    {0xAD, "JSR  ", AddrClass::Indexed, 1},
        {0xBD, "JSR  ", AddrClass::Extended, 2},    {0x32, "PUL A", AddrClass::Inherent, 0},
        {0x37, "PSH B", AddrClass::Inherent, 0},    {0x97, "STA A", AddrClass::Direct, 1},
        {0xDE, "LDX  ", AddrClass::Direct, 1},
    };
    for (const auto& c : cases) {
        const auto opcode = static_cast<std::uint8_t>(c.opcode);
        EXPECT_EQ(MnemonicOf(opcode), c.mnemonic) << Hex2(c.opcode);
        EXPECT_EQ(ClassOf(opcode), c.addrClass) << Hex2(c.opcode);
        EXPECT_EQ(OperandLengthOf(ClassOf(opcode)), c.operandBytes) << Hex2(c.opcode);
    }
}

TEST(OpcodeTable, OperandBytesByClass) {
    EXPECT_EQ(OperandLengthOf(AddrClass::Undefined), -1);
    EXPECT_EQ(OperandLengthOf(AddrClass::Inherent), 0);
    EXPECT_EQ(OperandLengthOf(AddrClass::Relative), 1);
    EXPECT_EQ(OperandLengthOf(AddrClass::Indexed), 1);
    EXPECT_EQ(OperandLengthOf(AddrClass::Direct), 1);
    EXPECT_EQ(OperandLengthOf(AddrClass::Immediate8), 1);
    EXPECT_EQ(OperandLengthOf(AddrClass::Immediate16), 2);
    EXPECT_EQ(OperandLengthOf(AddrClass::Extended), 2);
}

// The MC6800 encodes the addressing mode in the opcode's high digit. Every
// defined opcode must agree with its row, apart from the three 16-bit
// immediates and BSR.
AddrClass ClassOfRow(int opcode) {
    switch (opcode) {
        case 0x8C:
        case 0x8E:
        case 0xCE:
            return AddrClass::Immediate16;
        case 0x8D:
            return AddrClass::Relative;
        default:
            break;
    }
    switch (opcode >> 4) {
        case 0x2:
            return AddrClass::Relative;
        case 0x6:
        case 0xA:
        case 0xE:
            return AddrClass::Indexed;
        case 0x7:
        case 0xB:
        case 0xF:
            return AddrClass::Extended;
        case 0x9:
        case 0xD:
            return AddrClass::Direct;
        case 0x8:
        case 0xC:
            return AddrClass::Immediate8;
        default:
            return AddrClass::Inherent;
    }
}

TEST(OpcodeTable, DefinedOpcodesFollowTheirRow) {
    for (int opcode = 0; opcode < 256; ++opcode) {
        const AddrClass addrClass = ClassOf(static_cast<std::uint8_t>(opcode));
        if (addrClass != AddrClass::Undefined) {
            EXPECT_EQ(addrClass, ClassOfRow(opcode)) << Hex2(opcode);
        }
    }
}

// Fifth character: "A" for the A-accumulator rows, "B" for the B rows, PUL
// and PSH by their low bit, a blank for everything else that is defined.
char AccumulatorLetter(int opcode) {
    const int row = opcode >> 4;
    const int column = opcode & 0xF;
    if (row == 0x4 || (row >= 0x8 && row <= 0xB && column <= 0xB) || opcode == 0x32 ||
        opcode == 0x36) {
        return 'A';
    }
    if (row == 0x5 || (row >= 0xC && column <= 0xB) || opcode == 0x33 || opcode == 0x37) {
        return 'B';
    }
    return ' ';
}

TEST(OpcodeTable, AccumulatorLetterFollowsRowAndColumn) {
    for (int opcode = 0; opcode < 256; ++opcode) {
        const auto code = static_cast<std::uint8_t>(opcode);
        if (ClassOf(code) == AddrClass::Undefined) {
            continue;
        }
        const std::string_view field = MnemonicOf(code);
        ASSERT_EQ(field.size(), 5u) << Hex2(opcode);
        EXPECT_EQ(field[4], AccumulatorLetter(opcode)) << Hex2(opcode);
        EXPECT_EQ(field[3], ' ') << Hex2(opcode);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(field[static_cast<std::size_t>(i)] >= 'A' &&
                        field[static_cast<std::size_t>(i)] <= 'Z')
                << Hex2(opcode);
        }
    }
}

// The addressing modes of one operation share a column: direct, indexed and
// extended forms (rows 9-B, D-F; 6-7) carry the same mnemonic, and the A and B
// halves of the accumulator block name the same operations.
TEST(OpcodeTable, ModesOfOneOperationShareAColumn) {
    const auto same = [](int first, int second) {
        const auto a = static_cast<std::uint8_t>(first);
        const auto b = static_cast<std::uint8_t>(second);
        if (ClassOf(a) == AddrClass::Undefined || ClassOf(b) == AddrClass::Undefined) {
            return;
        }
        EXPECT_EQ(MnemonicOf(a).substr(0, 3), MnemonicOf(b).substr(0, 3))
            << Hex2(first) << " " << Hex2(second);
    };
    for (int column = 0; column < 16; ++column) {
        same(0x60 + column, 0x70 + column);
        same(0x40 + column, 0x50 + column);
        for (int row : {0x8, 0xA, 0xB}) {
            same(0x90 + column, row * 16 + column);
        }
        for (int row : {0xC, 0xE, 0xF}) {
            same(0xD0 + column, row * 16 + column);
        }
        if (column <= 0xB) {
            for (int row = 0x8; row <= 0xB; ++row) {
                same(row * 16 + column, (row + 4) * 16 + column);
            }
        }
    }
    // Where the column holds a form at all, the memory rows are complete.
    for (int column = 0; column < 16; ++column) {
        const bool indexed =
            ClassOf(static_cast<std::uint8_t>(0x60 + column)) != AddrClass::Undefined;
        EXPECT_EQ(indexed,
                  ClassOf(static_cast<std::uint8_t>(0x70 + column)) != AddrClass::Undefined)
            << column;
    }
}

// A store has no immediate form, so the immediate slots of the store columns
// stay empty.
TEST(OpcodeTable, NoImmediateStores) {
    for (int opcode = 0; opcode < 256; ++opcode) {
        const std::string_view field = MnemonicOf(static_cast<std::uint8_t>(opcode));
        const AddrClass addrClass = ClassOf(static_cast<std::uint8_t>(opcode));
        if (field.substr(0, 2) == "ST") {
            EXPECT_NE(addrClass, AddrClass::Immediate8) << Hex2(opcode);
            EXPECT_NE(addrClass, AddrClass::Immediate16) << Hex2(opcode);
        }
    }
    for (int opcode : {0x87, 0x8F, 0xC7, 0xCF}) {
        EXPECT_EQ(ClassOf(static_cast<std::uint8_t>(opcode)), AddrClass::Undefined) << Hex2(opcode);
    }
}

// Only branches and BSR are relative, and every one of them is a B-mnemonic.
TEST(OpcodeTable, RelativeOpcodesAreBranches) {
    int relative = 0;
    for (int opcode = 0; opcode < 256; ++opcode) {
        if (ClassOf(static_cast<std::uint8_t>(opcode)) == AddrClass::Relative) {
            ++relative;
            EXPECT_EQ(MnemonicOf(static_cast<std::uint8_t>(opcode))[0], 'B') << Hex2(opcode);
        }
    }
    EXPECT_EQ(relative, 16);
}

// The facts beside the mnemonic for opcodes that matter on their own: the
// ends of paths and the jumps and calls through X, the stack and X
// instructions, the ones rare in code (and SEC, which CR decodes to, not
// among them), tests, reads and writes through X, and an undefined opcode.
TEST(OpcodeTable, FactsOfSingleOpcodes) {
    constexpr Flags kNone = 0;
    const struct {
        int opcode;
        FlowKind flow;
        Flags reads;
        Flags writes;
        XEffect x;
        StackEffect stack;
        MemoryUse memory;
        bool test;
        bool rare;
    } cases[] = {
        {0x39, FlowKind::End, kNone, kNone, XEffect::None, StackEffect::Return, MemoryUse::None,
         false, false},
        {0x3B, FlowKind::End, kNone, kFlagsNZVC, XEffect::None, StackEffect::ReturnFromInterrupt,
         MemoryUse::None, false, false},
        {0x3F, FlowKind::End, kFlagsNZVC, kNone, XEffect::None, StackEffect::Interrupt,
         MemoryUse::None, false, true},
        {0x3E, FlowKind::Next, kFlagsNZVC, kNone, XEffect::None, StackEffect::Interrupt,
         MemoryUse::None, false, true},
        {0x6E, FlowKind::JumpIndexed, kNone, kNone, XEffect::None, StackEffect::None,
         MemoryUse::None, false, false},
        {0x7E, FlowKind::Jump, kNone, kNone, XEffect::None, StackEffect::None, MemoryUse::None,
         false, false},
        {0xAD, FlowKind::CallIndexed, kNone, kNone, XEffect::None, StackEffect::Call,
         MemoryUse::None, false, false},
        {0x8D, FlowKind::Call, kNone, kNone, XEffect::None, StackEffect::Call, MemoryUse::None,
         false, false},
        {0x20, FlowKind::Always, kNone, kNone, XEffect::None, StackEffect::None, MemoryUse::None,
         false, false},
        {0x2A, FlowKind::Branch, kFlagN, kNone, XEffect::None, StackEffect::None, MemoryUse::None,
         false, false},
        {0x22, FlowKind::Branch, kFlagC | kFlagZ, kNone, XEffect::None, StackEffect::None,
         MemoryUse::None, false, false},
        {0x30, FlowKind::Next, kNone, kNone, XEffect::FromStack, StackEffect::Read, MemoryUse::None,
         false, false},
        {0x35, FlowKind::Next, kNone, kNone, XEffect::None, StackEffect::Set, MemoryUse::None,
         false, false},
        {0x32, FlowKind::Next, kNone, kNone, XEffect::None, StackEffect::Pull, MemoryUse::None,
         false, false},
        {0x37, FlowKind::Next, kNone, kNone, XEffect::None, StackEffect::Push, MemoryUse::None,
         false, false},
        {0x34, FlowKind::Next, kNone, kNone, XEffect::None, StackEffect::Grow, MemoryUse::None,
         false, false},
        {0x08, FlowKind::Next, kNone, kFlagZ, XEffect::Increment, StackEffect::None,
         MemoryUse::None, false, false},
        {0x09, FlowKind::Next, kNone, kFlagZ, XEffect::Decrement, StackEffect::None,
         MemoryUse::None, false, false},
        {0x06, FlowKind::Next, kNone, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::None,
         false, true},
        {0x07, FlowKind::Next, kFlagsNZVC, kNone, XEffect::None, StackEffect::None, MemoryUse::None,
         false, true},
        {0x0A, FlowKind::Next, kNone, kFlagV, XEffect::None, StackEffect::None, MemoryUse::None,
         false, true},
        {0x0D, FlowKind::Next, kNone, kFlagC, XEffect::None, StackEffect::None, MemoryUse::None,
         false, false},
        {0x19, FlowKind::Next, kFlagC, kFlagsNZVC, XEffect::None, StackEffect::None,
         MemoryUse::None, false, false},
        {0x11, FlowKind::Next, kNone, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::None,
         true, false},
        {0x8C, FlowKind::Next, kNone, kFlagsNZV, XEffect::None, StackEffect::None, MemoryUse::None,
         true, false},
        {0x6D, FlowKind::Next, kNone, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::Read,
         true, false},
        {0xE1, FlowKind::Next, kNone, kFlagsNZVC, XEffect::None, StackEffect::None, MemoryUse::Read,
         true, false},
        {0x6C, FlowKind::Next, kNone, kFlagsNZV, XEffect::None, StackEffect::None,
         MemoryUse::Modify, false, false},
        {0x69, FlowKind::Next, kFlagC, kFlagsNZVC, XEffect::None, StackEffect::None,
         MemoryUse::Modify, false, false},
        {0x6F, FlowKind::Next, kNone, kFlagsNZVC, XEffect::None, StackEffect::None,
         MemoryUse::Write, false, false},
        {0xCE, FlowKind::Next, kNone, kFlagsNZV, XEffect::Load, StackEffect::None, MemoryUse::None,
         false, false},
        {0xEF, FlowKind::Next, kNone, kFlagsNZV, XEffect::Store, StackEffect::None,
         MemoryUse::Write, false, false},
        {0x9F, FlowKind::Next, kNone, kFlagsNZV, XEffect::None, StackEffect::Read, MemoryUse::Write,
         false, false},
        {0x9D, FlowKind::None, kNone, kNone, XEffect::None, StackEffect::None, MemoryUse::None,
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex2(c.opcode));
        const auto opcode = static_cast<std::uint8_t>(c.opcode);
        EXPECT_EQ(FlowKindOf(opcode), c.flow);
        EXPECT_EQ(FlagsReadBy(opcode), c.reads);
        EXPECT_EQ(FlagsWrittenBy(opcode), c.writes);
        EXPECT_EQ(XEffectOf(opcode), c.x);
        EXPECT_EQ(StackEffectOf(opcode), c.stack);
        EXPECT_EQ(MemoryUseOf(opcode), c.memory);
        EXPECT_EQ(IsTest(opcode), c.test);
        EXPECT_EQ(IsRare(opcode), c.rare);
        const bool throughX = c.memory != MemoryUse::None && c.memory != MemoryUse::Write &&
                              ClassOf(opcode) == AddrClass::Indexed;
        EXPECT_EQ(ReadsThroughX(opcode), throughX);
    }
}

// The opcode map sorts the operations on memory and the accumulators by
// column: in rows 8 to F, SBC and ADC (columns 2, 9) carry C in and set all
// four flags, SUB, CMP and ADD (0, 1, B) set all four, and the loads,
// stores and logic set N, Z and V; in rows 4 to 7, ROR and ROL (6, 9) carry
// C in, DEC and INC (A, C) leave C alone, and the others set all four.
// Every defined opcode there but the jumps and calls agrees with its column.
TEST(OpcodeTable, FlagsFollowTheColumns) {
    for (int opcode = 0x40; opcode < 0x100; ++opcode) {
        const auto code = static_cast<std::uint8_t>(opcode);
        const FlowKind flow = FlowKindOf(code);
        if (flow != FlowKind::Next) {
            continue;
        }
        const int column = opcode & 0xF;
        Flags reads = 0;
        Flags writes = kFlagsNZV;
        if (opcode >= 0x80) {
            reads = column == 0x2 || column == 0x9 ? kFlagC : 0;
            writes = column <= 0x2 || column == 0x9 || column == 0xB ? kFlagsNZVC : kFlagsNZV;
        } else {
            reads = column == 0x6 || column == 0x9 ? kFlagC : 0;
            writes = column == 0xA || column == 0xC ? kFlagsNZV : kFlagsNZVC;
        }
        EXPECT_EQ(FlagsReadBy(code), reads) << Hex2(opcode);
        EXPECT_EQ(FlagsWrittenBy(code), writes) << Hex2(opcode);
    }
}

// The mnemonic as messages name it, and the opcode a name and class give.
TEST(OpcodeTable, MnemonicNamesAndOpcodesByName) {
    EXPECT_EQ(MnemonicName(0x86), "LDA A");
    EXPECT_EQ(MnemonicName(0xCE), "LDX");
    EXPECT_EQ(MnemonicName(0x00), "");
    EXPECT_EQ(MnemonicName(0x32), "PUL A");
    static_assert(OpcodeNamed("LDA A", AddrClass::Immediate8) == 0x86);
    static_assert(OpcodeNamed("STX", AddrClass::Indexed) == 0xEF);
}

}  // namespace
}  // namespace dadaze
