// What dadaze-suggest and dadaze-crasm read, end to end: standard output
// that leads to one of their inputs is refused with nothing written and
// every file as it was, and an input longer than they read is refused before
// it fills the memory or keeps the run going.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_binary.h"
#include "sanitized.h"

namespace dadaze::test {
namespace {

// NOP, RTS at F000.
const std::string kImage = Bytes({0x01, 0x39});
constexpr const char* kCommands = "LOAD T.BIN F000\r\nCODE F000\r\n";

struct OntoInput {
    const char* name;
    const char* output;  // the file that standard output is opened on
    OutputOpening opening;
    std::string err;
};

// Every file of the directory, by name, for a before-and-after comparison.
std::vector<std::string> Contents(const TempDir& dir, const std::vector<std::string>& names) {
    std::vector<std::string> contents;
    for (const std::string& name : names) {
        contents.push_back(ReadFile(dir / name));
    }
    return contents;
}

TEST(CompanionInputs, SuggestRefusesStandardOutputOntoAnInput) {
    DADAZE_POSIX_SUGGEST_ONLY("standard output opened as a POSIX shell opens it");
    const std::string lead = "dadaze-suggest: standard output is ";
    const std::string tail = ", one of the inputs: nothing is written\n";
    const std::vector<OntoInput> cases = {
        {"the image, 1<>", "T.BIN", OutputOpening::ReadWrite, lead + "T.BIN" + tail},
        {"the command file, >>", "C.CMD", OutputOpening::Append, lead + "C.CMD" + tail},
        {"the command file, 1<>", "C.CMD", OutputOpening::ReadWrite, lead + "C.CMD" + tail},
    };
    for (const OntoInput& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "T.BIN", kImage);
        WriteFile(dir / "C.CMD", kCommands);
        RunOptions options;
        options.standardOutput = dir / c.output;
        options.outputOpening = c.opening;
        const RunResult r = RunSuggestBinary(dir.path, {"C.CMD"}, options);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(ReadFile(dir / "T.BIN"), kImage);
        EXPECT_EQ(ReadFile(dir / "C.CMD"), kCommands);
    }
}

// The shell has emptied the command file before the run: the message says
// so, where the empty file alone would only be "nothing traced".
TEST(CompanionInputs, SuggestSaysThatTheShellEmptiedTheCommandFile) {
    DADAZE_POSIX_SUGGEST_ONLY("standard output opened as a POSIX shell opens it");
    TempDir dir;
    WriteFile(dir / "C.CMD", kCommands);
    RunOptions options;
    options.standardOutput = dir / "C.CMD";
    const RunResult r = RunSuggestBinary(dir.path, {"C.CMD"}, options);
    EXPECT_EQ(r.err,
              "dadaze-suggest: standard output is C.CMD, one of the inputs, which is empty now (a "
              "shell's > empties the file before the program starts): nothing is written\n");
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(ReadFile(dir / "C.CMD"), "");
}

// A file of its own, opened either way, gets the command file; appended to
// what it held before.
TEST(CompanionInputs, SuggestWritesToAFileThatIsNoInput) {
    DADAZE_POSIX_SUGGEST_ONLY("standard output opened as a POSIX shell opens it");
    TempDir dir;
    WriteFile(dir / "T.BIN", kImage);
    WriteFile(dir / "C.CMD", kCommands);
    WriteFile(dir / "OUT.CMD", "* before\r\n");
    RunOptions options;
    options.standardOutput = dir / "OUT.CMD";
    options.outputOpening = OutputOpening::Append;
    const RunResult r = RunSuggestBinary(dir.path, {"C.CMD"}, options);
    EXPECT_EQ(r.err, "dadaze-suggest: C.CMD: no suggestions: 2 of 2 loaded bytes traced as code\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadFile(dir / "OUT.CMD"), std::string("* before\r\n") + kCommands);
}

// The command file is read up to 1 MB and 65,536 lines: a device that never
// ends, or a file of countless empty lines, ends the run at once with
// status 3 and no output.
TEST(CompanionInputs, SuggestReadsACommandFileOfBoundedLength) {
    TempDir dir;
    WriteFile(dir / "LINES.CMD", std::string(65536, '\n'));
    WriteFile(dir / "MORE.CMD", std::string(65537, '\n'));
    WriteFile(dir / "FULL.CMD", std::string(std::size_t{1} << 20, ' '));
    WriteFile(dir / "OVER.CMD", std::string((std::size_t{1} << 20) + 1, ' '));
    WriteFile(dir / "BLANK.CMD", std::string(std::size_t{2} << 20, '\n'));

    const RunResult lines = RunSuggestBinary(dir.path, {"LINES.CMD"});
    EXPECT_EQ(lines.status, 0);
    std::string copy;
    for (int i = 0; i < 65536; ++i) {
        copy += "\r\n";
    }
    EXPECT_EQ(lines.out, copy);
    const RunResult full = RunSuggestBinary(dir.path, {"FULL.CMD"});
    EXPECT_EQ(full.status, 0);

    const std::string tooLong =
        ": longer than 1 MB (1,048,576 bytes), more than dadaze-suggest reads of a command file: "
        "nothing is written\n";
    std::vector<std::pair<std::string, std::string>> refused = {
        {"MORE.CMD",
         "dadaze-suggest: MORE.CMD: more than 65,536 lines, more than dadaze-suggest reads of a "
         "command file: nothing is written\n"},
        {"OVER.CMD", "dadaze-suggest: OVER.CMD" + tooLong},
        {"BLANK.CMD", "dadaze-suggest: BLANK.CMD" + tooLong},
    };
    if (!TestingWindowsSuggest()) {
        refused.push_back({"/dev/zero", "dadaze-suggest: /dev/zero" + tooLong});
        refused.push_back({"/dev/urandom", "dadaze-suggest: /dev/urandom" + tooLong});
    }
    for (const auto& [name, err] : refused) {
        SCOPED_TRACE(name);
        const RunResult r = RunSuggestBinary(dir.path, {name});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, err);
        EXPECT_EQ(r.status, 3);
    }
}

const std::string kListing = "F000   L_F000   NOP  \r\nF001            RTS  \r\n";

TEST(CompanionInputs, CrasmRefusesStandardOutputOntoAnInput) {
    if (TestingWindowsCrasm()) {
        GTEST_SKIP() << "standard output opened as a POSIX shell opens it";
    }
    const std::string lead = "dadaze-crasm: standard output is ";
    const std::string tail = ", one of the inputs: nothing is written\n";
    const std::string emptied =
        ", one of the inputs, which is empty now (a shell's > empties the file before the "
        "program starts): nothing is written\n";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* input;  // standard input, when it is a file
        const char* output;
        OutputOpening opening;
        std::string err;
    } cases[] = {
        {"the listing, 1<>",
         {"X.LST"},
         "",
         "X.LST",
         OutputOpening::ReadWrite,
         lead + "X.LST" + tail},
        {"the listing, >>", {"X.LST"}, "", "X.LST", OutputOpening::Append, lead + "X.LST" + tail},
        {"the listing, >",
         {"X.LST"},
         "",
         "X.LST",
         OutputOpening::Replace,
         lead + "X.LST" + emptied},
        {"the notes, 1<>",
         {"X.LST", "X.NOTES"},
         "",
         "X.NOTES",
         OutputOpening::ReadWrite,
         lead + "X.NOTES" + tail},
        {"the listing on standard input, 1<>",
         {"-"},
         "X.LST",
         "X.LST",
         OutputOpening::ReadWrite,
         lead + "the file of standard input" + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "X.LST", kListing);
        WriteFile(dir / "X.NOTES", "NAME F000 START\n");
        const std::vector<std::string> before = Contents(dir, {"X.LST", "X.NOTES"});
        RunOptions options;
        options.standardOutput = dir / c.output;
        options.outputOpening = c.opening;
        if (*c.input != '\0') {
            options.standardInput = dir / c.input;
        }
        const RunResult r = RunProgram(dir.path, CrasmCommand(c.arguments), options);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 2);
        std::vector<std::string> after = Contents(dir, {"X.LST", "X.NOTES"});
        if (c.opening == OutputOpening::Replace) {
            after[0] = kListing;  // the shell's doing, before the run
        }
        EXPECT_EQ(after, before);
    }
}

