/*
 * Builds small memory images by hand and compares the text the lister writes for them with the
 * exact expected text, spacing and CR LF included. A Listing holds the memory model and the stream
 * that captures the output. A test loads bytes and address states through Data and Instruction,
 * Write then runs the lister and returns what was captured, and the WriteDataBlock test calls that
 * routine directly on the same fixture. Bytes go in before individual states are refined, because
 * loading also sets the state of every byte it touches.
 */
#include "lister/listing.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/text_stream.h"
#include "worked_example.h"

namespace dadaze {
namespace {

// A memory model with a captured listing stream; nothing loaded, every slot Disabled.
struct Listing {
    Workspace ws;
    // Receives the captured text. It is declared before `out` so that it is destroyed after it,
    // and the stream never outlives the string it writes to.
    std::string sink;
    std::unique_ptr<TextOut> out = std::make_unique<TextOut>();

    Listing() {
        // Memory is set up first, because Data stores bytes and states into it.
        SetUpMemory(ws);
        OpenTextOutCapture(*out, sink);
        ws.listing = out.get();
        // Console and listing share one stream, so a stray console message would land in the
        // captured text and fail the comparison.
        ws.console = out.get();
    }

    // Loads the bytes from `at` on, each in `state`.
    void Data(std::uint16_t at, const std::vector<std::uint8_t>& bytes,
              AddressState state = AddressState::Loaded) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // The cast wraps past FFFF: three bytes loaded at FFFE would fill FFFE, FFFF and 0000.
            const auto address = static_cast<std::uint16_t>(at + i);
            SetByte(ws, address, bytes[i]);
            SetState(ws, address, state);
        }
    }

    // Loads an instruction's bytes and marks its first byte `state`.
    void Instruction(std::uint16_t at, const std::vector<std::uint8_t>& bytes,
                     AddressState state = AddressState::Code) {
        // Data marks all the bytes Loaded, so the first byte's state has to be set afterwards; in
        // the other order it would be overwritten. Operand bytes stay Loaded, and the lister has
        // to step over them by the instruction's length.
        Data(at, bytes);
        SetState(ws, at, state);
    }

    std::string Write(bool showAddresses) {
        ws.showAddresses = showAddresses;
        WriteListing(ws);
        // Without the flush, text still buffered in the stream could be absent from `sink`.
        FlushTextOut(*out);
        return sink;
    }
};

// The worked example: 38 bytes at 1000 as the tracer leaves them when RST is 1000.
void WorkedExample(Listing& t) {
    // Covers 1000 to 1025 and leaves all of it Loaded; the calls below then refine single
    // addresses, so this one has to come first.
    t.Data(0x1000, {test::kWorkedExampleBytes.begin(), test::kWorkedExampleBytes.end()});
    SlotOf(t.ws, Vector::Rst) = {0x1000, VectorState::Defined};
    SetState(t.ws, 0x1000, AddressState::VectorEntry);
    SetState(t.ws, 0x100C, AddressState::JumpTarget);
    SetState(t.ws, 0x1012, AddressState::JumpTarget);
    SetState(t.ws, 0x1014, AddressState::SubrEntry);
    SetState(t.ws, 0x101C, AddressState::DataRef);
    // Instructions that nothing refers to: plain Code, in contrast to the entries and targets set
    // above.
    for (const int code : {0x1003, 0x1006, 0x1008, 0x100A, 0x100F, 0x1010, 0x1017}) {
        SetState(t.ws, static_cast<std::uint16_t>(code), AddressState::Code);
    }
}

TEST(WriteListing, WorkedExampleWithoutAddresses) {
    Listing t;
    WorkedExample(t);
    EXPECT_EQ(t.Write(false), test::kWorkedExamplePlain);
    // The walk ends one past FFFF, not after the last loaded byte at 1025. The position therefore
    // needs more than 16 bits.
    EXPECT_EQ(t.ws.listAddress, 0x10000);
}

