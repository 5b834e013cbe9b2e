// dadaze-suggest's messages end to end, byte for byte on both streams with
// the exit status: its switches and usage, the command file read as dadaze
// reads it (and what its copy cannot keep), the other programs' ways of
// writing numbers, entry points and calls into memory that no image loads,
// and the closing count.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crasm.h"
#include "run_binary.h"
#include "sanitized.h"
#include "support/version.h"

namespace dadaze::test {
namespace {

// Runs the dadaze-suggest program in temporary directories and compares standard output, standard
// error and exit status with literal text. Table-driven tests hand Diagnosis rows to RunDiagnoses,
// which writes a two-byte image and a command file for each row; the other tests build their own
// images, from byte lists or with crasm, because their expected counts and addresses depend on
// exact code. Standard output carries the copy of the command file with any suggestions, and
// standard error ends a completed run with a closing count, so the constants for usage and closing
// lines recur throughout. Rewording a message in the program therefore means changing the same
// text here.
constexpr const char* kUsage =
    "Usage: dadaze-suggest [--explain] [--notes Notes_File] [--] Command_File\n"
    "Reads a dadaze command file, loads and traces it as dadaze does, and writes it to\n"
    "standard output again with CODE and SUBR lines for the entry points that the trace\n"
    "cannot see, each after a comment with its evidence. Messages go to standard error.\n"
    "  --explain    also every address weighed, with its evidence, on standard error\n"
    "  --notes Notes_File\n"
    "               also a notes file for dadaze-crasm: the strings and tables found,\n"
    "               and the evidence of each suggestion\n"
    "  -h, --help   this text\n"
    "  --version    the version\n";

// The closing line of a run on C.CMD with the image T.BIN (NOP, RTS at F000)
// traced from F000 and nothing suggested.
constexpr const char* kTracedImage =
    "dadaze-suggest: C.CMD: no suggestions: 2 of 2 loaded bytes traced as code\n";
constexpr const char* kNothingLoaded =
    "dadaze-suggest: C.CMD: no suggestions: 0 of 0 loaded bytes traced as code\n";

// One row for RunDiagnoses: a command file and all that a run on it must give. A plain aggregate,
// so the tables fill it by position and the order of the fields matters.
struct Diagnosis {
    // Shown by SCOPED_TRACE when a check fails. It is a bare pointer, so it must point to text
    // that outlives the row; the rows here use string literals.
    const char* name;
    std::string commands;  // C.CMD; the image T.BIN holds NOP, RTS at F000
    // The copy of the commands, with each line ended by CR LF whatever ended it in the input.
    std::string out;
    // Messages in the order they are written: dadaze's own errors such as " Error : ..." first,
    // then the lines about the command file, then the closing count.
    std::string err;
    // 0 when the run has at most remarks to make, 2 when dadaze itself reports an error in the
    // commands, such as a bad address or a missing image.
    int status;
};

// Runs each row in a directory of its own, so that no file of one case can reach the next. The
// checks are EXPECT, so a row that fails does not hide the rows after it.
void RunDiagnoses(const std::vector<Diagnosis>& cases) {
    for (const Diagnosis& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Written for each row, even one whose commands never load it; a row that needs a missing
        // image names another file.
        WriteFile(dir / "T.BIN", Bytes({0x01, 0x39}));
        WriteFile(dir / "C.CMD", c.commands);
        const RunResult r = RunSuggestBinary(dir.path, {"C.CMD"});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

// What dadaze-suggest says of a name that dadaze would take for a switch on
// the system under test: one that begins with "-" on POSIX, "/" on Windows.
std::string SwitchNameLine(const std::string& name) {
    // The platform is that of the program under test, asked at run time, since it decides which
    // first character counts as a switch.
    const bool windows = TestingWindowsSuggest();
    // An empty result lets callers put this line in front of their expected text without a
    // condition. For example, "/tmp/x/C.CMD" gives nothing on POSIX but a full line on Windows.
    // The test for an empty name must come first, before name[0] is compared.
    if (name.empty() || name[0] != (windows ? '/' : '-')) {
        return "";
    }
    // The advice keeps the file but changes the first character: on Windows the leading "/"
    // becomes "\", and on POSIX "./" goes in front, so "-C.CMD" is given as "./-C.CMD".
    return "dadaze-suggest: " + name + ": dadaze reads a first argument that begins with \"" +
           name[0] + "\" as a switch; give it the command file as " +
           (windows ? "\\" + name.substr(1) : "./" + name) + ".\n";
}

// Help and version text that was asked for goes to standard output with status 0; a wrong call
// puts the usage on standard error with status 1 and leaves standard output empty. An unknown
// option gets a line naming it before the usage, while a lone "-", an empty name or a surplus
// argument gets the usage alone.
TEST(SuggestMessages, SwitchesUsageAndNames) {
    TempDir dir;
    WriteFile(dir / "T.BIN", Bytes({0x01, 0x39}));
    // Already in the form of the copy, with CR LF ends and nothing to suggest, so the rows that
    // succeed can expect this same string back.
    const std::string commands = "LOAD T.BIN F000\r\nCODE F000\r\n";
    WriteFile(dir / "C.CMD", commands);
    // The same commands under a name that begins with "-", which is reachable only after "--":
    // without it the program reports an unknown option.
    WriteFile(dir / "-C.CMD", commands);
    const struct {
        std::vector<std::string> arguments;
        std::string out;
        std::string err;
        int status;
    } cases[] = {
        {{"--help"}, kUsage, "", 0},
        {{"-h"}, kUsage, "", 0},
        {{"--version"}, "dadaze-suggest " + std::string(kVersion) + "\n", "", 0},
        {{}, "", kUsage, 1},
        {{"C.CMD", "OUT"}, "", kUsage, 1},
        {{"--help", "C.CMD"}, "", kUsage, 1},
        {{""}, "", kUsage, 1},
        {{"--"}, "", kUsage, 1},
        {{"-", "C.CMD"}, "", kUsage, 1},
        {{"-C.CMD"}, "", "dadaze-suggest: unknown option -C.CMD\n" + std::string(kUsage), 1},
        {{"--verbose"}, "", "dadaze-suggest: unknown option --verbose\n" + std::string(kUsage), 1},
        {{"--explain"}, "", kUsage, 1},
        {{"--explain", "--help"}, kUsage, "", 0},
        {{"--explain", "C.CMD", "OUT"}, "", kUsage, 1},
        // An absolute name is a name to dadaze too (on Windows one that
        // begins with "/" is a switch to dadaze).
        {{dir / "C.CMD"},
         commands,
         SwitchNameLine(dir / "C.CMD") + "dadaze-suggest: " + (dir / "C.CMD") +
             ": no suggestions: 2 of 2 loaded bytes traced as code\n",
         0},
        // After "--" a name may begin with "-", which dadaze takes for a
        // switch on POSIX systems.
        {{"--", "-C.CMD"},
         commands,
         SwitchNameLine("-C.CMD") +
             "dadaze-suggest: -C.CMD: no suggestions: 2 of 2 loaded bytes traced as code\n",
         0},
        {{"--", "C.CMD"}, commands, kTracedImage, 0},
    };
    // The rows can share one directory because the files in it are written once, before the loop,
    // and each run gets only the arguments of its row.
    for (const auto& c : cases) {
        // front() on an empty vector is undefined, and one row passes no arguments, hence the
        // test. Only the first argument is shown, so rows that begin alike, such as those with
        // "--explain", have the same label.
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
        const RunResult r = RunSuggestBinary(dir.path, c.arguments);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

// A command file that cannot be opened: the system's words, on one line, and
// status 3.
TEST(SuggestMessages, CommandFileThatCannotBeOpened) {
    TempDir dir;
    const RunResult missing = RunSuggestBinary(dir.path, {"NONE.CMD"});
    // The directory itself stands in for a file that exists but cannot be read as one, a different
    // failure from a missing name.
    const RunResult folder = RunSuggestBinary(dir.path, {"."});
    for (const RunResult& r : {missing, folder}) {
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 3);
    }
    // The system's wording on Windows is not compared. The checks ask for the fixed start, then
    // for at least one character besides the final LF, then that the first LF is also the last
    // character, which proves a single line, and that no CR is left in it.
    if (TestingWindowsSuggest()) {
        for (const auto& [r, start] : {std::pair{missing, "dadaze-suggest: cannot open NONE.CMD: "},
                                       std::pair{folder, "dadaze-suggest: cannot open .: "}}) {
            EXPECT_EQ(r.err.rfind(start, 0), 0U) << r.err;
            EXPECT_GT(r.err.size(), std::string(start).size() + 1) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
            EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
        }
        // The exact texts below are those of POSIX systems, so the Windows run must leave before
        // them.
        return;
    }
    // These are the standard POSIX descriptions of ENOENT and EISDIR.
    EXPECT_EQ(missing.err, "dadaze-suggest: cannot open NONE.CMD: No such file or directory\n");
    EXPECT_EQ(folder.err, "dadaze-suggest: cannot open .: Is a directory\n");
}

// Lines end at CR, CR LF or LF, as dadaze reads them; the copy is written
// with CR LF. What the copy cannot keep is said in one line each.
TEST(SuggestMessages, LinesAsDadazeReadsThemAndTextTheCopyLoses) {
    // Exactly at the limit, 2 + 126 characters, so this line must pass without a message, and one
    // character more must bring one.
    const std::string longComment = "* " + std::string(126, 'x');  // 128 characters
    std::vector<Diagnosis> cases;
    // The same two commands with each kind of line end must give one and the same copy. The line
    // end doubles as the row's name, which is allowed because it is a literal.
    for (const char* ends : {"\r\n", "\n", "\r"}) {
        cases.push_back({ends, std::string("LOAD T.BIN F000") + ends + "CODE F000" + ends,
                         "LOAD T.BIN F000\r\nCODE F000\r\n", kTracedImage, 0});
    }
    // The rows sit on both sides of each limit. "LOAD T.BIN F000 " has 16 characters, so with 120
    // blanks after it CODE F001 starts at column 137 and is lost; the copy keeps 16 + 112 = 128
    // characters. One long line is reported under its own number, as "C.CMD:1:", but several share
    // one message that lists them. A Ctrl-Z is reported only when text follows it; a bare line end
    // after it is no loss.
    const std::vector<Diagnosis> others = {
        {"mixed, the last line without an end", "LOAD T.BIN F000\nCODE F001\r\nCODE F000",
         "LOAD T.BIN F000\r\nCODE F001\r\nCODE F000\r\n", kTracedImage, 0},
        {"LF CR is two line ends", "LOAD T.BIN F000\n\rCODE F000\n",
         "LOAD T.BIN F000\r\n\r\nCODE F000\r\n", kTracedImage, 0},
        {"lines of 128 characters and longer, ended by LF",
         longComment + "\n" + longComment + "yy\nLOAD T.BIN F000\n" + longComment +
             "z\rCODE F000\n",
         longComment + "\r\n" + longComment + "\r\nLOAD T.BIN F000\r\n" + longComment +
             "\r\nCODE F000\r\n",
         "dadaze-suggest: C.CMD: lines 2 and 4 are longer than 128 characters; dadaze reads the "
         "first 128 of each, and the copy written keeps no more.\n" +
             std::string(kTracedImage),
         0},
        {"a line cut, the rest of it up to its LF skipped",
         "LOAD T.BIN F000 " + std::string(120, ' ') + "CODE F001\nCODE F000\r\n",
         "LOAD T.BIN F000 " + std::string(112, ' ') + "\r\nCODE F000\r\n",
         "C.CMD:1: the line is longer than 128 characters; dadaze reads its first 128, and the "
         "copy written keeps no more.\n" +
             std::string(kTracedImage),
         0},
        {"text after a Ctrl-Z on a line of its own",
         "LOAD T.BIN F000\r\nCODE F000\r\n\x1A* notes\r\n", "LOAD T.BIN F000\r\nCODE F000\r\n",
         "C.CMD:3: dadaze ends the file at the Ctrl-Z here, so the text after it is not in the "
         "copy written.\n" +
             std::string(kTracedImage),
         0},
        {"text after a Ctrl-Z inside a line", "LOAD T.BIN F000\nCODE F000\x1A F001\n",
         "LOAD T.BIN F000\r\nCODE F000\r\n",
         "C.CMD:2: dadaze ends the file at the Ctrl-Z here, so the text after it is not in the "
         "copy written.\n" +
             std::string(kTracedImage),
         0},
        {"a Ctrl-Z that ends the file loses nothing", "LOAD T.BIN F000\r\nCODE F000\r\n\x1A\r\n",
         "LOAD T.BIN F000\r\nCODE F000\r\n", kTracedImage, 0},
    };
    // Appended to the rows from the loop, so that a single call runs them all.
    cases.insert(cases.end(), others.begin(), others.end());
    RunDiagnoses(cases);
}

// $F000, 0xF000, F000H, &HF000, ranges and a byte-order mark: the line, and
// the form that dadaze reads.
TEST(SuggestMessages, OtherProgramsNumbersAndAByteOrderMark) {
    // Both strings stop after "write ", so that each row adds the word as it was typed and the
    // form to write instead, such as "$F000 as F000.".
    const std::string hexAlone =
        "dadaze reads an address as 1 to 4 hex digits alone, so it reports a bad address here: "
        "write ";
    const std::string noRanges =
        "dadaze reads no address ranges, so it reports a bad address here: write ";
    RunDiagnoses({
        {"a LOAD address with $", "LOAD T.BIN $F000\r\nCODE F000\r\n",
         "LOAD T.BIN $F000\r\nCODE F000\r\n",
         " Error : Bad address specification at line 1\n"
         "C.CMD:1: " +
             hexAlone +
             "$F000 as F000.\n"
             "dadaze-suggest: C.CMD: the entry point F000 lies in memory that no image loads, so "
             "nothing is traced from it\n" +
             kNothingLoaded,
         2},
        {"0x, H, &H and ranges in vector, CODE and SUBR lines",
         "LOAD T.BIN F000\r\nRST 0xF000\r\nCODE F000H &hF001 0F001H ENTRY\r\nSUBR "
         "F000-$F001\r\nCODE F000\r\n",
         "LOAD T.BIN F000\r\nRST 0xF000\r\nCODE F000H &hF001 0F001H ENTRY\r\nSUBR "
         "F000-$F001\r\nCODE F000\r\n",
         " Error : Bad address specification at line 2\n"
         " Error : Bad address specification at line 3\n"
         " Error : Bad address specification at line 3\n"
         " Error : Bad address specification at line 3\n"
         " Error : Bad address specification at line 3\n"
         " Error : Bad address specification at line 4\n"
         "C.CMD:2: " +
             hexAlone + "0xF000 as F000.\nC.CMD:3: " + hexAlone +
             "F000H as F000, &hF001 as F001 and 0F001H as F001.\n"
             "C.CMD:3: \"ENTRY\" is not a hex address, and dadaze reports each as a bad address: "
             "a comment stands on a line of its own that begins with * or ;.\n"
             "C.CMD:4: " +
             noRanges +
             "F000-$F001 as F000, where the code starts; the trace follows it from there.\n" +
             kTracedImage,
         2},
        {"a range in a vector line", "LOAD T.BIN F000\r\nRST F000-F001\r\nCODE F000\r\n",
         "LOAD T.BIN F000\r\nRST F000-F001\r\nCODE F000\r\n",
         " Error : Bad address specification at line 2\n"
         "C.CMD:2: " +
             noRanges + "F000-F001 as F000.\n" + kTracedImage,
         2},
        {"a LOAD range", "LOAD T.BIN F000-F001\r\nCODE F000\r\n",
         "LOAD T.BIN F000-F001\r\nCODE F000\r\n",
         " Error : Bad address specification at line 1\n"
         "C.CMD:1: " +
             noRanges +
             "F000-F001 as F000, where the image starts; the file's size gives its end.\n"
             "dadaze-suggest: C.CMD: the entry point F000 lies in memory that no image loads, so "
             "nothing is traced from it\n" +
             kNothingLoaded,
         2},
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBFLOAD T.BIN F000\nCODE F000\n",
         "\xEF\xBB\xBFLOAD T.BIN F000\r\nCODE F000\r\n",
         " Error : Unrecognised directive on line 1\n"
         "C.CMD:1: the file begins with a UTF-8 byte-order mark (EF BB BF), which dadaze reads "
         "as part of the first word, so it reports an unrecognised directive here; save the "
         "file as plain ASCII, without the mark.\n"
         "dadaze-suggest: C.CMD: the entry point F000 lies in memory that no image loads, so "
         "nothing is traced from it\n" +
             std::string(kNothingLoaded),
         2},
    });
}

// Entry points in memory that no image loads, a missing image, and nothing
// traced: one message each, no trace warnings for unloaded memory.
TEST(SuggestMessages, EntryPointsInMemoryThatNoImageLoads) {
    // Builds more entry points than the message will list. With RST F000 there are 20: eight are
    // named and "12 more" stands for the rest.
    std::string manyEntries = "LOAD ROM.BIN F000\r\nRST F000\r\n";
    // Each address ends in 3 and takes its third digit from i % 16: i = 1 gives F013, i = 15 gives
    // F0F3, i = 16 goes on with F103 and i = 19 ends at F133. The addresses are all different and
    // rising, so the first eight in the message are known.
    for (int i = 1; i <= 19; ++i) {
        manyEntries +=
            "CODE F" + std::string(i < 16 ? "0" : "1") + "0123456789ABCDEF"[i % 16] + "3\r\n";
    }
    // A word after CODE or SUBR counts as an address whenever it is made of hex digits: ADD is
    // read as 0ADD and reported as unloaded memory, while MAIN is a bad address. The later rows
    // separate three reasons for an empty trace: no entry point, an entry point outside the image,
    // and no image. Each has its own message, and all three end with status 0, since dadaze finds
    // no error in the commands.
    RunDiagnoses({
        {"a missing image under a vector and 19 CODE lines", manyEntries, manyEntries,
         " Error - File missing or empty : ROM.BIN\n"
         "dadaze-suggest: C.CMD: 20 entry points lie in memory that no image loads, so nothing "
         "is traced from them: F000 F013 F023 F033 F043 F053 F063 F073 and 12 more\n" +
             std::string(kNothingLoaded),
         2},
        {"a comment after CODE, and words that land in unloaded memory",
         "LOAD T.BIN F000\r\nCODE F000 ; main entry\r\nSUBR F001 BEEF ADD\r\n",
         "LOAD T.BIN F000\r\nCODE F000 ; main entry\r\nSUBR F001 BEEF ADD\r\n",
         " Error : Bad address specification at line 2\n"
         " Error : Bad address specification at line 2\n"
         " Error : Bad address specification at line 2\n"
         "C.CMD:2: \";\", \"MAIN\" and \"ENTRY\" are not hex addresses, and dadaze reports each "
         "as a bad address: a comment stands on a line of its own that begins with * or ;.\n"
         "dadaze-suggest: C.CMD: 2 entry points lie in memory that no image loads, so nothing "
         "is traced from them: 0ADD BEEF\n" +
             std::string(kTracedImage),
         2},
        {"nothing traced, no vectors to offer", "* just the image\r\nLOAD T.BIN F000\r\n",
         "* just the image\r\nLOAD T.BIN F000\r\n",
         "dadaze-suggest: C.CMD: nothing is traced: no vector is defined or loaded at FFF8-FFFF, "
         "and no CODE or SUBR line names loaded code; add RST, NMI, SWI and IRQ lines, or CODE "
         "lines, for the entry points.\n"
         "dadaze-suggest: C.CMD: no suggestions: 0 of 2 loaded bytes traced as code\n",
         0},
        {"a vector that is defined is no missing vector", "LOAD T.BIN F002\r\nRST F000\r\n",
         "LOAD T.BIN F002\r\nRST F000\r\n",
         "dadaze-suggest: C.CMD: the entry point F000 lies in memory that no image loads, so "
         "nothing is traced from it\n"
         "dadaze-suggest: C.CMD: no suggestions: 0 of 2 loaded bytes traced as code\n",
         0},
        {"no LOAD line", "* nothing yet\r\n", "* nothing yet\r\n",
         "dadaze-suggest: C.CMD: no image is loaded, so nothing is traced; add a LOAD line for "
         "each ROM.\n" +
             std::string(kNothingLoaded),
         0},
    });
}

// 64 KB of zeros (no instruction at all) with an entry point given: the
// entry is there, so there is no "nothing is traced" to say, only dadaze's
// own warning where it warns.
TEST(SuggestMessages, AnEntryPointInZerosIsNoMissingVector) {
    // The rows differ only in how the entry point is given. CODE 1000 brings the bad opcode
    // warning and RST 1000 does not, yet both end with status 0 and the same count.
    const struct {
        const char* commands;
        const char* err;
    } cases[] = {
        {"LOAD Z.BIN 0000\r\nRST 1000\r\n",
         "dadaze-suggest: C.CMD: no suggestions: 0 of 65,536 loaded bytes traced as code\n"},
        {"LOAD Z.BIN 0000\r\nCODE 1000\r\n",
         " Warning : Bad opcode at/near address 1000\n"
         "dadaze-suggest: C.CMD: no suggestions: 0 of 65,536 loaded bytes traced as code\n"},
    };
    TempDir dir;
    // The length is given explicitly because a literal of NUL characters would end at the first
    // one. 65,536 bytes from 0000 fill the whole address space, so the words at FFF8-FFFF are
    // loaded too, as zeros.
    WriteFile(dir / "Z.BIN", std::string(65536, '\0'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands);
        // Overwrites the last row's command file; the large image is written once and stays in
        // place.
        WriteFile(dir / "C.CMD", c.commands);
        const RunResult r = RunSuggestBinary(dir.path, {"C.CMD"});
        // The commands already end in CR LF, so an unchanged copy equals them byte for byte.
        EXPECT_EQ(r.out, c.commands);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 0);
    }
}

// Calls and jumps into a ROM that is not loaded: one line, not dadaze's bad
// opcode warnings, which stay dadaze's own; a bad opcode in loaded memory
// is still passed on.
TEST(SuggestMessages, CallsIntoMemoryThatNoImageLoads) {
    TempDir dir;
    // The code runs from F000 to F012: four 3-byte instructions, two of 2 bytes and a JMP of 3
    // make the 19 bytes counted below. DATA follows at F013 and its first byte, $02, is no 6800
    // opcode, so the call to it gives the one warning about loaded memory. The words at FFF8 all
    // name START, so the command file needs no entry point.
    const Assembly rom = AssembleWithCrasm(dir, "T",
                                           "        cpu 6800\n"
                                           "        output scode\n"
                                           "        * = $F000\n"
                                           "        code\n"
                                           "START   lds #$7F\n"
                                           "LOOP    jsr $DEF2\n"
                                           "        jsr $DEEE\n"
                                           "        jsr DATA\n"
                                           "        ldaa $40\n"
                                           "        bne LOOP\n"
                                           "        jmp $DEEE\n"
                                           "DATA    db $02, $03\n"
                                           "        * = $FFF8\n"
                                           "        dw START, START, START, START\n");
    // ASSERT rather than EXPECT: without the image the runs below would only add misleading
    // failures.
    ASSERT_TRUE(rom.ok);
    WriteFile(dir / "C.CMD", "LOAD T.BIN F000\r\n");
    const RunResult r = RunSuggestBinary(dir.path, {"C.CMD"});
    EXPECT_EQ(r.out, "LOAD T.BIN F000\r\n");
    // DEEE is the target of both a JSR and the JMP but is listed once, and the addresses are
    // sorted, not in the order of the calls.
    EXPECT_EQ(r.err,
              " Warning : Bad opcode at/near address F013\n"
              "dadaze-suggest: C.CMD: calls into memory that no image loads: DEEE DEF2 (load the "
              "ROM that holds them with another LOAD line)\n"
              "dadaze-suggest: C.CMD: no suggestions: 19 of 4,096 loaded bytes traced as code\n");
    EXPECT_EQ(r.status, 0);
    // The same command file goes through dadaze itself to show the contrast: it warns at each call
    // as the trace meets it, so DEEE appears twice. With a listing file named, its standard output
    // holds just these warnings, here with CR LF ends.
    const RunResult dadaze = RunDadazeBinary(dir.path, {"C.CMD", "C.LST"});
    EXPECT_EQ(dadaze.out,
              " Warning : Bad opcode at/near address DEF2\r\n"
              " Warning : Bad opcode at/near address DEEE\r\n"
              " Warning : Bad opcode at/near address F013\r\n"
              " Warning : Bad opcode at/near address DEEE\r\n");
}

// The closing line for one suggestion: the code bytes that the listing of
// the written file shows, and those of the input's.
TEST(SuggestMessages, ClosingCountOfOneSuggestion) {
    TempDir dir;
    // Nothing calls ECHO, so the trace from the vectors stops short of it. START takes F000-F007
    // and GETC F008-F00B, 12 bytes in all; ECHO takes F00C-F015, 10 bytes more, which gives the 22
    // in the closing line. The vector words are data and are not counted.
    const Assembly rom = AssembleWithCrasm(dir, "T",
                                           "        cpu 6800\n"
                                           "        output scode\n"
                                           "        * = $F000\n"
                                           "        code\n"
                                           "START   lds #$7F\n"
                                           "LOOP    jsr GETC\n"
                                           "        bra LOOP\n"
                                           "GETC    ldaa $8000\n"
                                           "        rts\n"
                                           "ECHO    jsr GETC\n"
                                           "        staa $8001\n"
                                           "        jsr GETC\n"
                                           "        rts\n"
                                           "        * = $FFF8\n"
                                           "        dw START, START, START, START\n");
    ASSERT_TRUE(rom.ok);
    WriteFile(dir / "C.CMD", "LOAD T.BIN F000\r\n");
    const RunResult r = RunSuggestBinary(dir.path, {"C.CMD"});
    // The score is 3 for the place after an RTS and 7 for the decoding, in which the two calls to
    // GETC are the "2 to labels". The total of 10 equals the threshold, so reaching it is enough:
    // any change to the weights or to ECHO can tip this test.
    EXPECT_EQ(r.out,
              "LOAD T.BIN F000\r\n"
              "* F00C: follows the RTS at F00B (+3); decodes as 4 instructions, 2 to labels (+7); "
              "total 10, threshold 10\r\n"
              "SUBR F00C\r\n");
    EXPECT_EQ(r.err,
              "dadaze-suggest: C.CMD: 1 suggestion: 22 of 4,096 loaded bytes traced as code, up "
              "from 12\n");
    EXPECT_EQ(r.status, 0);
}

// A 16-byte image whose last eight bytes hold one vector into it (RST) and
// three into RAM: the one line, with the LOAD line's number.
TEST(SuggestMessages, OneVectorAtTheImageEnd) {
    TempDir dir;
    // The first five bytes are LDS #$007F and a BRA to itself, the code that the count of 5 of 16
    // refers to; three NOPs fill up to E008. The words from there, high byte first, are 0300,
    // 0200, 0100 and E000, in the 6800's order IRQ, SWI, NMI, RST, which puts the RST word at
    // E00E.
    WriteFile(dir / "T.BIN", Bytes({0x8E, 0x00, 0x7F, 0x20, 0xFE, 0x01, 0x01, 0x01, 0x03, 0x00,
                                    0x02, 0x00, 0x01, 0x00, 0xE0, 0x00}));
    // The comment puts the LOAD line second, so that the "C.CMD:2:" below shows that the LOAD
    // line's number is reported and not simply the first line.
    const std::string input = "* a kit ROM\r\nLOAD T.BIN E000\r\n";
    WriteFile(dir / "C.CMD", input);
    const RunResult r = RunSuggestBinary(dir.path, {"C.CMD"});
    // Only RST becomes a directive. The other three vectors point at 0100, 0200 and 0300, where no
    // image is loaded, so they appear in the message alone.
    EXPECT_EQ(r.out, input +
                         "* RST E000: the word at E00E, where the last eight bytes of the image at "
                         "E000-E00F look like the four vectors; it points at\r\n"
                         "*   plausible code\r\n"
                         "RST E000\r\n");
    EXPECT_EQ(r.err,
              "dadaze-suggest: C.CMD: nothing is traced: no vector is defined or loaded at "
              "FFF8-FFFF, and no CODE or SUBR line names loaded code; add RST, NMI, SWI and IRQ "
              "lines, or CODE lines, for the entry points.\n"
              "C.CMD:2: the last eight bytes of the image at E000-E00F look like the four vectors "
              "(RST E000, NMI 0100, SWI 0200 and IRQ 0300), as on boards that mirror them at "
              "FFF8; the line RST E000 is added to the command file written.\n"
              "dadaze-suggest: C.CMD: 1 suggestion: 5 of 16 loaded bytes traced as code, up from "
              "0\n");
    EXPECT_EQ(r.status, 0);
}

// F000 LDS #$7F, JSR F008, BRA F003; F008 LDA A $8000, RTS; F00C JSR F008,
// STA A $8001, JSR F008, RTS: a subroutine after an RTS, suggested from CODE F000.
const std::string kRoutineAfterRts =
    Bytes({0x8E, 0x00, 0x7F, 0xBD, 0xF0, 0x08, 0x20, 0xFB, 0xB6, 0x80, 0x00,
           0x39, 0xBD, 0xF0, 0x08, 0xB7, 0x80, 0x01, 0xBD, 0xF0, 0x08, 0x39});

// A suggestion for which dadaze's list has no room is left out, and said so.
TEST(SuggestMessages, SuggestionsLeftOutOfAFullList) {
    TempDir dir;
    WriteFile(dir / "T.BIN", kRoutineAfterRts);
    std::string input = "LOAD T.BIN F000\r\nCODE F000\r\n";
    // 200 lines of ten addresses fill the list to exactly 2000. All are F008, which shows that
    // repeated addresses take up room as well. The trace already reaches F008 through the JSR at
    // F003, so these lines add no code and F00C is still the one suggestion.
    for (int line = 0; line < 200; ++line) {
        input += "SUBR F008 F008 F008 F008 F008 F008 F008 F008 F008 F008\r\n";
    }
    WriteFile(dir / "C.CMD", input);
    const RunResult r = RunSuggestBinary(dir.path, {"C.CMD"});
    // With its only suggestion dropped, the copy has neither the SUBR line nor its evidence
    // comment, and the closing line counts no suggestions. The count stays at 12 of 22, the bytes
    // F000-F00B.
    EXPECT_EQ(r.out, input);
    EXPECT_EQ(r.err,
              "dadaze-suggest: C.CMD: dadaze takes at most 2000 SUBR addresses, so 1 more SUBR "
              "suggestion is left out.\n"
              "dadaze-suggest: C.CMD: no suggestions: 12 of 22 loaded bytes traced as code\n");
    EXPECT_EQ(r.status, 0);
}

// A run that stops: its one message on standard error after what was said
// before it, "dadaze-suggest: " first and an LF last, and its status: 101
// when standard output is on a full medium, 203 when memory runs out
// anywhere along the run.
TEST(SuggestMessages, StoppedRuns) {
    DADAZE_POSIX_SUGGEST_ONLY("/dev/full and a preloaded library");
    TempDir dir;
    WriteFile(dir / "T.BIN", kRoutineAfterRts);
    WriteFile(dir / "C.CMD", "LOAD T.BIN F000\r\nCODE F000\r\n");
    // The reference for all the stopped runs below: they are compared with its output, so it must
    // itself be right before they mean anything.
    const RunResult clean = RunSuggestBinary(dir.path, {"C.CMD"});
    ASSERT_EQ(clean.status, 0);
    const std::string closing =
        "dadaze-suggest: C.CMD: 1 suggestion: 22 of 22 loaded bytes traced as code, up from 12\n";
    ASSERT_EQ(clean.err, closing);

    // Each write to /dev/full fails with "No space left on device", so the failure needs no disk
    // that is really full.
    RunOptions full;
    full.standardOutput = "/dev/full";
    const RunResult noSpace = RunSuggestBinary(dir.path, {"C.CMD"}, full);
    // The closing count comes before the error, so the failed write is noticed only after the
    // messages have gone out. The standard output of this run is not compared, as it went to the
    // device.
    EXPECT_EQ(noSpace.err, closing +
                               "dadaze-suggest: Run-time error 101 : writing standard output (No "
                               "space left on device)\n");
    EXPECT_EQ(noSpace.status, 101);

#ifdef DADAZE_SANITIZED
    // Skips only what follows; the checks on the full device above have already run in this build.
    GTEST_SKIP() << "the sanitizer's allocator takes the place of the one the shim starves";
#else
    const std::string message = "dadaze-suggest: Run-time error 203 : out of memory\n";
    int stops = 0;
    // Tries 0, 1, 2, 4, 8 and so on allocations before the failure, which puts stops in early and
    // late stages of the run without trying every number. Zero needs its own step, as doubling it
    // would never move on. The loop has no condition: it ends when a run is no longer stopped.
    for (long allowed = 0;; allowed = allowed == 0 ? 1 : 2 * allowed) {
        SCOPED_TRACE("allocations allowed: " + std::to_string(allowed));
        RunOptions starved;
        // The preloaded library takes its limit from the environment, so the program under test
        // runs unchanged.
        starved.environment = {"LD_PRELOAD=" DADAZE_SHIM_DIR "/libfail_new.so",
                               "DADAZE_FAIL_NEW_AFTER=" + std::to_string(allowed)};
        const RunResult r = RunSuggestBinary(dir.path, {"C.CMD"}, starved);
        // The first run that gets through must equal the clean one in full. Any other status, such
        // as that of a crash, also lands here and fails the comparisons instead of being taken for
        // a stop.
        if (r.status != 203) {
            EXPECT_EQ(r.out, clean.out);
            EXPECT_EQ(r.err, clean.err);
            EXPECT_EQ(r.status, clean.status);
            break;
        }
        ++stops;
        // Guards the subtraction on the next line: the sizes are unsigned, so a shorter text would
        // wrap round to a huge length.
        ASSERT_GE(r.err.size(), message.size());
        const std::string before = r.err.substr(0, r.err.size() - message.size());
        EXPECT_EQ(r.err.substr(before.size()), message);
        // What came before the error must be a beginning of the clean run's messages, possibly
        // empty: a stop may cut them short but must not change or reorder them.
        EXPECT_EQ(clean.err.substr(0, before.size()), before);
        // A stopped run must leave no part of a command file on standard output, where it could be
        // taken for a complete one.
        EXPECT_EQ(r.out, "");
        // Ends the test at 16,777,216 allowed allocations if runs are still being stopped, since
        // the loop would otherwise go on doubling.
        ASSERT_LT(allowed, 1L << 24) << "the run never ends";
    }
    // Shows that the limit really took effect. At least nine stops are needed, which means 0, 1,
    // 2, 4, 8, 16, 32, 64 and 128 allowed allocations were all too few; if the library were not
    // loaded, the first run would succeed and stops would stay 0.
    EXPECT_GT(stops, 8);
#endif
}

}  // namespace
}  // namespace dadaze::test
