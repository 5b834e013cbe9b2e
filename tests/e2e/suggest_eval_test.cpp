// dadaze-suggest scored on monitor-like programs of its own kind (in
// tests/fixtures/suggest: terminal, keypad and debug monitors, a small
// BASIC, message, table and menu ROMs, a cassette monitor, a printer
// controller, a seven-segment trainer's monitor, a terminal extension of a
// resident monitor and an interpreter's core in RAM), assembled with crasm, from a command file
// with the LOAD line and the lines that the ROM's user would add: each must give exactly the
// expected suggestions, every one a true instruction start by crasm's listing, with exactly the
// evidence and messages of tests/fixtures/suggest/expected, and the listing of the suggested
// command file must cover at least 90 % of the true code bytes. A second run on the written command
// file must add nothing. The suggestions are compared as sets, each with its comment: their order
// is tested in suggest_e2e_test.
//
// After a change that is meant to change what dadaze-suggest writes,
// DADAZE_WRITE_EXPECTED=1 makes a run write the expected files from what it
// sees instead of comparing them; review their difference before keeping it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "crasm.h"
#include "run_binary.h"

namespace dadaze::test {
namespace {

const std::string kFixtures = DADAZE_SOURCE_DIR "/tests/fixtures/suggest";

std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A block as text that does not depend on the order of the suggestions:
// its comment lines joined to the lines they continue, the members of a
// table's or a routine's block sorted, and its directives one address each,
// sorted. A block's head is "* F946:" or "* RST E000:" for one line alone,
// "* 6 entries ..." for several; in the latter, "*   F800: ..." begins a
// member and "*     " goes on with the line before.
std::string Normalized(const std::vector<std::string>& lines) {
    const std::string head = lines.front();
    const std::size_t count = head.find_first_not_of("0123456789", 2);
    const bool members = count > 2 && count != std::string::npos && head[count] == ' ';
    std::vector<std::string> comments = {head};
    std::vector<std::string> directives;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] != '*') {
            std::istringstream words(line);
            std::string directive;
            std::string address;
            words >> directive;
            while (words >> address) {
                directives.push_back(directive + " " + address);
            }
        } else if (members && line.rfind("*     ", 0) != 0) {
            comments.push_back(line.substr(4));
        } else {
            comments.back() += " " + line.substr(line.find_first_not_of("* "));
        }
    }
    std::sort(comments.begin() + 1, comments.end());
    std::sort(directives.begin(), directives.end());
    std::string text;
    for (const std::vector<std::string>* part : {&comments, &directives}) {
        for (const std::string& line : *part) {
            text += line + "\n";
        }
    }
    return text;
}

// The blocks that a written command file adds to the input's lines, each
// normalized, sorted: each block begins with a comment line "* " and a word.
std::vector<std::string> Blocks(const std::string& written, const std::string& input) {
    EXPECT_EQ(written.rfind(input, 0), 0U) << "the input's lines do not come first";
    std::vector<std::vector<std::string>> blocks;
    std::istringstream in(written.substr(std::min(input.size(), written.size())));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const bool starts = line.size() > 2 && line[0] == '*' && line[1] == ' ' && line[2] != ' ';
        if (starts || blocks.empty()) {
            blocks.emplace_back();
        }
        blocks.back().push_back(line);
    }
    std::vector<std::string> normalized;
    for (const std::vector<std::string>& block : blocks) {
        normalized.push_back(Normalized(block));
    }
    return Sorted(normalized);
}

// Compares a run's standard output and error with the fixture's expected
// files, or writes them when DADAZE_WRITE_EXPECTED is set.
void ExpectWritten(const std::string& name, const std::string& input, const RunResult& run) {
    const std::string expected = kFixtures + "/expected/" + name;
    if (std::getenv("DADAZE_WRITE_EXPECTED") != nullptr) {
        WriteFile(expected + ".cmd", run.out);
        WriteFile(expected + ".err", run.err);
        return;
    }
    EXPECT_EQ(Blocks(run.out, input), Blocks(ReadFile(expected + ".cmd"), input));
    EXPECT_EQ(run.err, ReadFile(expected + ".err"));
}