TEST(WriteListing, WorkedExampleWithAddresses) {
    Listing t;
    WorkedExample(t);
    EXPECT_EQ(t.Write(true), test::kWorkedExampleWithAddresses);
}

// One image: the SWI entry at 0000 branches to unloaded FFFC; RST and NMI
// share F000; 0080 is data that F004 stores to.
void VectorImage(Listing& t) {
    SlotOf(t.ws, Vector::Rst) = {0xF000, VectorState::Defined};
    SlotOf(t.ws, Vector::Nmi) = {0xF000, VectorState::Defined};
    SlotOf(t.ws, Vector::Swi) = {0x0000, VectorState::Defined};
    // BRA counts from the next instruction: 0002 plus FA (-6) wraps to FFFC. That address is
    // unloaded, so the operand is printed as a number and not as a label.
    t.Instruction(0x0000, {0x20, 0xFA}, AddressState::VectorEntry);
    t.Data(0x0080, {0x5A}, AddressState::DataRef);
    t.Instruction(0xF000, {0x0F}, AddressState::VectorEntry);
    t.Instruction(0xF001, {0x8E, 0x00, 0x7F});
    // The direct operand 80 means address 0080, which is a DataRef, so the line names D_0080. The
    // LDS above has an immediate operand and keeps its number.
    t.Instruction(0xF004, {0x97, 0x80});
    t.Instruction(0xF006, {0x36});
    t.Instruction(0xF007, {0x7E, 0xF0, 0x00});
}

TEST(WriteListing, VectorImageInstructionLines) {
    Listing plain;
    VectorImage(plain);
    EXPECT_EQ(plain.Write(false),
              "SWILOC   BRA     $FFFC   \r\n"
              "\r\n"
              "D_0080   FCB     $5A\r\n"
              "\r\n"
              "RSTLOC   SEI  \r\n"
              "         LDS     #$007F\r\n"
              "         STA A   D_0080   \r\n"
              "         PSH A\r\n"
              "         JMP     RSTLOC   \r\n");
    Listing addressed;
    VectorImage(addressed);
    // The address column puts four digits and three blanks before each line that has content; the
    // empty lines around data stay empty.
    EXPECT_EQ(addressed.Write(true),
              "0000   SWILOC   BRA     $FFFC   \r\n"
              "\r\n"
              "0080   D_0080   FCB     $5A\r\n"
              "\r\n"
              "F000   RSTLOC   SEI  \r\n"
              "F001            LDS     #$007F\r\n"
              "F004            STA A   D_0080   \r\n"
              "F006            PSH A\r\n"
              "F007            JMP     RSTLOC   \r\n");
}

// Gives `count` consecutive values, so a byte that is missing, doubled or out of place shows in
// the expected text. Counting(0xA0, 14) runs from A0 to AD.
std::vector<std::uint8_t> Counting(std::uint8_t from, int count) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(from + i));
    }
    return bytes;
}

