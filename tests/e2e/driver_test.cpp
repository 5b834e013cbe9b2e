#include <gtest/gtest.h>

#include "run_binary.h"

namespace dadaze::test {
namespace {

std::string Usage() {
    return "\r\n"
           "MC6800 Disassembler V2.0 - dadaze, traces code from its entry points\r\n"
           "\r\n"
           "Usage :   DADAZE  Command_File  [Output_File]\r\n"
           "\r\n"
           "Command file example/format :\r\n"
           "\r\n"
           "* Load 0000-3FFF binary image\r\n"
           "LOAD  c:\\xyz\\image1.bin\r\n"
           "* Load A000-BFFF binary image\r\n"
           "LOAD  c:\\xyz\\image2.bin  A000\r\n"
           "* Explicitly define some special addresses\r\n"
           "RST  0000\r\n"
           "NMI  1F46\r\n"
           "SWI  A90C\r\n"
           "* Explicitly define some code & subr addresses\r\n"
           "CODE  08E7 09A3 118E\r\n"
           "SUBR  0344 08AA\r\n"
           "CODE  A204 A3F5\r\n";
}

TEST(Driver, UsageText) {
    TempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {}, {"/?"}, {"/H"}, {""}, {"/etc/passwd"}, {"/?", "out.lst"}};
    for (const auto& args : cases) {
        const RunResult r = RunDadazeBinary(dir.path, args);
        EXPECT_EQ(r.out, Usage()) << (args.empty() ? "(none)" : args[0]);
        EXPECT_EQ(r.status, 1);
    }
    EXPECT_FALSE(FileExists(dir / "out.lst"));
}

}  // namespace
}  // namespace dadaze::test
