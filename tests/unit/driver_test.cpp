#include "app/driver.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace dadaze {
namespace {

TEST(ShowAddressesFor, OnlyANameOfFiveOrMoreEndingInAsmDropsTheColumn) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"OUT.ASM", false},
        {"out.asm", false},
        {"C:\\WORK\\PROG.Asm", false},
        {"A.ASM", false},          // exactly five characters
        {"dir.asm/x.aSM", false},  // the directory part does not matter
        {".ASM", true},            // four characters are not enough
        {".asm", true},
        {"", true},  // no output name: the listing goes to standard
                     // output
        {"OUT.LST", true},
        {"OUT.ASMX", true},
        {"PROG.ASM.TXT", true},
        {"OUT.ASM ", true},    // a trailing blank is part of the name
        {"OUTXASM", true},     // the dot is required
        {"OUT.\xC1SM", true},  // only a to z are folded
        {"OUT.\xE1sm", true},
    };
    for (const auto& [name, shows] : cases) {
        EXPECT_EQ(ShowAddressesFor(name), shows) << '"' << name << '"';
    }
}

}  // namespace
}  // namespace dadaze
