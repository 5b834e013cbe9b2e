// dadaze-suggest scored on monitor-like programs of its own kind (in
// tests/fixtures/suggest), assembled with crasm: each must give exactly the
// expected suggestions, every one a true instruction start by crasm's
// listing, and the listing of the suggested command file must cover at
// least 90 % of the true code bytes. A second run on the written command
// file must add nothing.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "crasm.h"
#include "run_binary.h"

namespace dadaze::test {
namespace {

const std::string kFixtures = DADAZE_SOURCE_DIR "/tests/fixtures/suggest";

std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// The directive lines that follow the input's lines: "SUBR FE95", ...
std::vector<std::string> AddedDirectives(const std::string& written, const std::string& input) {
    std::vector<std::string> added;
    std::istringstream in(written.substr(written.rfind(input, 0) == 0 ? input.size() : 0));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line[0] != '*') {
            added.push_back(line);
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
    std::vector<std::string> expected;  // the lines added, in order
    int beforePercent;                  // coverage with LOAD alone, rounded down
    int afterPercent;
};

TEST(SuggestEvaluation, MonitorLikeProgramsAndDataHeavyOnes) {
    const Case cases[] = {
        {"termmon",
         {"SUBR F8AA", "CODE F83F", "SUBR F8C5", "SUBR F868", "SUBR F907", "CODE F806", "SUBR F967",
          "SUBR F8A3", "CODE F92C", "CODE F80C", "CODE F800", "CODE F803", "CODE F809", "CODE F80F",
          "CODE F943", "CODE F84A", "CODE F946", "CODE F866"},
         17,
         95},
        {"kitmon",
         {"RST E000", "NMI E0E4", "SWI E0EE", "CODE E050", "CODE E052", "CODE E0E8", "CODE E054",
          "CODE E056", "CODE E0E0"},
         0,
         100},
        {"basmon",
         {"SUBR C0C1", "SUBR C0D9", "SUBR C0D4", "SUBR C0E7", "SUBR C0C8", "SUBR C0E3",
          "CODE C103"},
         73,
         100},
        {"datarom", {}, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        const Assembly truth =
            AssembleWithCrasm(dir, c.file, ReadFile(kFixtures + "/" + c.file + ".asm"));
        ASSERT_TRUE(truth.ok);
        const std::string input =
            "LOAD " + std::string(c.file) + ".BIN " + Hex4(truth.low) + "\r\n";
        WriteFile(dir / "ROM.CMD", input);
        const RunResult suggested = RunSuggestBinary(dir.path, {"ROM.CMD"});
        EXPECT_EQ(suggested.status, 0) << suggested.err;
        const std::vector<std::string> added = AddedDirectives(suggested.out, input);
        EXPECT_EQ(added, c.expected);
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