TEST(WriteListing, WalkAndDataBlocks) {
    // Each case starts from an empty image. A data block writes one empty line before itself and
    // one after, which accounts for the leading and doubled empty lines below; a gap of unloaded
    // addresses adds nothing of its own.
    const struct {
        const char* what;
        bool showAddresses;
        std::function<void(Listing&)> setUp;
        std::string text;
    } cases[] = {
        {"nothing loaded", false, [](Listing&) {}, ""},
        {"nothing loaded, address column on", true, [](Listing&) {}, ""},
        {"data at 0000 begins with an empty line", false,
         [](Listing& t) { t.Data(0x0000, {0x12}); },
         "\r\n"
         "         FCB     $12\r\n"
         "\r\n"},
        {"data at 0000, address column on", true, [](Listing& t) { t.Data(0x0000, {0x12}); },
         "\r\n"
         "0000            FCB     $12\r\n"
         "\r\n"},
        {"17 Loaded bytes: lines of 8, 8 and 1", true,
         [](Listing& t) { t.Data(0x2000, Counting(0x00, 17)); },
         "\r\n"
         "2000            FCB     $00,  $01,  $02,  $03,  $04,  $05,  $06,  $07\r\n"
         "2008            FCB     $08,  $09,  $0A,  $0B,  $0C,  $0D,  $0E,  $0F\r\n"
         "2010            FCB     $10\r\n"
         "\r\n"},
        {"Loaded, Loaded, DataRef, eleven Loaded: lines of 2, 8 and 4", false,
         [](Listing& t) {
             t.Data(0x2000, Counting(0xA0, 14));
             // The reference splits the run: 2000 and 2001 form a short line, and the count of
             // eight starts again at the label, giving 2002 to 2009 and then 200A to 200D.
             SetState(t.ws, 0x2002, AddressState::DataRef);
         },
         "\r\n"
         "         FCB     $A0,  $A1\r\n"
         "D_2002   FCB     $A2,  $A3,  $A4,  $A5,  $A6,  $A7,  $A8,  $A9\r\n"
         "         FCB     $AA,  $AB,  $AC,  $AD\r\n"
         "\r\n"},
        {"a DataRef right after a full line opens no empty line", false,
         [](Listing& t) {
             t.Data(0x2000, Counting(0x00, 10));
             // 2008 is where the second line would begin anyway, so the label neither shortens the
             // first line nor starts a new block.
             SetState(t.ws, 0x2008, AddressState::DataRef);
         },
         "\r\n"
         "         FCB     $00,  $01,  $02,  $03,  $04,  $05,  $06,  $07\r\n"
         "D_2008   FCB     $08,  $09\r\n"
         "\r\n"},
        {"three DataRef in a row: one line each", true,
         [](Listing& t) {
             t.Data(0x2000, {0x01, 0x02, 0x03}, AddressState::DataRef);
         },
         "\r\n"
         "2000   D_2000   FCB     $01\r\n"
         "2001   D_2001   FCB     $02\r\n"
         "2002   D_2002   FCB     $03\r\n"
         "\r\n"},
        {"two data runs apart: two empty lines between", false,
         [](Listing& t) {
             // 3001 stays unloaded and ends the first block. The closing empty line of one block
             // and the opening one of the next then stand together.
             t.Data(0x3000, {0xAA});
             t.Data(0x3002, {0xBB});
         },
         "\r\n"
         "         FCB     $AA\r\n"
         "\r\n"
         "\r\n"
         "         FCB     $BB\r\n"
         "\r\n"},
        {"data, instruction, data: one empty line at each change", false,
         [](Listing& t) {
             t.Data(0x3000, {0x55});
             t.Instruction(0x3001, {0x01});
             t.Data(0x3002, {0x66});
         },
         "\r\n"
         "         FCB     $55\r\n"
         "\r\n"
         "         NOP  \r\n"
         "\r\n"
         "         FCB     $66\r\n"
         "\r\n"},
        {"a run that reaches FFFF ends the walk; 0000 is listed once", true,
         [](Listing& t) {
             t.Data(0x0000, {0x01});
             // After FFFF the position has to become 10000. If it wrapped to 0000, the byte there
             // would be listed again.
             t.Data(0xFFFE, {0xFE, 0xFF});
         },
         "\r\n"
         "0000            FCB     $01\r\n"
         "\r\n"
         "\r\n"
         "FFFE            FCB     $FE,  $FF\r\n"
         "\r\n"},
        {"a three-byte instruction at FFFD is the last line", false,
         [](Listing& t) {
             t.Instruction(0x0000, {0x01}, AddressState::JumpTarget);
             t.Data(0x0001, {0x42});
             // The instruction fills FFFD to FFFF, so adding its length also lands exactly on
             // 10000.
             t.Instruction(0xFFFD, {0x7E, 0x00, 0x00});
         },
         "L_0000   NOP  \r\n"
         "\r\n"
         "         FCB     $42\r\n"
         "\r\n"
         "         JMP     L_0000   \r\n"},
        {"relative targets wrap at both ends of memory", true,
         [](Listing& t) {
             // Offset 80 is -128, and 0002 - 128 wraps down to FF82. In the next line FFF2 + 7F =
             // 10071, which wraps up to 0071.
             t.Instruction(0x0000, {0x20, 0x80});
             t.Instruction(0xFFF0, {0x20, 0x7F});
         },
         "0000            BRA     $FF82   \r\n"
         "FFF0            BRA     $0071   \r\n"},
        {"indexed offsets and immediate values stay numbers", false,
         [](Listing& t) {
             // 0010 and 2000 both have labels, yet only the extended operands of the last two
             // instructions use them. The same values as an indexed offset or an immediate are
             // printed as numbers.
             t.Data(0x0010, {0x77}, AddressState::DataRef);
             t.Instruction(0x2000, {0xA6, 0x10}, AddressState::JumpTarget);
             t.Instruction(0x2002, {0x86, 0x10});
             t.Instruction(0x2004, {0xCE, 0x00, 0x10});
             t.Instruction(0x2007, {0xCE, 0x20, 0x00});
             t.Instruction(0x200A, {0xB6, 0x00, 0x10});
             t.Instruction(0x200D, {0x7E, 0x20, 0x00});
         },
         "\r\n"
         "D_0010   FCB     $77\r\n"
         "\r\n"
         "L_2000   LDA A   $10,X\r\n"
         "         LDA A   #$10\r\n"
         "         LDX     #$0010\r\n"
         "         LDX     #$2000\r\n"
         "         LDA A   D_0010   \r\n"
         "         JMP     L_2000   \r\n"},
        {"an entry shared by RST and NMI is RSTLOC", false,
         [](Listing& t) {
             SlotOf(t.ws, Vector::Rst) = {0xF000, VectorState::Defined};
             SlotOf(t.ws, Vector::Nmi) = {0xF000, VectorState::Defined};
             t.Instruction(0xF000, {0x0F}, AddressState::VectorEntry);
             t.Instruction(0xF001, {0x7E, 0xF0, 0x00});
         },
         "RSTLOC   SEI  \r\n"
         "         JMP     RSTLOC   \r\n"},
        {"a SWI entry at 0000 while RST is not Defined is SWILOC", false,
         [](Listing& t) {
             // RST and NMI hold the same address as SWI, but only a Defined slot gives its name to
             // the entry. RST would otherwise win, as in the case above.
             SlotOf(t.ws, Vector::Rst) = {0x0000, VectorState::FromImage};
             SlotOf(t.ws, Vector::Nmi) = {0x0000, VectorState::Disabled};
             SlotOf(t.ws, Vector::Swi) = {0x0000, VectorState::Defined};
             // FE is -2, so the branch goes back to its own start at 0000 and the operand shows
             // the same label.
             t.Instruction(0x0000, {0x20, 0xFE}, AddressState::VectorEntry);
         },
         "SWILOC   BRA     SWILOC   \r\n"},
        {"addresses inside operand bytes get no line of their own", false,
         [](Listing& t) {
             t.Instruction(0x2000, {0xCE, 0x20, 0x02});
             // Set after the instruction is loaded, which would reset these bytes to Loaded. The
             // walk steps from 2000 to 2003, so neither address gets a line, but operands that
             // refer to them still use their labels.
             SetState(t.ws, 0x2001, AddressState::JumpTarget);
             SetState(t.ws, 0x2002, AddressState::DataRef);
             t.Instruction(0x2003, {0x7E, 0x20, 0x01});
             t.Instruction(0x2006, {0xB6, 0x20, 0x02});
         },
         "         LDX     #$2002\r\n"
         "         JMP     L_2001   \r\n"
         "         LDA A   D_2002   \r\n"},
    };
    for (const auto& c : cases) {
        Listing t;
        c.setUp(t);
        EXPECT_EQ(t.Write(c.showAddresses), c.text) << c.what;
    }
}

