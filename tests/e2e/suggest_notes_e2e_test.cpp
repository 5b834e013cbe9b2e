// dadaze-suggest --notes end to end: for the bundled example and every
// program of tests/fixtures/suggest the notes file is exactly the one
// expected, the command file and the messages are those of a run without
// it, and dadaze-crasm, given the listing of the written command file and
// those notes, writes a source that crasm assembles to the image's bytes. A
// notes file that is one of the run's inputs or standard output's file is
// refused, and nothing is written.
//
// DADAZE_WRITE_EXPECTED=1 writes the fixtures' expected notes files from
// what a run gives instead of comparing them, as for their command files.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "crasm.h"
#include "reassembly.h"
#include "run_binary.h"

namespace dadaze::test {
namespace {

const std::string kExamples = DADAZE_SOURCE_DIR "/examples";
const std::string kFixtures = DADAZE_SOURCE_DIR "/tests/fixtures/suggest";

constexpr const char* kExampleNotes =
    "* Notes for dadaze-crasm, written by dadaze-suggest from rom.cmd:\n"
    "* the strings it found as TEXT, the tables it used as WORDS, and the evidence\n"
    "* of each suggestion as a NOTE at its address. Name the routines and the data\n"
    "* with NAME lines of your own, then: dadaze-crasm LISTING NOTES > SOURCE\n"
    "NOTE FE95 SUBR FE95: entry 1 of 3 records (key+word) at FF06 (+5), LDX #FF06 at FE2C (+4), "
    "JSR 00,X at FE3E\n"
    "NOTE FE95 (+2); follows the BRA at FE93 (+3); decodes as 2 instructions, 1 joins (+1); "
    "total 15, threshold 10\n"
    "NOTE FE99 SUBR FE99: entry 2 of 3 records (key+word) at FF06 (+5), LDX #FF06 at FE2C (+4), "
    "JSR 00,X at FE3E\n"
    "NOTE FE99 (+2); decodes as 6 instructions, 2 to labels, 1 joins, 1 shared data (+9); "
    "total 20, threshold 10\n"
    "NOTE FEA5 SUBR FEA5: entry 3 of 3 records (key+word) at FF06 (+5), LDX #FF06 at FE2C (+4), "
    "JSR 00,X at FE3E\n"
    "NOTE FEA5 (+2); decodes as 31 instructions, 4 to labels, 2 loops and skips (+12); "
    "total 23, threshold 10\n"
    "WORDS FEFA FF05\n"
    "TEXT FF06 FF06\n"
    "WORDS FF07 FF08\n"
    "TEXT FF09 FF09\n"
    "WORDS FF0A FF0B\n"
    "TEXT FF0C FF0C\n"
    "WORDS FF0D FF0E\n"
    "TEXT FF10 FF24\n"
    "TEXT FF25 FF29\n"
    "TEXT FF2A FF4E\n"
    "TEXT FF4F FF54\n"
    "TEXT FF55 FF60\n"
    "TEXT FF61 FF69\n";

std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// Every line of the notes is a comment or a NOTE, TEXT or WORDS line with
// upper-case four-digit addresses, a NOTE's text at most 100 bytes.
void ExpectNotesForm(const std::string& notes) {
    std::istringstream in(notes);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("* ", 0) == 0) {
            continue;
        }
        std::istringstream words(line);
        std::string key;
        std::string first;
        words >> key >> first;
        EXPECT_TRUE(key == "NOTE" || key == "TEXT" || key == "WORDS") << line;
        EXPECT_EQ(first.size(), 4u) << line;
        EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF"), std::string::npos) << line;
        if (key == "NOTE") {
            EXPECT_LE(line.size(), std::string("NOTE FE95 ").size() + 100) << line;
        }
    }
}

// Suggests with --notes in `dir` (ROM.CMD, its image there), checks the
// command file and messages against a run without notes, lists the written
// command file, and checks that the notes steer dadaze-crasm to a source
// that assembles to `loaded`. Gives the notes.
std::string ExpectNotesRoundTrip(const TempDir& dir, const Memory& loaded) {
    const RunResult plain = RunSuggestBinary(dir.path, {"ROM.CMD"});
    const RunResult noted = RunSuggestBinary(dir.path, {"--notes", "ROM.NOTES", "ROM.CMD"});
    EXPECT_EQ(noted.status, 0) << noted.err;
    EXPECT_EQ(noted.out, plain.out);
    EXPECT_EQ(noted.err, plain.err);
    const std::string notes = ReadFile(dir / "ROM.NOTES");
    ExpectNotesForm(notes);
    WriteFile(dir / "ROM2.CMD", noted.out);
    const RunResult listed = RunDadazeBinary(dir.path, {"ROM2.CMD", "ROM2.LST"});
    EXPECT_EQ(listed.status, 0) << listed.out;
    const RunResult source = RunProgram(dir.path, CrasmCommand({"ROM2.LST", "ROM.NOTES"}));
    EXPECT_EQ(source.err, "");
    EXPECT_EQ(source.status, 0);
    ExpectSameMemory(Assemble(dir, source.out), loaded);
    return notes;
}

