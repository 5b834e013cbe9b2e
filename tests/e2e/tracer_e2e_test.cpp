/*
 * Runs the dadaze binary on small hand-made images and compares its console text, listing and exit
 * status byte for byte with what is written here. The first test drives a table of cases through
 * one loop; the second builds a 64 KB image and its listing in step. The order of the expected
 * warnings matters, since it shows the order in which the tracer walked the code.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "run_binary.h"

namespace dadaze::test {
namespace {

std::string Warning(const char* address) {
    return std::string(" Warning : Bad opcode at/near address ") + address + "\r\n";
}

// One row of the table below. With no output name the listing is expected inside `out`, and
// `listing` is not looked at.
struct TraceRun {
    const char* name;
    std::string image;     // T.BIN, loaded where the command file says
    const char* commands;  // the command file, T.CMD
    const char* output;    // output file name, or "" for standard output
    std::string out;       // everything on standard output
    std::string listing;   // the listing file, when there is one
    // Bad-opcode warnings leave this 0; the row with command-file errors expects 2.
    int status;
    // The default lets rows with a single image end at `status`.
    std::string second = {};  // a second image, U.BIN, when not empty
};

TEST(TracerEndToEnd, WarningsAndLabels) {
    // In the first row 26 03 at C000 branches to C000 + 2 + 3 = C005, so the walk meets the 00 at
    // C006 before it returns to C002 and meets the one at C003. In the FFFD row the image's last
    // two bytes are both the reset vector and the operand of LDX, and the next address after FFFF
    // wraps to 0000, where U.BIN lies.
    const TraceRun runs[] = {
        {"warnings come before the listing on standard output, target path first",
         Bytes({0x26, 0x03, 0x01, 0x00, 0x01, 0x01, 0x00}), "LOAD T.BIN C000\r\nCODE C000\r\n", "",
         Warning("C006") + Warning("C003") +
             "C000   L_C000   BNE     L_C005   \r\n"
             "C002            NOP  \r\n"
             "\r\n"
             "C003            FCB     $00,  $01\r\n"
             "\r\n"
             "C005   L_C005   NOP  \r\n"
             "\r\n"
             "C006            FCB     $00\r\n"
             "\r\n",
         "", 0},
        {"labels from calls, jumps, data references and entries; warnings only on the console",
         Bytes(
             {0xBD, 0xC0, 0x08, 0xB6, 0xC0, 0x0C, 0x20, 0xFE, 0x39, 0x00, 0xAA, 0xBB, 0x12, 0x34}),
         "LOAD T.BIN C000\r\nRST C000\r\nSUBR C008\r\nCODE C008 C009 C009\r\n", "OUT.ASM",
         Warning("C009") + Warning("C009"),
         "RSTLOC   JSR     S_C008   \r\n"
         "         LDA A   D_C00C   \r\n"
         "L_C006   BRA     L_C006   \r\n"
         "S_C008   RTS  \r\n"
         "\r\n"
         "         FCB     $00,  $AA,  $BB\r\n"
         "D_C00C   FCB     $12,  $34\r\n"
         "\r\n",
         0},
        {"reset vector taken from the image; targets and entries that are not loaded",
         Bytes({0x7E, 0x90, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xF8}),
         "LOAD T.BIN FFF8\r\nCODE 8000\r\n", "OUT.ASM", Warning("9000") + Warning("8000"),
         "RSTLOC   JMP     $9000   \r\n"
         "\r\n"
         "         FCB     $00,  $00,  $00,  $FF,  $F8\r\n"
         "\r\n",
         0},
        {"vector entry at FFFD whose path goes on at 0000", Bytes({0xCE, 0xFF, 0xFD}),
         "LOAD T.BIN FFFD\r\nLOAD U.BIN 0000\r\n", "",
         "0000            NOP  \r\n"
         "0001            RTS  \r\n"
         "FFFD   RSTLOC   LDX     #$FFFD\r\n",
         "", 0, Bytes({0x01, 0x39})},
        {"command-file errors first, then warnings, listing and closing note", Bytes({0x01, 0x00}),
         "XYZ\r\nLOAD T.BIN C000\r\nCODE C000 C0G0\r\n", "",
         " Error : Unrecognised directive on line 1\r\n"
         " Error : Bad address specification at line 3\r\n" +
             Warning("C001") +
             "C000   L_C000   NOP  \r\n"
             "\r\n"
             "C001            FCB     $00\r\n"
             "\r\n"
             "NB. Source error(s) detected.\r\n",
         "", 2},
    };
    for (const TraceRun& run : runs) {
        // A fresh directory per row keeps an earlier row's OUT.ASM or U.BIN from being picked up.
        TempDir dir;
        WriteFile(dir / "T.BIN", run.image);
        WriteFile(dir / "T.CMD", run.commands);
        if (!run.second.empty()) {
            WriteFile(dir / "U.BIN", run.second);
        }
        const RunResult r = run.output[0] == '\0'
                                ? RunDadazeBinary(dir.path, {"T.CMD"})
                                : RunDadazeBinary(dir.path, {"T.CMD", run.output});
        EXPECT_EQ(r.status, run.status) << run.name;
        EXPECT_EQ(r.out, run.out) << run.name;
        if (run.output[0] != '\0') {
            EXPECT_EQ(ReadFile(dir / run.output), run.listing) << run.name;
        }
    }
}

// A full 64 KB image of BNE instructions, each to the next one: the walk nests
// once per instruction, and the real binary must still finish normally.
TEST(TracerEndToEnd, FullImageOfNestedBranches) {
    std::string image;
    for (int i = 0; i < 0x8000; ++i) {
        image += '\x26';
        // Appended as a char, because a string literal holding only a zero byte would add nothing.
        image += '\x00';
    }
    std::string listing;
    char line[64];
    // Offset 00 makes the target a + 2, the same address as the fall-through. The loop stops
    // before FFFC, whose target FFFE gets no label.
    for (int a = 0; a < 0xFFFC; a += 2) {
        std::snprintf(line, sizeof line, "L_%04X   BNE     L_%04X   \r\n", a, a + 2);
        listing += line;
    }
    listing += "L_FFFC   BNE     $FFFE   \r\n";
    listing += "\r\n         FCB     $26,  $00\r\n\r\n";

    TempDir dir;
    WriteFile(dir / "T.BIN", image);
    WriteFile(dir / "T.CMD", "LOAD T.BIN\r\nRST\r\nNMI\r\nSWI\r\nIRQ\r\nCODE 0000\r\n");
    const RunResult r = RunDadazeBinary(dir.path, {"T.CMD", "OUT.ASM"});
    EXPECT_EQ(r.status, 0);
    // The BNE at FFFC reaches FFFE both as target and as fall-through, hence two equal warnings.
    EXPECT_EQ(r.out, Warning("FFFE") + Warning("FFFE"));
    EXPECT_EQ(ReadFile(dir / "OUT.ASM"), listing);
}

}  // namespace
}  // namespace dadaze::test
