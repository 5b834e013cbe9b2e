// dadaze-crasm as a command: the exact source that it writes for small
// listings, the one message and status 1 for listings that it cannot carry
// over, and its usage and read and write failures. That crasm assembles the
// source to the listed bytes is the round trip's test.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "run_binary.h"
#include "support/version.h"
#include "worked_example.h"

namespace dadaze::test {
namespace {

constexpr const char* kHeader =
    "; crasm source of a dadaze listing, written by dadaze-crasm\n"
    "        CPU 6800\n"
    "        OUTPUT SCODE\n";

constexpr const char* kForwardPart =
    "; Unknown where the operands +FWD-FWD meet it, so that crasm keeps their\n"
    "; addresses below 0100 in the extended form, as in the listing.\n"
    "FWD     = 0\n";

constexpr const char* kUsage =
    "Usage: dadaze-crasm [--] LISTING [NOTES] > SOURCE\n"
    "Rewrites a dadaze listing that has the address column as source for the\n"
    "crasm assembler, which assembles it to the listed bytes. A LISTING of -\n"
    "is read from standard input. A NOTES file names addresses, adds comments\n"
    "and shows data as text or words, in lines of NAME addr name [comment],\n"
    "NOTE addr [text], TEXT first last and WORDS first last.\n"
    "  -h, --help   this text\n"
    "  --version    the version\n";

// Runs dadaze-crasm on `listing`, written to the file ROM.LST.
RunResult RewriteOf(const std::string& listing) {
    TempDir dir;
    WriteFile(dir / "ROM.LST", listing);
    return RunProgram(dir.path, CrasmCommand({"ROM.LST"}));
}

void ExpectSource(const std::string& listing, const std::string& source) {
    const RunResult r = RewriteOf(listing);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, source);
}

const std::string kWorkedExampleSource =
    std::string(kHeader) +
    "\n"
    "        * = $1000\n"
    "RSTLOC  LDS   #$01FF\n"
    "        LDX   #$1020\n"
    "        LDAA  $0040\n"
    "        STAA  $00,X\n"
    "        LDAB  #$08\n"
    "L_100C  JSR   S_1014            ; jumped to from 1010\n"
    "        DECB\n"
    "        BNE   L_100C\n"
    "L_1012  BRA   L_1012            ; jumped to from 1012\n"
    "S_1014  LDAA  D_101C            ; called from 100C\n"
    "        RTS\n"
    "\n"
    "        DB    $00,  $01,  $02,  $03\n"
    "D_101C  DB    $41,  $42,  $43,  $44,  $45,  $46,  $47,  $48 ; data at 1014\n"
    "        DB    $49,  $4A\n"
    "\n";

TEST(CrasmEndToEnd, WorkedExampleBecomesCrasmSyntax) {
    ExpectSource(kWorkedExampleWithAddresses, kWorkedExampleSource);
}

// Line ends of LF alone, lines without their trailing blanks and a last
// line without a line end say the same; so does the listing on standard input.
TEST(CrasmEndToEnd, ListingWithLineEndsChangedSaysTheSame) {
    std::string stripped;
    for (const char c : std::string(kWorkedExampleWithAddresses)) {
        if (c != '\r') {
            stripped += c;
        }
    }
    for (std::size_t at; (at = stripped.find(" \n")) != std::string::npos;) {
        stripped.erase(at, 1);
    }
    // The empty line at the end, and the line end before it.
    stripped.resize(stripped.size() - 2);
    ExpectSource(stripped, kWorkedExampleSource.substr(0, kWorkedExampleSource.size() - 1));

    TempDir dir;
    WriteFile(dir / "IN.LST", kWorkedExampleWithAddresses);
    RunOptions fromInput;
    fromInput.standardInput = dir / "IN.LST";
    const RunResult r = RunProgram(dir.path, CrasmCommand({"-"}), fromInput);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kWorkedExampleSource);
}

