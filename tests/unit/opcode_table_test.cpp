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

}  // namespace
}  // namespace dadaze
