#pragma once
// The MC6800 instruction set: for each of the 256 opcode byte values its
// five-character mnemonic field and its addressing class. Constant data; the
// compiler checks the counts and field widths below.

#include <array>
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

struct OpcodeEntry {
    std::string_view mnemonic;  // exactly five characters, trailing blanks kept
    AddrClass addrClass;
};

// Indexed by the opcode byte.
inline constexpr std::array<OpcodeEntry, 256> OpcodeTable = {{
    {"     ", AddrClass::Undefined},    // 00
    {"NOP  ", AddrClass::Inherent},     // 01
    {"     ", AddrClass::Undefined},    // 02
    {"     ", AddrClass::Undefined},    // 03
    {"     ", AddrClass::Undefined},    // 04
    {"     ", AddrClass::Undefined},    // 05
    {"TAP  ", AddrClass::Inherent},     // 06
    {"TPA  ", AddrClass::Inherent},     // 07
    {"INX  ", AddrClass::Inherent},     // 08
    {"DEX  ", AddrClass::Inherent},     // 09
    {"CLV  ", AddrClass::Inherent},     // 0A
    {"SEV  ", AddrClass::Inherent},     // 0B
    {"CLC  ", AddrClass::Inherent},     // 0C
    {"SEC  ", AddrClass::Inherent},     // 0D
    {"CLI  ", AddrClass::Inherent},     // 0E
    {"SEI  ", AddrClass::Inherent},     // 0F
    {"SBA  ", AddrClass::Inherent},     // 10
    {"CBA  ", AddrClass::Inherent},     // 11
    {"     ", AddrClass::Undefined},    // 12
    {"     ", AddrClass::Undefined},    // 13
    {"     ", AddrClass::Undefined},    // 14
    {"     ", AddrClass::Undefined},    // 15
    {"TAB  ", AddrClass::Inherent},     // 16
    {"TBA  ", AddrClass::Inherent},     // 17
    {"     ", AddrClass::Undefined},    // 18
    {"DAA  ", AddrClass::Inherent},     // 19
    {"     ", AddrClass::Undefined},    // 1A
    {"ABA  ", AddrClass::Inherent},     // 1B
    {"     ", AddrClass::Undefined},    // 1C
    {"     ", AddrClass::Undefined},    // 1D
    {"     ", AddrClass::Undefined},    // 1E
    {"     ", AddrClass::Undefined},    // 1F
    {"BRA  ", AddrClass::Relative},     // 20
    {"     ", AddrClass::Undefined},    // 21
    {"BHI  ", AddrClass::Relative},     // 22
    {"BLS  ", AddrClass::Relative},     // 23
    {"BCC  ", AddrClass::Relative},     // 24
    {"BCS  ", AddrClass::Relative},     // 25
    {"BNE  ", AddrClass::Relative},     // 26
    {"BEQ  ", AddrClass::Relative},     // 27
    {"BVC  ", AddrClass::Relative},     // 28
    {"BVS  ", AddrClass::Relative},     // 29
    {"BPL  ", AddrClass::Relative},     // 2A
    {"BMI  ", AddrClass::Relative},     // 2B
    {"BGE  ", AddrClass::Relative},     // 2C
    {"BLT  ", AddrClass::Relative},     // 2D
    {"BGT  ", AddrClass::Relative},     // 2E
    {"BLE  ", AddrClass::Relative},     // 2F
    {"TSX  ", AddrClass::Inherent},     // 30
    {"INS  ", AddrClass::Inherent},     // 31
    {"PUL A", AddrClass::Inherent},     // 32
    {"PUL B", AddrClass::Inherent},     // 33
    {"DES  ", AddrClass::Inherent},     // 34
    {"TXS  ", AddrClass::Inherent},     // 35
    {"PSH A", AddrClass::Inherent},     // 36
    {"PSH B", AddrClass::Inherent},     // 37
    {"     ", AddrClass::Undefined},    // 38
    {"RTS  ", AddrClass::Inherent},     // 39
    {"     ", AddrClass::Undefined},    // 3A
    {"RTI  ", AddrClass::Inherent},     // 3B
    {"     ", AddrClass::Undefined},    // 3C
    {"     ", AddrClass::Undefined},    // 3D
    {"WAI  ", AddrClass::Inherent},     // 3E
    {"SWI  ", AddrClass::Inherent},     // 3F
    {"NEG A", AddrClass::Inherent},     // 40
    {"     ", AddrClass::Undefined},    // 41
    {"     ", AddrClass::Undefined},    // 42
    {"COM A", AddrClass::Inherent},     // 43
    {"LSR A", AddrClass::Inherent},     // 44
    {"     ", AddrClass::Undefined},    // 45
    {"ROR A", AddrClass::Inherent},     // 46
    {"ASR A", AddrClass::Inherent},     // 47
    {"ASL A", AddrClass::Inherent},     // 48
    {"ROL A", AddrClass::Inherent},     // 49
    {"DEC A", AddrClass::Inherent},     // 4A
    {"     ", AddrClass::Undefined},    // 4B
    {"INC A", AddrClass::Inherent},     // 4C
    {"TST A", AddrClass::Inherent},     // 4D
    {"     ", AddrClass::Undefined},    // 4E
    {"CLR A", AddrClass::Inherent},     // 4F
    {"NEG B", AddrClass::Inherent},     // 50
    {"     ", AddrClass::Undefined},    // 51
    {"     ", AddrClass::Undefined},    // 52
    {"COM B", AddrClass::Inherent},     // 53
    {"LSR B", AddrClass::Inherent},     // 54
    {"     ", AddrClass::Undefined},    // 55
    {"ROR B", AddrClass::Inherent},     // 56
    {"ASR B", AddrClass::Inherent},     // 57
    {"ASL B", AddrClass::Inherent},     // 58
    {"ROL B", AddrClass::Inherent},     // 59
    {"DEC B", AddrClass::Inherent},     // 5A
    {"     ", AddrClass::Undefined},    // 5B
    {"INC B", AddrClass::Inherent},     // 5C
    {"TST B", AddrClass::Inherent},     // 5D
    {"     ", AddrClass::Undefined},    // 5E
    {"CLR B", AddrClass::Inherent},     // 5F
    {"NEG  ", AddrClass::Indexed},      // 60
    {"     ", AddrClass::Undefined},    // 61
    {"     ", AddrClass::Undefined},    // 62
    {"COM  ", AddrClass::Indexed},      // 63
    {"LSR  ", AddrClass::Indexed},      // 64
    {"     ", AddrClass::Undefined},    // 65
    {"ROR  ", AddrClass::Indexed},      // 66
    {"ASR  ", AddrClass::Indexed},      // 67
    {"ASL  ", AddrClass::Indexed},      // 68
    {"ROL  ", AddrClass::Indexed},      // 69
    {"DEC  ", AddrClass::Indexed},      // 6A
    {"     ", AddrClass::Undefined},    // 6B
    {"INC  ", AddrClass::Indexed},      // 6C
    {"TST  ", AddrClass::Indexed},      // 6D
    {"JMP  ", AddrClass::Indexed},      // 6E
    {"CLR  ", AddrClass::Indexed},      // 6F
    {"NEG  ", AddrClass::Extended},     // 70
    {"     ", AddrClass::Undefined},    // 71
    {"     ", AddrClass::Undefined},    // 72
    {"COM  ", AddrClass::Extended},     // 73
    {"LSR  ", AddrClass::Extended},     // 74
    {"     ", AddrClass::Undefined},    // 75
    {"ROR  ", AddrClass::Extended},     // 76
    {"ASR  ", AddrClass::Extended},     // 77
    {"ASL  ", AddrClass::Extended},     // 78
    {"ROL  ", AddrClass::Extended},     // 79
    {"DEC  ", AddrClass::Extended},     // 7A
    {"     ", AddrClass::Undefined},    // 7B
    {"INC  ", AddrClass::Extended},     // 7C
    {"TST  ", AddrClass::Extended},     // 7D
    {"JMP  ", AddrClass::Extended},     // 7E
    {"CLR  ", AddrClass::Extended},     // 7F
    {"SUB A", AddrClass::Immediate8},   // 80
    {"CMP A", AddrClass::Immediate8},   // 81
    {"SBC A", AddrClass::Immediate8},   // 82
    {"     ", AddrClass::Undefined},    // 83
    {"AND A", AddrClass::Immediate8},   // 84
    {"BIT A", AddrClass::Immediate8},   // 85
    {"LDA A", AddrClass::Immediate8},   // 86
    {"     ", AddrClass::Undefined},    // 87
    {"EOR A", AddrClass::Immediate8},   // 88
    {"ADC A", AddrClass::Immediate8},   // 89
    {"ORA A", AddrClass::Immediate8},   // 8A
    {"ADD A", AddrClass::Immediate8},   // 8B
    {"CPX  ", AddrClass::Immediate16},  // 8C
    {"BSR  ", AddrClass::Relative},     // 8D
    {"LDS  ", AddrClass::Immediate16},  // 8E
    {"     ", AddrClass::Undefined},    // 8F
    {"SUB A", AddrClass::Direct},       // 90
    {"CMP A", AddrClass::Direct},       // 91
    {"SBC A", AddrClass::Direct},       // 92
    {"     ", AddrClass::Undefined},    // 93
    {"AND A", AddrClass::Direct},       // 94
    {"BIT A", AddrClass::Direct},       // 95
    {"LDA A", AddrClass::Direct},       // 96
    {"STA A", AddrClass::Direct},       // 97
    {"EOR A", AddrClass::Direct},       // 98
    {"ADC A", AddrClass::Direct},       // 99
    {"ORA A", AddrClass::Direct},       // 9A
    {"ADD A", AddrClass::Direct},       // 9B
    {"CPX  ", AddrClass::Direct},       // 9C
    {"     ", AddrClass::Undefined},    // 9D
    {"LDS  ", AddrClass::Direct},       // 9E
    {"STS  ", AddrClass::Direct},       // 9F
    {"SUB A", AddrClass::Indexed},      // A0
    {"CMP A", AddrClass::Indexed},      // A1
    {"SBC A", AddrClass::Indexed},      // A2
    {"     ", AddrClass::Undefined},    // A3
    {"AND A", AddrClass::Indexed},      // A4
    {"BIT A", AddrClass::Indexed},      // A5
    {"LDA A", AddrClass::Indexed},      // A6
    {"STA A", AddrClass::Indexed},      // A7
    {"EOR A", AddrClass::Indexed},      // A8
    {"ADC A", AddrClass::Indexed},      // A9
    {"ORA A", AddrClass::Indexed},      // AA
    {"ADD A", AddrClass::Indexed},      // AB
    {"CPX  ", AddrClass::Indexed},      // AC
    {"JSR  ", AddrClass::Indexed},      // AD
    {"LDS  ", AddrClass::Indexed},      // AE
    {"STS  ", AddrClass::Indexed},      // AF
    {"SUB A", AddrClass::Extended},     // B0
    {"CMP A", AddrClass::Extended},     // B1
    {"SBC A", AddrClass::Extended},     // B2
    {"     ", AddrClass::Undefined},    // B3
    {"AND A", AddrClass::Extended},     // B4
    {"BIT A", AddrClass::Extended},     // B5
    {"LDA A", AddrClass::Extended},     // B6
    {"STA A", AddrClass::Extended},     // B7
    {"EOR A", AddrClass::Extended},     // B8
    {"ADC A", AddrClass::Extended},     // B9
    {"ORA A", AddrClass::Extended},     // BA
    {"ADD A", AddrClass::Extended},     // BB
    {"CPX  ", AddrClass::Extended},     // BC
    {"JSR  ", AddrClass::Extended},     // BD
    {"LDS  ", AddrClass::Extended},     // BE
    {"STS  ", AddrClass::Extended},     // BF
    {"SUB B", AddrClass::Immediate8},   // C0
    {"CMP B", AddrClass::Immediate8},   // C1
    {"SBC B", AddrClass::Immediate8},   // C2
    {"     ", AddrClass::Undefined},    // C3
    {"AND B", AddrClass::Immediate8},   // C4
    {"BIT B", AddrClass::Immediate8},   // C5
    {"LDA B", AddrClass::Immediate8},   // C6
    {"     ", AddrClass::Undefined},    // C7
    {"EOR B", AddrClass::Immediate8},   // C8
    {"ADC B", AddrClass::Immediate8},   // C9
    {"ORA B", AddrClass::Immediate8},   // CA
    {"ADD B", AddrClass::Immediate8},   // CB
    {"     ", AddrClass::Undefined},    // CC
    {"     ", AddrClass::Undefined},    // CD
    {"LDX  ", AddrClass::Immediate16},  // CE
    {"     ", AddrClass::Undefined},    // CF
    {"SUB B", AddrClass::Direct},       // D0
    {"CMP B", AddrClass::Direct},       // D1
    {"SBC B", AddrClass::Direct},       // D2
    {"     ", AddrClass::Undefined},    // D3
    {"AND B", AddrClass::Direct},       // D4
    {"BIT B", AddrClass::Direct},       // D5
    {"LDA B", AddrClass::Direct},       // D6
    {"STA B", AddrClass::Direct},       // D7
    {"EOR B", AddrClass::Direct},       // D8
    {"ADC B", AddrClass::Direct},       // D9
    {"ORA B", AddrClass::Direct},       // DA
    {"ADD B", AddrClass::Direct},       // DB
    {"     ", AddrClass::Undefined},    // DC
    {"     ", AddrClass::Undefined},    // DD
    {"LDX  ", AddrClass::Direct},       // DE
    {"STX  ", AddrClass::Direct},       // DF
    {"SUB B", AddrClass::Indexed},      // E0
    {"CMP B", AddrClass::Indexed},      // E1
    {"SBC B", AddrClass::Indexed},      // E2
    {"     ", AddrClass::Undefined},    // E3
    {"AND B", AddrClass::Indexed},      // E4
    {"BIT B", AddrClass::Indexed},      // E5
    {"LDA B", AddrClass::Indexed},      // E6
    {"STA B", AddrClass::Indexed},      // E7
    {"EOR B", AddrClass::Indexed},      // E8
    {"ADC B", AddrClass::Indexed},      // E9
    {"ORA B", AddrClass::Indexed},      // EA
    {"ADD B", AddrClass::Indexed},      // EB
    {"     ", AddrClass::Undefined},    // EC
    {"     ", AddrClass::Undefined},    // ED
    {"LDX  ", AddrClass::Indexed},      // EE
    {"STX  ", AddrClass::Indexed},      // EF
    {"SUB B", AddrClass::Extended},     // F0
    {"CMP B", AddrClass::Extended},     // F1
    {"SBC B", AddrClass::Extended},     // F2
    {"     ", AddrClass::Undefined},    // F3
    {"AND B", AddrClass::Extended},     // F4
    {"BIT B", AddrClass::Extended},     // F5
    {"LDA B", AddrClass::Extended},     // F6
    {"STA B", AddrClass::Extended},     // F7
    {"EOR B", AddrClass::Extended},     // F8
    {"ADC B", AddrClass::Extended},     // F9
    {"ORA B", AddrClass::Extended},     // FA
    {"ADD B", AddrClass::Extended},     // FB
    {"     ", AddrClass::Undefined},    // FC
    {"     ", AddrClass::Undefined},    // FD
    {"LDX  ", AddrClass::Extended},     // FE
    {"STX  ", AddrClass::Extended},     // FF
}};

inline constexpr std::string_view MnemonicOf(std::uint8_t opcode) {
    return OpcodeTable[opcode].mnemonic;
}

inline constexpr AddrClass ClassOf(std::uint8_t opcode) {
    return OpcodeTable[opcode].addrClass;
}

inline constexpr int OperandLengthOf(AddrClass addrClass) {
    return OperandLength[static_cast<std::size_t>(addrClass)];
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

}  // namespace opcode_checks

}  // namespace dadaze