// Two images, 0000-000B and FFF0-FFFF, listed by dadaze: a direct load of a
// label further on (D_0008), an extended load below 0100, branches across
// FFFF both ways, a JSR to a routine below 0100 and a label inside an
// instruction's own operand (D_FFF6).
TEST(CrasmEndToEnd, ZeroPageAndTopPageListing) {
    const std::string listing =
        "0000   L_0000   LDA A   D_0008   \r\n"
        "0002            LDA A   D_0009   \r\n"
        "0005            BRA     RSTLOC   \r\n"
        "\r\n"
        "0007            FCB     $55\r\n"
        "0008   D_0008   FCB     $41\r\n"
        "0009   D_0009   FCB     $42,  $00\r\n"
        "\r\n"
        "000B   S_000B   RTS  \r\n"
        "FFF0   RSTLOC   BPL     L_0000   \r\n"
        "FFF2            JSR     S_000B   \r\n"
        "FFF5            LDA A   D_FFF6   \r\n"
        "FFF8            JMP     RSTLOC   \r\n"
        "\r\n"
        "FFFB            FCB     $01,  $02,  $03,  $FF,  $F0\r\n"
        "\r\n";
    ExpectSource(listing,
                 std::string(kHeader) +
                     "\n"
                     "; Labels inside the bytes of other lines.\n"
                     "D_FFF6  = $FFF6                 ; data at FFF5\n"
                     "\n"
                     "; Labels below 0100 that direct operands name before their own lines. crasm\n"
                     "; takes a label that it does not know yet for an extended address.\n"
                     "D_0008  = $0008\n"
                     "\n"
                     "        * = $0000\n"
                     "L_0000  LDAA  D_0008            ; jumped to from FFF0\n"
                     "        LDAA  D_0009+FWD-FWD\n"
                     "        BRA   RSTLOC-$10000\n"
                     "\n"
                     "        DB    $55\n"
                     "D_0008  = $0008                 ; data at 0000\n"
                     "        DB    $41\n"
                     "D_0009  DB    $42,  $00         ; data at 0002\n"
                     "\n"
                     "S_000B  RTS                     ; called from FFF2\n"
                     "        * = $FFF0\n"
                     "RSTLOC  BPL   L_0000+$10000     ; jumped to from 0005 FFF8\n"
                     "        JSR   S_000B+FWD-FWD\n"
                     "        LDAA  D_FFF6\n"
                     "        JMP   RSTLOC\n"
                     "\n"
                     "        DB    $01,  $02,  $03,  $FF,  $F0\n"
                     "\n" +
                     kForwardPart);
}

// dadaze's console messages, in the listing when it went to standard
// output, become comments where they stand.
TEST(CrasmEndToEnd, ConsoleMessagesBecomeComments) {
    ExpectSource(
        " Error : Bad address specification at line 3\r\n"
        " Error - Data overlap, loading file : ROM.BIN\r\n"
        " Warning : Bad opcode at/near address 1001\r\n"
        "1000   RSTLOC   NOP  \r\n"
        "NB. Source error(s) detected.\r\n",
        std::string(kHeader) +
            "\n"
            "; Error : Bad address specification at line 3\n"
            "; Error - Data overlap, loading file : ROM.BIN\n"
            "; Warning : Bad opcode at/near address 1001\n"
            "        * = $1000\n"
            "RSTLOC  NOP\n"
            "; NB. Source error(s) detected.\n");
}

// A LOAD name may hold a control character, which crasm would take out of
// a comment with a warning: it is shown as \xhh. A message longer than a
// line of crasm's goes on as many comment lines as it needs.
TEST(CrasmEndToEnd, MessagesWithControlCharactersOrTooLongForALine) {
    const std::string digits(250, '7');
    ExpectSource(std::string(" Error - File missing or empty : A\x01\x7F\tB\r\n") +
                     "File Read Error code " + digits + "\r\n" + "1000   RSTLOC   NOP  \r\n",
                 std::string(kHeader) +
                     "\n"
                     "; Error - File missing or empty : A\\x01\\x7F\tB\n"
                     "; File Read Error code " +
                     digits.substr(0, 200 - 23) + "\n; " + digits.substr(200 - 23) +
                     "\n"
                     "        * = $1000\n"
                     "RSTLOC  NOP\n");
}

// A listing of a run whose image read failed and was retried, then
// ignored: the read error and the prompt with its answer stand before the
// lines, as dadaze wrote them to standard output.
TEST(CrasmEndToEnd, ReadErrorPromptBecomesComments) {
    ExpectSource(
        "File Read Error code 5\r\n"
        "Abort, Retry or Ignore ? R\r\n"
        "File Read Error code 5\r\n"
        "Abort, Retry or Ignore ? I\r\n"
        "1000   RSTLOC   BRA     RSTLOC   \r\n",
        std::string(kHeader) +
            "\n"
            "; File Read Error code 5\n"
            "; Abort, Retry or Ignore ? R\n"
            "; File Read Error code 5\n"
            "; Abort, Retry or Ignore ? I\n"
            "        * = $1000\n"
            "RSTLOC  BRA   RSTLOC            ; jumped to from 1000\n");
}

