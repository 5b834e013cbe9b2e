/*
 * Feeds single command-file lines straight to the directive code and checks what they leave
 * behind: the two address lists, the four vector slots, the error flag and the console text. A run
 * owns a fresh workspace and a captured console; lines go in through one helper that numbers and
 * processes them, then flushes the console, and the state is folded into one summary string so
 * that a table row can state the expected result as text. Comparing the whole summary also shows
 * that a directive changed nothing but its own list or slot. The last two tests fill the lists to
 * their limits.
 */
#include "commandfile/directives.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/text_stream.h"

namespace dadaze {
namespace {

// The Workspace as the driver prepares it, console captured. Lines are
// handed to ProcessLine numbered from 1.
struct DirectiveRun {
    std::unique_ptr<Workspace> ws = std::make_unique<Workspace>();
    std::unique_ptr<TextOut> console = std::make_unique<TextOut>();
    std::string out;

    // The capture is opened before SetUpRun, which is given the console, so the text in `out`
    // covers the setup as well. A case that expects no messages therefore also requires a silent
    // setup.
    DirectiveRun() {
        OpenTextOutCapture(*console, out);
        SetUpRun(*ws, *console);
    }

    // Can be called repeatedly on one run: numbering goes on from the last line processed, so
    // expected line numbers count the lines of all calls together. The flush at the end is what
    // lets a test read `out` directly afterwards.
    void Lines(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            // Raised before the call, so that a message about the line carries its own number and
            // not that of the line before.
            ++ws->lineNumber;
            ProcessLine(*ws, line, ws->lineNumber);
        }
        FlushTextOut(*console);
    }

    // The lists and slots in one line, e.g. "C:0100 U: R=D0012 N=F W=F I=-"
    // (D defined with its address, F from the image, - disabled).
    std::string Summary() const {
        std::string s = "C:";
        for (int i = 0; i < ws->codeCount; ++i) {
            s += ' ';
            s += Hex(ws->codeList[static_cast<std::size_t>(i)]);
        }
        s += " U:";
        for (int i = 0; i < ws->subrCount; ++i) {
            s += ' ';
            s += Hex(ws->subrList[static_cast<std::size_t>(i)]);
        }
        // The slots stand in this fixed order whatever order the directives came in: "NMI 1", "SWI
        // 2", "IRQ 3", "RST 4" still gives R=D0004 N=D0001 W=D0002 I=D0003.
        s += " R=" + Slot(SlotOf(*ws, Vector::Rst)) + " N=" + Slot(SlotOf(*ws, Vector::Nmi)) +
             " W=" + Slot(SlotOf(*ws, Vector::Swi)) + " I=" + Slot(SlotOf(*ws, Vector::Irq));
        return s;
    }

    static std::string Hex(std::uint16_t value) {
        // Four digits and the terminating NUL: a 16-bit value never needs more than "FFFF", so
        // nothing is cut off.
        char text[5];
        std::snprintf(text, sizeof text, "%04X", value);
        return text;
    }

