// The pieces that the listing walk assembles its lines from: the address
// and label columns, an operand's address field, and the mnemonic and
// operand of an instruction, each written as the walk writes it.

#include "lister/line_assembly.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace dadaze {
namespace {

using Marks = std::vector<std::pair<std::uint16_t, AddressState>>;

// A memory model; nothing loaded, every slot Disabled.
struct Lines {
    Workspace ws;

    Lines() { SetUpMemory(ws); }

    // Loads the bytes from `at` on and marks the first one as an instruction start.
    void Instruction(std::uint16_t at, const std::vector<std::uint8_t>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto address = static_cast<std::uint16_t>(at + i);
            SetByte(ws, address, bytes[i]);
            SetState(ws, address, AddressState::Loaded);
        }
        SetState(ws, at, AddressState::Code);
    }

    void Mark(const Marks& marks) {
        for (const auto& [address, state] : marks) {
            SetState(ws, address, state);
        }
    }

    // The address column (with `showAddresses`) and the label column.
    std::string LineStart(std::uint16_t address, bool showAddresses) const {
        char line[kLineRoom];
        const char* end = PutLineStart(line, ws, address, StateAt(ws, address), showAddresses);
        return std::string(line, static_cast<std::size_t>(end - line));
    }

    // The address field that an operand naming `address` shows.
    std::string Operand(std::uint16_t address) const {
        const Field field = OperandField(ws, address, StateAt(ws, address), Hex4Text(address));
        char text[sizeof(TextWord)];
        StoreWord(text, field.text);
        return std::string(text, field.length);
    }

    // The mnemonic, operand and line end of the instruction at `at`, and its length.
    std::pair<std::string, int> InstructionText(std::uint16_t at) const {
        char line[kLineRoom];
        const LineEnd end = PutInstruction(line, ws, at, ByteAt(ws, at),
                                           ByteAt(ws, static_cast<std::uint16_t>(at + 1)),
                                           ByteAt(ws, static_cast<std::uint16_t>(at + 2)));
        return {std::string(line, static_cast<std::size_t>(end.end - line)), end.length};
    }
};

TEST(LinePieces, LabelAndOperandByState) {
    const struct {
        AddressState state;
        const char* label;    // the label column and the gap after it
        const char* operand;  // the operand's address field
    } cases[] = {
        {AddressState::Unloaded, "         ", "$1A2B"},
        {AddressState::Loaded, "         ", "$1A2B"},
        {AddressState::Code, "         ", "$1A2B"},
        {AddressState::DataRef, "D_1A2B   ", "D_1A2B"},
        {AddressState::SubrEntry, "S_1A2B   ", "S_1A2B"},
        {AddressState::JumpTarget, "L_1A2B   ", "L_1A2B"},
        {AddressState::VectorEntry, "IRQLOC   ", "IRQLOC"},
    };
    for (const auto& c : cases) {
        Lines t;
        SlotOf(t.ws, Vector::Irq) = {0x1A2B, VectorState::Defined};
        t.Mark({{0x1A2B, c.state}});
        const int state = static_cast<int>(c.state);
        EXPECT_EQ(t.LineStart(0x1A2B, false), c.label) << state;
        EXPECT_EQ(t.LineStart(0x1A2B, true), std::string("1A2B   ") + c.label) << state;
        EXPECT_EQ(t.Operand(0x1A2B), c.operand) << state;
    }
}

TEST(LinePieces, UnlabelledAddressesKeepFourDigits) {
    Lines t;
    EXPECT_EQ(t.Operand(0x0000), "$0000");
    EXPECT_EQ(t.Operand(0x00FF), "$00FF");
    EXPECT_EQ(t.Operand(0xFFFF), "$FFFF");
    EXPECT_EQ(t.LineStart(0x00FF, true), "00FF            ");
    t.Mark({{0x0000, AddressState::SubrEntry}, {0xFFFF, AddressState::DataRef}});
    EXPECT_EQ(t.Operand(0x0000), "S_0000");
    EXPECT_EQ(t.LineStart(0xFFFF, false), "D_FFFF   ");
    EXPECT_EQ(t.LineStart(0x0000, true), "0000   S_0000   ");
}