// Only the address of the next line shows whether an address below 0100 was
// extended: with the next line three bytes on, the extended form is kept;
// two bytes on, or before a gap or at the end, the direct form is taken.
TEST(CrasmEndToEnd, ExtendedBelow0100KeptWhereTheNextLineShowsIt) {
    const struct {
        const char* listing;
        const char* lines;
        bool forward;
    } cases[] = {
        {"1000   RSTLOC   LDA A   $0040   \r\n1003            RTS  \r\n",
         "        * = $1000\nRSTLOC  LDAA  $0040+FWD-FWD\n        RTS\n", true},
        {"1000   RSTLOC   LDA A   $0040   \r\n1002            RTS  \r\n",
         "        * = $1000\nRSTLOC  LDAA  $0040\n        RTS\n", false},
        {"1000   RSTLOC   LDA A   $0040   \r\n1004            RTS  \r\n",
         "        * = $1000\nRSTLOC  LDAA  $0040\n        * = $1004\n        RTS\n", false},
        {"1000   RSTLOC   LDA A   $0040   \r\n", "        * = $1000\nRSTLOC  LDAA  $0040\n", false},
        // JSR has no direct form on the MC6800, but crasm knows one.
        {"1000   RSTLOC   JSR     $0040   \r\n", "        * = $1000\nRSTLOC  JSR   $0040+FWD-FWD\n",
         true},
        // CLR has none at all; crasm keeps it extended unasked.
        {"1000   RSTLOC   CLR     $0040   \r\n", "        * = $1000\nRSTLOC  CLR   $0040\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listing);
        ExpectSource(c.listing, std::string(kHeader) + "\n" + c.lines +
                                    (c.forward ? std::string("\n") + kForwardPart : ""));
    }
}

TEST(CrasmEndToEnd, ListingsThatCannotBeCarriedOverGetOneMessage) {
    const struct {
        std::string listing;
        const char* message;
    } cases[] = {
        {"", "ROM.LST: holds no instruction or FCB line"},
        {"\r\n Warning : Bad opcode at/near address 1000\r\n\r\n",
         "ROM.LST: holds no instruction or FCB line"},
        {"Hello, world\r\n", "ROM.LST:1: not a line of a dadaze listing"},
        {kWorkedExamplePlain,
         "ROM.LST:1: no address column, so the listing cannot show where its bytes go; list "
         "again to a name that does not end in .ASM"},
        {"1000   RSTLOC   NOP  \r\n1001            FOO  \r\n",
         "ROM.LST:2: not a line of a dadaze listing"},
        {"1000            NOP     #$12\r\n", "ROM.LST:1: not a line of a dadaze listing"},
        {"1000            LDX     #$12\r\n", "ROM.LST:1: not a line of a dadaze listing"},
        {"1000            JMP     #$1234\r\n", "ROM.LST:1: not a line of a dadaze listing"},
        {"1000            LDA A   $0040,X\r\n", "ROM.LST:1: not a line of a dadaze listing"},
        {"1000            LDA A   #$G3\r\n", "ROM.LST:1: not a line of a dadaze listing"},
        {"1000            LDA A   L_12345   \r\n", "ROM.LST:1: not a line of a dadaze listing"},
        {"100a            NOP  \r\n", "ROM.LST:1: not a line of a dadaze listing"},
        {"1000\t         NOP  \r\n", "ROM.LST:1: not a line of a dadaze listing"},
        {"1000             NOP  \r\n", "ROM.LST:1: not a line of a dadaze listing"},
        {"1000   LABEL1   NOP  \r\n", "ROM.LST:1: not a line of a dadaze listing"},
        {"1000            FCB     $01,  $02,  $03,  $04,  $05,  $06,  $07,  $08,  $09\r\n",
         "ROM.LST:1: not a line of a dadaze listing"},
        {"1000            FCB     $01, $02\r\n", "ROM.LST:1: not a line of a dadaze listing"},
        {"1000            FCB     \r\n", "ROM.LST:1: not a line of a dadaze listing"},
        {"1000   L_1002   NOP  \r\n",
         "ROM.LST:1: the label L_1002 stands on the line of another address"},
        {"1000   RSTLOC   NOP  \r\n1001   RSTLOC   NOP  \r\n",
         "ROM.LST:2: the label RSTLOC stands on two lines"},
        {"1000            LDX     #$1234\r\n1002            NOP  \r\n",
         "ROM.LST:2: the address lies below the end of the line before"},
        {"1000            NOP  \r\n0FFF            NOP  \r\n",
         "ROM.LST:2: the address lies below the end of the line before"},
        {"FFFE            LDX     #$1234\r\n", "ROM.LST:1: the line's bytes run past FFFF"},
        {"FFFC            FCB     $01,  $02,  $03,  $04,  $05\r\n",
         "ROM.LST:1: the line's bytes run past FFFF"},
        {"1000            BRA     $2000   \r\n",
         "ROM.LST:1: the branch target is out of a branch's reach"},
        {"1000            JMP     NMILOC   \r\n",
         "ROM.LST:1: NMILOC lies inside the bytes of another line, so the listing does not "
         "show its address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listing);
        const RunResult r = RewriteOf(c.listing);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("dadaze-crasm: ") + c.message + "\n");
    }
}

TEST(CrasmEndToEnd, CommandLine) {
    const struct {
        std::vector<std::string> arguments;
        std::string out;
        std::string err;
        int status;
    } cases[] = {
        {{}, "", kUsage, 2},
        {{"A.LST", "A.NOTES", "B.LST"}, "", kUsage, 2},
        {{"A.LST", ""}, "", kUsage, 2},
        {{"A.LST", "-x"}, "", std::string("dadaze-crasm: unknown option -x\n") + kUsage, 2},
        {{"-", "-"},
         "",
         std::string("dadaze-crasm: the listing and the notes cannot both come from standard "
                     "input\n") +
             kUsage,
         2},
        {{""}, "", kUsage, 2},
        {{"-x"}, "", std::string("dadaze-crasm: unknown option -x\n") + kUsage, 2},
        {{"--help"}, kUsage, "", 0},
        {{"-h"}, kUsage, "", 0},
        {{"--version"}, "dadaze-crasm " + std::string(kVersion) + "\n", "", 0},
        {{"--version", "A.LST"}, "", kUsage, 2},
        {{"--", ""}, "", kUsage, 2},
        {{"--"}, "", kUsage, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments[0]);
        TempDir dir;
        const RunResult r = RunProgram(dir.path, CrasmCommand(c.arguments));
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
    // After "--" a name may begin with "-".
    TempDir dir;
    WriteFile(dir / "-ROM.LST", kWorkedExampleWithAddresses);
    WriteFile(dir / "ROM.LST", kWorkedExampleWithAddresses);
    const RunResult dashed = RunProgram(dir.path, CrasmCommand({"--", "-ROM.LST"}));
    EXPECT_EQ(dashed.status, 0);
    EXPECT_EQ(dashed.err, "");
    EXPECT_EQ(dashed.out, RunProgram(dir.path, CrasmCommand({"ROM.LST"})).out);
}

TEST(CrasmEndToEnd, ReadAndWriteFailures) {
    TempDir dir;
    WriteFile(dir / "ROM.LST", kWorkedExampleWithAddresses);
    const RunResult missing = RunProgram(dir.path, CrasmCommand({"NONE.LST"}));
    const RunResult directory = RunProgram(dir.path, CrasmCommand({"."}));
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(directory.status, 2);
    if (TestingWindowsCrasm()) {
        // The system's own words, whatever they are, on one line.
        for (const auto& [r, start] : {std::pair{missing, "dadaze-crasm: cannot read NONE.LST: "},
                                       std::pair{directory, "dadaze-crasm: cannot read .: "}}) {
            EXPECT_EQ(r.err.rfind(start, 0), 0U) << r.err;
            EXPECT_GT(r.err.size(), std::string(start).size() + 1) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
            EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
        }
        return;
    }
    EXPECT_EQ(missing.err, "dadaze-crasm: cannot read NONE.LST: No such file or directory\n");
    EXPECT_EQ(directory.err, "dadaze-crasm: cannot read .: Is a directory\n");

    RunOptions full;
    full.standardOutput = "/dev/full";
    const RunResult noSpace = RunProgram(dir.path, CrasmCommand({"ROM.LST"}), full);
    EXPECT_EQ(noSpace.err, "dadaze-crasm: cannot write the source: No space left on device\n");
    EXPECT_EQ(noSpace.status, 2);
}

// A listing is read up to 64 MiB, far more than dadaze writes for all of
// memory; one byte more, or an endless file, is refused before it fills the
// memory.
TEST(CrasmEndToEnd, LongestListing) {
    constexpr std::size_t kLongest = std::size_t{64} << 20;
    TempDir dir;
    // One line with the blanks at its end, which the reader takes off, up to
    // the limit exactly.
    std::string line = "1000   RSTLOC   NOP  ";
    line.resize(kLongest, ' ');
    WriteFile(dir / "FULL.LST", line);
    line += ' ';
    WriteFile(dir / "OVER.LST", line);
    line.clear();
    line.shrink_to_fit();
    const RunResult full = RunProgram(dir.path, CrasmCommand({"FULL.LST"}));
    EXPECT_EQ(full.err, "");
    EXPECT_EQ(full.out, std::string(kHeader) + "\n        * = $1000\nRSTLOC  NOP\n");
    EXPECT_EQ(full.status, 0);
    const RunResult over = RunProgram(dir.path, CrasmCommand({"OVER.LST"}));
    EXPECT_EQ(over.err, "dadaze-crasm: OVER.LST: longer than any dadaze listing\n");
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.out, "");
    if (!TestingWindowsCrasm()) {
        const RunResult endless = RunProgram(dir.path, CrasmCommand({"/dev/zero"}));
        EXPECT_EQ(endless.err, "dadaze-crasm: /dev/zero: longer than any dadaze listing\n");
        EXPECT_EQ(endless.status, 1);
    }
}

}  // namespace
}  // namespace dadaze::test