TEST(SuggestNotes, BundledExampleGivesItsStringsTablesAndEvidence) {
    TempDir dir;
    const std::string image = ReadFile(kExamples + "/monitor.bin");
    WriteFile(dir / "monitor.bin", image);
    WriteFile(dir / "rom.cmd", "LOAD monitor.bin FE00\n");
    const RunResult r = RunSuggestBinary(dir.path, {"--notes", "rom.notes", "rom.cmd"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "rom.notes"), kExampleNotes);
    // --explain and --notes together, either first.
    const RunResult both =
        RunSuggestBinary(dir.path, {"--notes", "other.notes", "--explain", "rom.cmd"});
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.out, r.out);
    EXPECT_EQ(ReadFile(dir / "other.notes"), kExampleNotes);

    TempDir loop;
    WriteFile(loop / "monitor.bin", image);
    WriteFile(loop / "ROM.CMD", "LOAD monitor.bin FE00\n");
    std::string named = kExampleNotes;
    named.replace(named.find("rom.cmd"), 7, "ROM.CMD");
    EXPECT_EQ(ExpectNotesRoundTrip(loop, LoadedMemory(image, 0xFE00)), named);
}

TEST(SuggestNotes, EveryFixtureReassemblesWithItsNotes) {
    const char* const fixtures[] = {"basmon",  "cassmon", "datarom", "dbugmon", "disrom",
                                    "keymon",  "kitmon",  "ledmon",  "menurom", "prtctl",
                                    "termext", "termmon", "tinybas", "ttymon",  "wordsx"};
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string source = ReadFile(kFixtures + "/" + name + ".asm");
        const Assembly truth = AssembleWithCrasm(dir, name, source);
        ASSERT_TRUE(truth.ok);
        WriteFile(dir / "ROM.CMD", "LOAD " + std::string(name) + ".BIN " + Hex4(truth.low) +
                                       "\r\n" + FixtureUserLines(source));
        const std::string notes = ExpectNotesRoundTrip(dir, LoadedMemory(truth.image, truth.low));
        const std::string expected = kFixtures + "/expected/" + name + ".notes";
        if (std::getenv("DADAZE_WRITE_EXPECTED") != nullptr) {
            WriteFile(expected, notes);
        } else {
            EXPECT_EQ(notes, ReadFile(expected));
        }
    }
}

// The notes file may be none of the files that the run reads or writes,
// whatever name, path or link leads there: the run stops with status 4 and
// every file stays as it was.
TEST(SuggestNotes, NotesFileThatIsAnInputIsRefusedAndNothingWritten) {
    struct Case {
        const char* notes;
        const char* message;
        bool toOutput;  // standard output goes to OUT.CMD
    };
    const Case cases[] = {
        {"C.CMD", "the notes file C.CMD is C.CMD, one of the inputs", false},
        {"./sub/../C.CMD", "the notes file ./sub/../C.CMD is C.CMD, one of the inputs", false},
        {"LINK.CMD", "the notes file LINK.CMD is C.CMD, one of the inputs", false},
        {"t.bin", "the notes file t.bin is T.BIN, one of the inputs", false},
        {"HARD.BIN", "the notes file HARD.BIN is T.BIN, one of the inputs", false},
        // Created by the run, empty, and then named by a LOAD line: no
        // shell emptied it, so the message says nothing of one.
        {"NEW.BIN", "the notes file NEW.BIN is NEW.BIN, one of the inputs", false},
        {"OUT.CMD", "standard output and the notes file OUT.CMD are the same file", true},
    };
    const std::string commands =
        "* a routine at F000\r\nLOAD T.BIN F000\r\nLOAD NEW.BIN F100\r\nCODE F000\r\n";
    const std::string image = Bytes({0x01, 0x39});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes);
        if (c.toOutput && TestingWindowsSuggest()) {
            continue;  // standard output opened as a POSIX shell opens it
        }
        TempDir dir;
        WriteFile(dir / "C.CMD", commands);
        WriteFile(dir / "t.bin", image);
        WriteFile(dir / "OUT.CMD", "before\n");
        ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
        ASSERT_EQ(::symlink("C.CMD", (dir / "LINK.CMD").c_str()), 0);
        ASSERT_EQ(::link((dir / "t.bin").c_str(), (dir / "HARD.BIN").c_str()), 0);
        RunOptions options;
        if (c.toOutput) {
            options.standardOutput = dir / "OUT.CMD";
        }
        const RunResult r = RunSuggestBinary(dir.path, {"--notes", c.notes, "C.CMD"}, options);
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(r.err, std::string("dadaze-suggest: ") + c.message + ": nothing is written\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ReadFile(dir / "C.CMD"), commands);
        EXPECT_EQ(ReadFile(dir / "t.bin"), image);
        EXPECT_EQ(ReadFile(dir / "OUT.CMD"), c.toOutput ? "" : "before\n");
    }
}