// Upper-case hex of fixed width, filled from the last digit backwards: Hex(8, 4) gives "0008".
// Digits beyond the width are dropped.
std::string Hex(unsigned value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) {
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    }
    return text;
}

// Every byte loaded, nothing traced: one block of 8,192 full lines.
TEST(WriteListing, AllMemoryLoadedAndUntraced) {
    for (const bool showAddresses : {false, true}) {
        Listing t;
        for (unsigned a = 0; a <= 0xFFFF; ++a) {
            // Vary the bytes along the address so a line listed twice or skipped shows.
            const auto address = static_cast<std::uint16_t>(a);
            SetByte(t.ws, address, static_cast<std::uint8_t>(a ^ (a >> 8)));
            SetState(t.ws, address, AddressState::Loaded);
        }
        // One unbroken block has a single empty line at each end, however many lines lie between.
        std::string expected = "\r\n";
        for (unsigned line = 0; line < 8192; ++line) {
            const unsigned first = line * 8;
            if (showAddresses) {
                expected += Hex(first, 4) + "   ";
            }
            expected += "         FCB     $";
            for (unsigned a = first; a < first + 8; ++a) {
                // The fixed text before the loop already ends in "$" for the first byte, so only
                // the later bytes bring a separator.
                if (a != first) {
                    expected += ",  $";
                }
                expected += Hex((a ^ (a >> 8)) & 0xFF, 2);
            }
            expected += "\r\n";
        }
        expected += "\r\n";
        const std::string text = t.Write(showAddresses);
        EXPECT_EQ(text.size(), expected.size());
        // Compared as a bool because the text has over 500,000 characters, and EXPECT_EQ would
        // print both strings on a failure. The size check above gives a first hint instead.
        EXPECT_TRUE(text == expected) << "address column " << showAddresses;
        EXPECT_EQ(t.ws.listAddress, 0x10000);
    }
}