// The first Defined slot in the order RST, NMI, SWI, IRQ that holds the
// address names it; a slot that is not Defined never does, whatever it holds.
TEST(LinePieces, VectorEntryName) {
    constexpr VectorState kDefined = VectorState::Defined;
    constexpr VectorState kFromImage = VectorState::FromImage;
    constexpr VectorState kDisabled = VectorState::Disabled;
    const struct {
        const char* what;
        VectorSlots slots;  // RST, NMI, SWI, IRQ
        std::uint16_t address;
        const char* name;
    } cases[] = {
        {"RST and NMI share F000",
         {{{0xF000, kDefined}, {0xF000, kDefined}, {0xF100, kDefined}, {0xF200, kDefined}}},
         0xF000,
         "RSTLOC"},
        {"NMI alone", {{{0xF000, kDefined}, {0xF010, kDefined}, {}, {}}}, 0xF010, "NMILOC"},
        {"SWI at 0000 while RST still holds 0000 unresolved",
         {{{0x0000, kFromImage}, {0x0000, kDisabled}, {0x0000, kDefined}, {0x0000, kDisabled}}},
         0x0000,
         "SWILOC"},
        {"SWI and IRQ share 0000, RST Defined elsewhere",
         {{{0x1000, kDefined}, {0x0000, kFromImage}, {0x0000, kDefined}, {0x0000, kDefined}}},
         0x0000,
         "SWILOC"},
        {"IRQ after three slots that hold its address but are not Defined",
         {{{0x2000, kDisabled}, {0x2000, kFromImage}, {0x2000, kDisabled}, {0x2000, kDefined}}},
         0x2000,
         "IRQLOC"},
    };
    for (const auto& c : cases) {
        Lines t;
        t.ws.vectorSlots = c.slots;
        t.Mark({{c.address, AddressState::VectorEntry}});
        EXPECT_EQ(VectorName(t.ws, c.address), c.name) << c.what;
        EXPECT_EQ(t.LineStart(c.address, false), std::string(c.name) + "   ") << c.what;
        EXPECT_EQ(t.Operand(c.address), c.name) << c.what;
    }
}

