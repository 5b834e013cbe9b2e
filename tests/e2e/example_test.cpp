// The bundled example: the monitor ROM in examples/ disassembles to the
// reviewed listings checked in beside it, byte for byte, and its listing
// with the example's notes becomes the reviewed source beside them, which
// crasm assembles to the ROM's own bytes.

#include <gtest/gtest.h>

#include <string>

#include "reassembly.h"
#include "run_binary.h"

namespace dadaze::test {
namespace {

const std::string kExamples = DADAZE_SOURCE_DIR "/examples";

std::string Expected(const std::string& name) {
    const std::string text = ReadFile(kExamples + "/" + name);
    EXPECT_FALSE(text.empty()) << name << " is missing or empty";
    return text;
}

// What scripts/example.sh runs: the listing goes to standard output, in the
// directory that holds the command file and the image (named in lower case
// on disk, upper-cased by the command file's reader).
TEST(Example, MonitorToStandardOutput) {
    const RunResult r = RunDadazeBinary(kExamples, {"monitor.cmd"});
    EXPECT_EQ(r.out, Expected("monitor.lst"));
    EXPECT_EQ(r.status, 0);
}

// An output name ending in .ASM gives the same listing without the address
// column, in the file, and nothing on standard output.
TEST(Example, MonitorToAsmFile) {
    TempDir dir;
    WriteFile(dir / "monitor.cmd", ReadFile(kExamples + "/monitor.cmd"));
    WriteFile(dir / "monitor.bin", ReadFile(kExamples + "/monitor.bin"));
    const RunResult r = RunDadazeBinary(dir.path, {"monitor.cmd", "MONITOR.ASM"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadFile(dir / "MONITOR.ASM"), Expected("monitor.asm.lst"));
}

// The last steps of the README's loop: dadaze-crasm monitor.lst
// monitor.notes > monitor.src, then crasm.
TEST(Example, MonitorWithItsNotes) {
    const RunResult r = RunProgram(kExamples, CrasmCommand({"monitor.lst", "monitor.notes"}));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Expected("monitor.src"));
    TempDir dir;
    ExpectSameMemory(Assemble(dir, r.out),
                     LoadedMemory(ReadFile(kExamples + "/monitor.bin"), 0xFE00));
}

}  // namespace
}  // namespace dadaze::test