// Standard input is "(standard input)" in every message, as the manual says.
TEST(CompanionInputs, CrasmNamesStandardInputSo) {
    if (TestingWindowsCrasm()) {
        GTEST_SKIP() << "a folder as standard input";
    }
    TempDir dir;
    WriteFile(dir / "X.LST", kListing);
    WriteFile(dir / "BAD.LST", "not a listing\n");
    RunOptions folder;
    folder.standardInput = dir.path;
    const RunResult unread = RunProgram(dir.path, CrasmCommand({"-"}), folder);
    EXPECT_EQ(unread.err, "dadaze-crasm: cannot read (standard input): Is a directory\n");
    EXPECT_EQ(unread.status, 2);
    RunOptions bad;
    bad.standardInput = dir / "BAD.LST";
    const RunResult refused = RunProgram(dir.path, CrasmCommand({"-"}), bad);
    EXPECT_EQ(refused.err, "dadaze-crasm: (standard input):1: not a line of a dadaze listing\n");
    EXPECT_EQ(refused.status, 1);
    const RunResult notes = RunProgram(dir.path, CrasmCommand({"X.LST", "-"}), bad);
    EXPECT_EQ(notes.err.rfind("dadaze-crasm: (standard input):1: ", 0), 0U) << notes.err;
    EXPECT_EQ(notes.status, 1);
}

// Empty lines cost the listing's reader nothing of their own: two runs of
// 16 MB of them around two instructions fit in 256 MB of address space (at
// some 300 bytes a line they took 10 GB).
TEST(CompanionInputs, CrasmKeepsNothingForEmptyLines) {
    if (TestingWindowsCrasm()) {
        GTEST_SKIP() << "a limit on the address space";
    }
#ifdef DADAZE_SANITIZED
    GTEST_SKIP() << "the sanitizer's shadow memory takes more address space than the limit";
#else
    // The listing and its source with `empty` for each run of empty lines.
    const auto listing = [](const std::string& empty) {
        return empty + "F000   L_F000   NOP  \n" + empty + "F001            RTS  \n\n";
    };
    const auto source = [](const std::string& empty) {
        return "; crasm source of a dadaze listing, written by dadaze-crasm\n"
               "        CPU 6800\n"
               "        OUTPUT SCODE\n\n" +
               empty + "        * = $F000\nL_F000  NOP\n" + empty + "        RTS\n\n";
    };
    TempDir dir;
    WriteFile(dir / "FEW.LST", listing("\n\n"));
    const std::string many(std::size_t{16} << 20, '\n');
    WriteFile(dir / "MANY.LST", listing(many));
    const RunResult few = RunProgram(dir.path, CrasmCommand({"FEW.LST"}));
    EXPECT_EQ(few.out, source("\n\n"));
    RunOptions limited;
    limited.memoryLimit = long{256} << 20;
    const RunResult r = RunProgram(dir.path, CrasmCommand({"MANY.LST"}), limited);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == source(many)) << "the source differs from the one expected";
#endif
}

}  // namespace
}  // namespace dadaze::test