TEST(LinePieces, MnemonicOperandAndLength) {
    const struct {
        const char* what;
        std::uint16_t at;
        std::vector<std::uint8_t> bytes;
        Marks marks;  // states of other addresses (and of `at`, if not Code)
        const char* text;
    } cases[] = {
        // Inherent: the mnemonic field as stored, its trailing blanks included.
        {"SEI", 0xF000, {0x0F}, {}, "SEI  \r\n"},
        {"PSH A fills the field", 0xF006, {0x36}, {}, "PSH A\r\n"},
        {"RTS", 0x1017, {0x39}, {}, "RTS  \r\n"},
        // Immediate and indexed operands are numbers, even when they equal a label.
        {"LDS immediate 16", 0xF001, {0x8E, 0x00, 0x7F}, {}, "LDS     #$007F\r\n"},
        {"LDX immediate 16 of a labelled address",
         0x3000,
         {0xCE, 0x10, 0x20},
         {{0x1020, AddressState::SubrEntry}},
         "LDX     #$1020\r\n"},
        {"LDX immediate 16 of a DataRef address",
         0x3000,
         {0xCE, 0x00, 0x10},
         {{0x0010, AddressState::DataRef}},
         "LDX     #$0010\r\n"},
        {"LDA A immediate 8 equal to a DataRef low address",
         0x3000,
         {0x86, 0x10},
         {{0x0010, AddressState::DataRef}},
         "LDA A   #$10\r\n"},
        {"LDA A indexed FF", 0x3000, {0xA6, 0xFF}, {}, "LDA A   $FF,X\r\n"},
        {"LDA A indexed offset equal to a DataRef low address",
         0x3000,
         {0xA6, 0x10},
         {{0x0010, AddressState::DataRef}},
         "LDA A   $10,X\r\n"},
        {"JMP indexed 00", 0x3000, {0x6E, 0x00}, {}, "JMP     $00,X\r\n"},
        // Direct: the page-zero address, four digits or its label.
        {"LDA A direct to unloaded 0010", 0x3000, {0x96, 0x10}, {}, "LDA A   $0010   \r\n"},
        {"STA A direct to DataRef 0080",
         0xF004,
         {0x97, 0x80},
         {{0x0080, AddressState::DataRef}},
         "STA A   D_0080   \r\n"},
        {"LDX direct 00", 0x3000, {0xDE, 0x00}, {}, "LDX     $0000   \r\n"},
        {"LDX direct 00 with 0000 labelled",
         0x3000,
         {0xDE, 0x00},
         {{0x0000, AddressState::DataRef}},
         "LDX     D_0000   \r\n"},
        {"LDA A direct FF", 0x3000, {0x96, 0xFF}, {}, "LDA A   $00FF   \r\n"},
        // Extended: high byte first; a label only for a labelled state.
        {"LDA A extended to an unloaded address",
         0x3000,
         {0xB6, 0x12, 0x34},
         {},
         "LDA A   $1234   \r\n"},
        {"LDA A extended to a Loaded address",
         0x3000,
         {0xB6, 0x30, 0x03},
         {{0x3003, AddressState::Loaded}},
         "LDA A   $3003   \r\n"},
        {"LDA A extended to a Code address",
         0x3000,
         {0xB6, 0x20, 0x10},
         {{0x2010, AddressState::Code}},
         "LDA A   $2010   \r\n"},
        {"LDA A extended to DataRef",
         0x1014,
         {0xB6, 0x10, 0x1C},
         {{0x101C, AddressState::DataRef}},
         "LDA A   D_101C   \r\n"},
        {"JSR extended to SubrEntry",
         0x100C,
         {0xBD, 0x10, 0x14},
         {{0x1014, AddressState::SubrEntry}},
         "JSR     S_1014   \r\n"},
        {"JMP extended to the RST entry",
         0xF007,
         {0x7E, 0xF0, 0x00},
         {{0xF000, AddressState::VectorEntry}},
         "JMP     RSTLOC   \r\n"},
        // Relative: target = address + 2 + signed offset, modulo 65,536.
        {"BRA at 0000 with offset 80 wraps down", 0x0000, {0x20, 0x80}, {}, "BRA     $FF82   \r\n"},
        {"BNE at FFF0 with offset 7F wraps up to a label",
         0xFFF0,
         {0x26, 0x7F},
         {{0x0071, AddressState::JumpTarget}},
         "BNE     L_0071   \r\n"},
        {"BRA at FFF0 with offset 7F, target unloaded",
         0xFFF0,
         {0x20, 0x7F},
         {},
         "BRA     $0071   \r\n"},
        {"BRA to itself",
         0x1012,
         {0x20, 0xFE},
         {{0x1012, AddressState::JumpTarget}},
         "BRA     L_1012   \r\n"},
        {"BNE backwards",
         0x1010,
         {0x26, 0xFA},
         {{0x100C, AddressState::JumpTarget}},
         "BNE     L_100C   \r\n"},
        {"BNE forward to a Code address",
         0x2000,
         {0x26, 0x02},
         {{0x2004, AddressState::Code}},
         "BNE     $2004   \r\n"},
        {"BSR backwards to a SubrEntry",
         0x3000,
         {0x8D, 0xF0},
         {{0x2FF2, AddressState::SubrEntry}},
         "BSR     S_2FF2   \r\n"},
    };
    for (const auto& c : cases) {
        Lines t;
        SlotOf(t.ws, Vector::Rst) = {0xF000, VectorState::Defined};
        t.Instruction(c.at, c.bytes);
        t.Mark(c.marks);
        const auto [text, length] = t.InstructionText(c.at);
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(length, static_cast<int>(c.bytes.size())) << c.what;
    }
}

// The instruction's own operand bytes, whatever it is, past the end of memory too.
TEST(LinePieces, InstructionAtTheEndOfMemory) {
    const struct {
        std::uint16_t at;
        std::vector<std::uint8_t> bytes;
        const char* text;
    } cases[] = {
        {0xFFFD, {0xCE, 0x12, 0x34}, "LDX     #$1234\r\n"},
        {0xFFFD, {0x7E, 0xFF, 0xFD}, "JMP     $FFFD   \r\n"},
        {0xFFFF, {0x39}, "RTS  \r\n"},
    };
    for (const auto& c : cases) {
        Lines t;
        t.Instruction(c.at, c.bytes);
        EXPECT_EQ(t.InstructionText(c.at).first, c.text);
    }
}

TEST(LinePieces, ReadButDoNotChangeTheModel) {
    Lines t;
    t.Instruction(0x4000, {0xB6, 0x40, 0x00});
    EXPECT_EQ(t.InstructionText(0x4000).first, "LDA A   $4000   \r\n");
    EXPECT_EQ(t.LineStart(0x4000, true), "4000            ");
    EXPECT_EQ(StateAt(t.ws, 0x4000), AddressState::Code);
    EXPECT_EQ(StateAt(t.ws, 0x4001), AddressState::Loaded);
    EXPECT_EQ(StateAt(t.ws, 0x4002), AddressState::Loaded);
    EXPECT_EQ(ByteAt(t.ws, 0x4001), 0x40);
}

}  // namespace
}  // namespace dadaze