std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// The directives that follow the input's lines, one per address in the
// order written: "SUBR FE95", ...
std::vector<std::string> AddedDirectives(const std::string& written, const std::string& input) {
    std::vector<std::string> added;
    std::istringstream in(written.substr(written.rfind(input, 0) == 0 ? input.size() : 0));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '*') {
            continue;
        }
        std::istringstream words(line);
        std::string directive;
        std::string address;
        words >> directive;
        while (words >> address) {
            added.push_back(directive + " " + address);
        }
    }
    return added;
}

struct Score {
    int covered = 0;
    int total = 0;
};

Score Coverage(const Assembly& truth, const std::string& listing) {
    const std::map<std::uint16_t, bool> listed = ListedInstructions(listing);
    Score score;
    for (const auto& [address, length] : truth.instructions) {
        score.total += length;
        score.covered += listed.count(address) != 0 ? length : 0;
    }
    return score;
}

struct Case {
    const char* file;                   // the program, NAME.asm in the fixtures
    std::vector<std::string> expected;  // the directives added, one per address, as written
    int beforePercent;                  // coverage with LOAD alone, rounded down
    int afterPercent;
};

TEST(SuggestEvaluation, MonitorLikeProgramsAndDataHeavyOnes) {
    const Case cases[] = {
        {"termmon",
         {"CODE F800", "CODE F803", "CODE F806", "CODE F809", "CODE F80C", "CODE F80F", "CODE F83F",
          "CODE F84A", "CODE F866", "CODE F92C", "CODE F943", "SUBR F868", "SUBR F8A3", "SUBR F8AA",
          "SUBR F8C5", "SUBR F907", "CODE F946", "SUBR F967"},
         17,
         95},
        {"kitmon",
         {"RST E000", "NMI E0E4", "SWI E0EE", "CODE E050", "CODE E052", "CODE E054", "CODE E056",
          "CODE E0E0", "CODE E0E8"},
         0,
         100},
        {"basmon",
         {"SUBR C0C1", "SUBR C0C8", "SUBR C0D4", "SUBR C0D9", "SUBR C0E3", "SUBR C0E7",
          "CODE C103"},
         73,
         100},
        {"datarom", {}, 100, 100},
        {"ttymon",
         {"CODE F847", "CODE F86E", "CODE FA3C", "CODE FA7F", "CODE FB48", "CODE FB5A",
          "SUBR F94F", "SUBR F9AB", "SUBR F9B6", "SUBR F9EF", "SUBR FA43", "SUBR FBC0",
          "CODE FB5E", "SUBR FAC4", "SUBR FAF7", "CODE FB31", "CODE FB51", "CODE FB5D",
          "SUBR FB62", "SUBR FBAE", "SUBR FBB4", "SUBR FBBA"},
         11,
         100},
        {"keymon",
         {"RST C000", "NMI C1BC", "SWI C158", "CODE C055", "CODE C057", "CODE C059", "CODE C05B",
          "CODE C05D", "CODE C05F", "CODE C061", "CODE C063", "CODE C1C0", "CODE C1CE"},
         0,
         100},
        {"tinybas",
         {"CODE E0AD", "CODE E109", "CODE E25B", "CODE E262", "SUBR E0E1", "SUBR E118", "SUBR E15D",
          "SUBR E16D", "SUBR E186", "SUBR E19F", "SUBR E220", "SUBR E247", "SUBR E337", "SUBR E34B",
          "SUBR E374", "CODE E344", "CODE E55A"},
         61,
         99},
        // The listing cannot show all the code found: the trace's walk into
        // the parameter words after calls overlaps the instructions after them.
        {"dbugmon",
         {"CODE F400", "CODE F403", "CODE F406", "CODE F409", "CODE F40C", "CODE F40F", "CODE F412",
          "CODE F415", "CODE F418", "CODE F454", "CODE F57B", "CODE F68B", "CODE F78E", "CODE F7FA",
          "SUBR F584", "SUBR F5C1", "SUBR F604", "SUBR F621", "SUBR F64F", "SUBR F6E6", "SUBR F756",
          "CODE F683", "CODE F6B4", "CODE F714", "CODE F7A3", "SUBR F7BA"},
         11,
         91},
        {"disrom", {"SUBR E10C"}, 84, 100},
        {"menurom", {"SUBR D0C4", "CODE D0D6", "CODE D0FE", "CODE D143", "CODE D17D"}, 44, 100},
        {"cassmon",
         {"CODE 705A", "CODE 7084", "CODE 70A1", "CODE 7157", "CODE 7163", "CODE 7173",
          "CODE 718E", "CODE 721E", "CODE 7241", "CODE 726C", "CODE 7283", "CODE 728E",
          "CODE 7E5D", "CODE 7153", "CODE 718A", "SUBR 7196", "SUBR 71CA", "SUBR 7210",
          "SUBR 7238", "SUBR 7254", "SUBR 7271", "CODE 7E54", "CODE 7E55"},
         21,
         96},
        {"prtctl",
         {"SUBR F860", "SUBR F888", "SUBR F8A1", "SUBR F8AB", "SUBR F8B5", "CODE F8BA", "SUBR F8BF",
          "SUBR F8C6", "SUBR F8D0", "CODE F8CD", "CODE F8E7", "CODE F913", "CODE F932"},
         33,
         100},
        // Messages after calls to three entries of one routine, ended by bit
        // 7; a table of words named as the word before it and returned into.
        {"ledmon",
         {"CODE FC23", "CODE FC86", "CODE FC4D", "CODE FC6E", "CODE FC70", "CODE FC7D", "SUBR FC61",
          "SUBR FC66", "SUBR FC6A", "SUBR FC87", "CODE FC52", "CODE FC78", "CODE FCEF"},
         50,
         97},
        // Strings that a called routine walks; letter and name records named
        // as the record before them, with entries in a ROM not loaded; a hook
        // in the direct page; a routine that only follows the table.
        {"termext",
         {"CODE 2019", "CODE 2040", "CODE 20BA", "CODE 20CB", "CODE 20D2", "SUBR 20DA", "CODE 20F2",
          "CODE 20FB", "CODE 2110", "SUBR 20FA", "CODE 2103", "CODE 2138", "SUBR 21B8"},
         10,
         100},
        // Instructions whose bytes read as words that point into the program.
        {"wordsx", {}, 90, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        const Assembly truth =
            AssembleWithCrasm(dir, c.file, ReadFile(kFixtures + "/" + c.file + ".asm"));
        ASSERT_TRUE(truth.ok);
        const std::string source = ReadFile(kFixtures + "/" + c.file + ".asm");
        const std::string input = "LOAD " + std::string(c.file) + ".BIN " + Hex4(truth.low) +
                                  "\r\n" + FixtureUserLines(source);
        WriteFile(dir / "ROM.CMD", input);
        const RunResult suggested = RunSuggestBinary(dir.path, {"ROM.CMD"});
        EXPECT_EQ(suggested.status, 0) << suggested.err;
        const std::vector<std::string> added = AddedDirectives(suggested.out, input);
        EXPECT_EQ(Sorted(added), Sorted(c.expected));
        ExpectWritten(c.file, input, suggested);
        for (const std::string& line : added) {
            const auto address = static_cast<std::uint16_t>(
                std::stoul(line.substr(line.find(' ') + 1), nullptr, 16));
            EXPECT_EQ(truth.instructions.count(address), 1u) << line << " is no instruction start";
        }

        const Score before = Coverage(truth, RunDadazeBinary(dir.path, {"ROM.CMD"}).out);
        WriteFile(dir / "ROM2.CMD", suggested.out);
        const Score after = Coverage(truth, RunDadazeBinary(dir.path, {"ROM2.CMD"}).out);
        EXPECT_EQ(100 * before.covered / before.total, c.beforePercent);
        EXPECT_EQ(100 * after.covered / after.total, c.afterPercent);
        EXPECT_GE(10 * after.covered, 9 * after.total);

        const RunResult again = RunSuggestBinary(dir.path, {"ROM2.CMD"});
        EXPECT_EQ(again.out, suggested.out);
        EXPECT_EQ(again.status, 0);
    }
}

}  // namespace
}  // namespace dadaze::test