TEST(SuggestNotes, NotesFileReplacedWholeOrNotWritten) {
    TempDir dir;
    WriteFile(dir / "C.CMD", "LOAD T.BIN F000\r\nCODE F000\r\n");
    WriteFile(dir / "T.BIN", Bytes({0x01, 0x39}));
    // An older and longer notes file is replaced, not written over in part.
    WriteFile(dir / "N.NOTES", std::string(1000, 'x'));
    const RunResult r = RunSuggestBinary(dir.path, {"--notes", "N.NOTES", "C.CMD"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "N.NOTES"),
              "* Notes for dadaze-crasm, written by dadaze-suggest from C.CMD:\n"
              "* the strings it found as TEXT, the tables it used as WORDS, and the evidence\n"
              "* of each suggestion as a NOTE at its address. Name the routines and the data\n"
              "* with NAME lines of your own, then: dadaze-crasm LISTING NOTES > SOURCE\n");
    // --notes without a name is a wrong call.
    const RunResult bare = RunSuggestBinary(dir.path, {"C.CMD", "--notes"});
    EXPECT_EQ(bare.status, 1);
    const RunResult none = RunSuggestBinary(dir.path, {"--notes"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err.substr(0, none.err.find('\n') + 1),
              "dadaze-suggest: --notes needs the name of the notes file to write\n");
}

// A command file's name is written in the header as a comment line of its
// own: a control character in it cannot start a line of notes.
TEST(SuggestNotes, HeaderHoldsNoControlCharacterOfTheName) {
    DADAZE_POSIX_SUGGEST_ONLY("a line end in a file name");
    TempDir dir;
    WriteFile(dir / "C\nNOTE 0 x.CMD", "LOAD T.BIN F000\r\nCODE F000\r\n");
    WriteFile(dir / "T.BIN", Bytes({0x01, 0x39}));
    const RunResult r = RunSuggestBinary(dir.path, {"--notes", "N.NOTES", "C\nNOTE 0 x.CMD"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string notes = ReadFile(dir / "N.NOTES");
    EXPECT_EQ(notes.substr(0, notes.find('\n') + 1),
              "* Notes for dadaze-crasm, written by dadaze-suggest from C?NOTE 0 x.CMD:\n");
}

TEST(SuggestNotes, NotesFileThatCannotBeWrittenStopsTheRun) {
    DADAZE_POSIX_SUGGEST_ONLY("the system's error numbers of a POSIX system");
    TempDir dir;
    WriteFile(dir / "C.CMD", "LOAD T.BIN F000\r\nCODE F000\r\n");
    WriteFile(dir / "T.BIN", Bytes({0x01, 0x39}));
    // A notes file that cannot be created stops the run before anything is
    // written, with the system's error number.
    const RunResult missing = RunSuggestBinary(dir.path, {"--notes", "NO/N.NOTES", "C.CMD"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(
        missing.err,
        "dadaze-suggest: Run-time error 2 : creating NO/N.NOTES (No such file or directory)\n");
    EXPECT_EQ(missing.out, "");
    EXPECT_FALSE(FileExists(dir / "NO"));
    const RunResult full = RunSuggestBinary(dir.path, {"--notes", "/dev/full", "C.CMD"});
    EXPECT_EQ(full.status, 101);
    EXPECT_NE(full.err.find("writing /dev/full"), std::string::npos) << full.err;
}

}  // namespace
}  // namespace dadaze::test
