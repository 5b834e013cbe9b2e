#pragma once
// Test programs assembled with Debian's crasm: the bytes, and from crasm's
// listing which of them are instructions, the ground truth that the
// entry-point finders are scored against.

#include <cstdint>
#include <map>
#include <string>

#include "run_binary.h"

namespace dadaze::test {

struct Assembly {
    bool ok = false;
    std::uint16_t low = 0;  // first and last assembled address
    std::uint16_t high = 0;
    std::string image;                          // low to high, gaps filled with FF
    std::map<std::uint16_t, int> instructions;  // true instruction starts and lengths
};

// Assembles `source` as NAME.ASM in `dir` and writes the image NAME.BIN; a
// missing crasm or any error or warning fails the test.
Assembly AssembleWithCrasm(const TempDir& dir, const std::string& name, const std::string& source);

// The instruction starts of a dadaze listing written with the address column.
std::map<std::uint16_t, bool> ListedInstructions(const std::string& listing);

// The lines of the command file that a fixture's user would write besides
// its LOAD line (the entry points its manual gives): its source's ";@ "
// comments, each as a CR LF line.
std::string FixtureUserLines(const std::string& source);

}  // namespace dadaze::test