    static std::string Slot(const VectorSlot& slot) {
        switch (slot.state) {
            case VectorState::Disabled:
                return "-";
            case VectorState::FromImage:
                return "F";
            case VectorState::Defined: {
                std::string text = "D";
                return text += Hex(slot.address);
            }
        }
        // Reached only by a state outside the three handled above; the "?" matches no expected
        // summary, so such a slot fails the test visibly.
        return "?";
    }
};

// The summary of a run in which no directive took effect: both lists empty and all four slots
// still taken from the image.
const std::string kUntouched = "C: U: R=F N=F W=F I=F";

std::string Unrecognised(int line) {
    return " Error : Unrecognised directive on line " + std::to_string(line) + "\r\n";
}

std::string BadAddress(int line) {
    return " Error : Bad address specification at line " + std::to_string(line) + "\r\n";
}

std::string Redefinition(int line) {
    return " Error : Illegal redefinition - line " + std::to_string(line) + "\r\n";
}

// The callers append the upper-cased file name and the line end. With no name given, the blank
// after the colon is directly followed by the line end.
const char kMissing[] = " Error - File missing or empty : ";

// A good token is one to four hex digits in either case. The length counts, not the value: "0FFFF"
// would fit in 16 bits but has five digits and is refused, as is "00000".
TEST(ParseHexAddress, GoodAndBadTokens) {
    // The address column of a bad token is only a filler, since the loop compares it for good
    // tokens alone. The token with the embedded NUL is built with an explicit length, because a
    // plain literal would end at the NUL and become the good token "1".
    const struct {
        std::string token;
        bool good;
        std::uint16_t address;
    } cases[] = {
        {"0", true, 0x0000},    {"F", true, 0x000F},
        {"1F", true, 0x001F},   {"0000", true, 0x0000},
        {"FFFF", true, 0xFFFF}, {"ffff", true, 0xFFFF},
        {"a90C", true, 0xA90C}, {"1234", true, 0x1234},
        {"0010", true, 0x0010}, {"", false, 0},
        {"00000", false, 0},    {"10000", false, 0},
        {"0FFFF", false, 0},    {"G", false, 0},
        {"12G", false, 0},      {"-1", false, 0},
        {"+1", false, 0},       {"$FF", false, 0},
        {"0x1", false, 0},      {"1H", false, 0},
        {";", false, 0},        {std::string("1\0", 2), false, 0},
        {"\xC1", false, 0},
    };
    for (const auto& c : cases) {
        std::uint16_t address = 0;
        EXPECT_EQ(ParseHexAddress(c.token, address), c.good) << c.token;
        if (c.good) {
            EXPECT_EQ(address, c.address) << c.token;
        }
    }
}

TEST(ProcessLine, KeyLetters) {
    // The first character of the line's first token picks the directive, so "CRAZY" acts as CODE.
    // SUBR and SWI start with S and go by their second character, which is why "U 5" and "W A90C"
    // give the same results as the full words.
    const struct {
        std::string line;
        std::string summary;
        std::string messages;
    } cases[] = {
        {"CODE 100", "C: 0100 U: R=F N=F W=F I=F", ""},
        {"C 100", "C: 0100 U: R=F N=F W=F I=F", ""},
        {"CRAZY 100", "C: 0100 U: R=F N=F W=F I=F", ""},
        {"code 1f", "C: 001F U: R=F N=F W=F I=F", ""},
        {"SUBR 5", "C: U: 0005 R=F N=F W=F I=F", ""},
        {"U 5", "C: U: 0005 R=F N=F W=F I=F", ""},
        {"subr 5", "C: U: 0005 R=F N=F W=F I=F", ""},
        {"RST 12", "C: U: R=D0012 N=F W=F I=F", ""},
        {"RESET 12", "C: U: R=D0012 N=F W=F I=F", ""},
        {"NMI 1F46", "C: U: R=F N=D1F46 W=F I=F", ""},
        {"SWI A90C", "C: U: R=F N=F W=DA90C I=F", ""},
        {"W A90C", "C: U: R=F N=F W=DA90C I=F", ""},
        {"IRQ 4", "C: U: R=F N=F W=F I=D0004", ""},
        {"irq", "C: U: R=F N=F W=F I=-", ""},
        // The "S" rule: a token of two or more characters starting with S
        // is keyed by its second character.
        {"SC 100", "C: 0100 U: R=F N=F W=F I=F", ""},
        {"SR 7", "C: U: R=D0007 N=F W=F I=F", ""},
        {"SX 1", kUntouched, Unrecognised(1)},
        {"S", kUntouched, Unrecognised(1)},
        {"S 1", kUntouched, Unrecognised(1)},
        {"S* RST 1", kUntouched, ""},
        {"S; RST 1", kUntouched, ""},
        {"SL", kUntouched, std::string(kMissing) + "\r\n"},
        {"sl x.bin", kUntouched, std::string(kMissing) + "X.BIN\r\n"},
        {"LIST nothing.here", kUntouched, std::string(kMissing) + "NOTHING.HERE\r\n"},
        // Comments, and lines that begin with a separator.
        {"* RST 1", kUntouched, ""},
        {"; RST 1", kUntouched, ""},
        {"*RST 1", kUntouched, ""},
        {"", kUntouched, ""},
        {" RST 1", kUntouched, ""},
        {"\tRST 1", kUntouched, ""},
        {",RST 1", kUntouched, ""},
        {" \t, ", kUntouched, ""},
        {" LOAD x.bin", kUntouched, ""},
        // Anything else.
        {"X", kUntouched, Unrecognised(1)},
        {"1234", kUntouched, Unrecognised(1)},
        {"ORG 100", kUntouched, Unrecognised(1)},
        {"\nCODE 1", kUntouched, Unrecognised(1)},
        // Tokens after the ones a vector directive uses are ignored.
        {"NMI 1 ZZ 2", "C: U: R=F N=D0001 W=F I=F", ""},
    };
    for (const auto& c : cases) {
        // A new run for each row, as slots and lists would otherwise carry over and a second RST
        // would count as a redefinition.
        DirectiveRun run;
        run.Lines({c.line});
        EXPECT_EQ(run.Summary(), c.summary) << c.line;
        EXPECT_EQ(run.out, c.messages) << c.line;
        // The flag must be set exactly when a message is expected, so an error that is printed but
        // not recorded fails, and so does the reverse.
        EXPECT_EQ(run.ws->sourceErrors, !c.messages.empty()) << c.line;
    }
}

TEST(ProcessLine, LoadAddressToken) {
    // The message tells how far the line got: a bad address is reported alone, without the file
    // message, so the address is checked before the file is looked for. Both outcomes are errors,
    // hence the unconditional flag check below.
    const struct {
        std::string line;
        std::string messages;
    } cases[] = {
        // The loader is reached (and reports the missing file) for an
        // absent or good address only.
        {"LOAD none.bin", std::string(kMissing) + "NONE.BIN\r\n"},
        {"LOAD none.bin A000", std::string(kMissing) + "NONE.BIN\r\n"},
        {"LOAD none.bin A000 ZZ 1", std::string(kMissing) + "NONE.BIN\r\n"},
        {"LOAD none.bin 10000", BadAddress(1)},
        {"LOAD none.bin $A000", BadAddress(1)},
        {"LOAD", std::string(kMissing) + "\r\n"},
    };
    for (const auto& c : cases) {
        DirectiveRun run;
        run.Lines({c.line});
        EXPECT_EQ(run.out, c.messages) << c.line;
        EXPECT_TRUE(run.ws->sourceErrors) << c.line;
    }
}

TEST(DefineVector, OnceOnly) {
    const struct {
        std::vector<std::string> lines;
        std::string summary;
        std::string messages;
    } cases[] = {
        {{"RST"}, "C: U: R=- N=F W=F I=F", ""},
        {{"RST", "RST 100"}, "C: U: R=- N=F W=F I=F", Redefinition(2)},
        {{"RST 1", "RST 2"}, "C: U: R=D0001 N=F W=F I=F", Redefinition(2)},
        {{"RST 1", "RST"}, "C: U: R=D0001 N=F W=F I=F", Redefinition(2)},
        // The redefinition test comes before the operand is looked at.
        {{"RST 1", "RST ZZ"}, "C: U: R=D0001 N=F W=F I=F", Redefinition(2)},
        // A bad operand leaves the slot from the image: a later one counts.
        {{"RST ZZ", "RST 100"}, "C: U: R=D0100 N=F W=F I=F", BadAddress(1)},
        {{"RST 12345", "RST", "RST 1"}, "C: U: R=- N=F W=F I=F", BadAddress(1) + Redefinition(3)},
        {{"NMI 1", "SWI 2", "IRQ 3", "RST 4"}, "C: U: R=D0004 N=D0001 W=D0002 I=D0003", ""},
        {{"NMI 1", "SWI", "NMI 2", "SWI 3"},
         "C: U: R=F N=D0001 W=- I=F",
         Redefinition(3) + Redefinition(4)},
    };
    for (const auto& c : cases) {
        DirectiveRun run;
        run.Lines(c.lines);
        EXPECT_EQ(run.Summary(), c.summary) << c.lines[0];
        EXPECT_EQ(run.out, c.messages) << c.lines[0];
        EXPECT_EQ(run.ws->sourceErrors, !c.messages.empty()) << c.lines[0];
    }
}

TEST(ProcessLine, CodeAndSubrLists) {
    // A bad token is reported and skipped while the tokens after it are still read, so "CODE 1000
    // ZZ 2000" stores two addresses. Entries keep the order of input, and duplicates are kept: 5
    // given three times is stored three times.
    const struct {
        std::vector<std::string> lines;
        std::string summary;
        std::string messages;
    } cases[] = {
        {{"CODE 1000 ZZ 2000"}, "C: 1000 2000 U: R=F N=F W=F I=F", BadAddress(1)},
        // Each token of a trailing remark is a bad address of its own.
        {{"CODE 0100 ; main entry"},
         "C: 0100 U: R=F N=F W=F I=F",
         BadAddress(1) + BadAddress(1) + BadAddress(1)},
        {{"CODE 0,1 2"}, "C: 0000 0001 0002 U: R=F N=F W=F I=F", ""},
        {{"CODE"}, kUntouched, ""},
        {{"CODE 5 5", "CODE 5"}, "C: 0005 0005 0005 U: R=F N=F W=F I=F", ""},
        {{"CODE ZZ", "SUBR 1 -2 3", "CODE 4"},
         "C: 0004 U: 0001 0003 R=F N=F W=F I=F",
         BadAddress(1) + BadAddress(2)},
        {{"SUBR 0344 08AA", "CODE 08E7 09A3 118E", "CODE A204 A3F5"},
         "C: 08E7 09A3 118E A204 A3F5 U: 0344 08AA R=F N=F W=F I=F",
         ""},
    };
    for (const auto& c : cases) {
        DirectiveRun run;
        run.Lines(c.lines);
        EXPECT_EQ(run.Summary(), c.summary) << c.lines[0];
        EXPECT_EQ(run.out, c.messages) << c.lines[0];
        EXPECT_EQ(run.ws->sourceErrors, !c.messages.empty()) << c.lines[0];
    }
}

// Lines of `count` addresses each, from `first` on.
std::vector<std::string> AddressLines(const std::string& word, int first, int count, int perLine) {
    std::vector<std::string> lines;
    for (int at = first; at < first + count; at += perLine) {
        std::string line = word;
        // Stops at whichever limit comes first, so the last line may be shorter: 1998 addresses at
        // 50 a line make 39 full lines and one of 48.
        for (int a = at; a < first + count && a < at + perLine; ++a) {
            line += ' ';
            line += DirectiveRun::Hex(static_cast<std::uint16_t>(a));
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(ProcessLine, FullCodeListDropsTheRestSilently) {
    DirectiveRun run;
    // 999 addresses at 37 a line make exactly 27 lines, holding 0 to 3E6 and leaving one place
    // free. The lines that follow are thus numbers 28 to 30.
    run.Lines(AddressLines("CODE", 0, 999, 37));
    // The 1000th address fills the list; the bad token after it is dropped.
    run.Lines({"CODE 3E7 ZZ 3E8", "CODE ZZ 4000", "SUBR 1 ZZ 2"});
    EXPECT_EQ(run.ws->codeCount, 1000);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(run.ws->codeList[static_cast<std::size_t>(i)], i);
    }
    EXPECT_EQ(run.ws->subrCount, 2);
    EXPECT_EQ(run.ws->subrList[0], 1);
    EXPECT_EQ(run.ws->subrList[1], 2);
    EXPECT_EQ(run.out, BadAddress(30));
}

TEST(ProcessLine, FullSubrListDropsTheRestSilently) {
    DirectiveRun run;
    // Fills 1998 places in 40 lines, from 0100 to 08CD, so the next line is number 41 and two
    // places are left.
    run.Lines(AddressLines("SUBR", 0x100, 1998, 50));
    // The first ZZ is reported while there is still room; 8CE and 8CF then take the last two
    // places, and 8D0 and the second ZZ are dropped without a message. CODE 7 shows that a full
    // SUBR list does not block the other one.
    run.Lines({"SUBR ZZ 8CE 8CF 8D0 ZZ", "SUBR 1", "CODE 7"});
    EXPECT_EQ(run.ws->subrCount, 2000);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(run.ws->subrList[static_cast<std::size_t>(i)], 0x100 + i);
    }
    EXPECT_EQ(run.ws->codeCount, 1);
    EXPECT_EQ(run.ws->codeList[0], 7);
    EXPECT_EQ(run.out, BadAddress(41));
}

}  // namespace
}  // namespace dadaze