TEST(WriteDataBlock, StopsAtTheFirstAddressThatIsNotData) {
    const struct {
        const char* what;
        std::function<void(Listing&)> setUp;
        std::int32_t from;
        std::int32_t end;
        std::string text;
    } cases[] = {
        {"an instruction",
         [](Listing& t) {
             t.Data(0x4000, {0x11, 0x22}, AddressState::DataRef);
             t.Instruction(0x4002, {0x01});
         },
         0x4000, 0x4002,
         "\r\n"
         "D_4000   FCB     $11\r\n"
         "D_4001   FCB     $22\r\n"
         "\r\n"},
        {"an unloaded address",
         [](Listing& t) {
             // The block starts at 4001, inside the run, so 4000 is not listed. The gap at 4003
             // ends it before 4004 is reached.
             t.Data(0x4000, {0x11, 0x22, 0x33});
             t.Data(0x4004, {0x44});
         },
         0x4001, 0x4003,
         "\r\n"
         "         FCB     $22,  $33\r\n"
         "\r\n"},
        {"the end of memory", [](Listing& t) { t.Data(0xFFFF, {0x99}); }, 0xFFFF, 0x10000,
         "\r\n"
         "         FCB     $99\r\n"
         "\r\n"},
    };
    for (const auto& c : cases) {
        Listing t;
        c.setUp(t);
        // Passed in as the start and left at the first address not written. It is 32 bits wide to
        // hold 10000 when data runs to the end of memory.
        std::int32_t listAddress = c.from;
        WriteDataBlock(t.ws, listAddress, false);
        FlushTextOut(*t.out);
        EXPECT_EQ(listAddress, c.end) << c.what;
        EXPECT_EQ(t.sink, c.text) << c.what;
    }
}

}  // namespace
}  // namespace dadaze
