/*
 * Runs the built dadaze program on small command files and compares its standard output, exit
 * status and listing byte for byte. Each run gets a temporary directory holding a binary image and
 * a command file, t.cmd. When a second argument names a listing file, standard output carries only
 * the messages; without one, the listing follows the messages there. The runs that report errors
 * expect status 2 and the closing note, the others status 0 and no message.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_binary.h"

namespace dadaze::test {
namespace {

const char kNote[] = "NB. Source error(s) detected.\r\n";

// Writes each file (a name ending in "/" is a directory) into `dir`.
void Populate(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& files) {
    // The entries are made in the order given, so a directory must stand before the files in it:
    // "Sub/" first, then "Sub/Rom.Bin".
    for (const auto& [name, bytes] : files) {
        if (name.back() == '/') {
            ::mkdir((dir / name).c_str(), 0700);
        } else {
            WriteFile(dir / name, bytes);
        }
    }
}

TEST(CommandFileE2E, LoadNamesFindTheirFiles) {
    DADAZE_POSIX_PROGRAM_ONLY("DOS names mapped onto a POSIX file system");
    const std::string image = Bytes({0x01, 0x02, 0x03});
    // A drive letter with no backslash after it stays relative to the current directory, so
    // C:SUB\ROM.BIN finds Sub/Rom.Bin there, whatever the case of its letters.
    const struct {
        std::vector<std::pair<std::string, std::string>> disk;
        std::string line;
    } cases[] = {
        {{{"rom.bin", image}}, "LOAD rom.bin"},
        {{{"ROM.BIN", image}}, "LOAD rom.bin"},
        {{{"Sub/", ""}, {"Sub/Rom.Bin", image}}, "LOAD C:SUB\\ROM.BIN"},
        {{{"sub/", ""}, {"sub/rom.bin", image}}, "LOAD C:SUB\\ROM.BIN"},
        {{{"Sub/", ""}, {"Sub/Rom.Bin", image}}, "LOAD ./Sub/Rom.Bin"},
        {{{"Sub/", ""}, {"Sub/Rom.Bin", image}}, "load .\\sub\\rom.bin 0000"},
    };
    // A new directory for each case keeps a spelling made for one from satisfying the next.
    for (const auto& c : cases) {
        TempDir dir;
        Populate(dir, c.disk);
        WriteFile(dir / "t.cmd", c.line + "\r\n");
        const RunResult r = RunDadazeBinary(dir.path, {"t.cmd", "OUT.ASM"});
        EXPECT_EQ(r.out, "") << c.line;
        EXPECT_EQ(r.status, 0) << c.line;
        EXPECT_EQ(ReadFile(dir / "OUT.ASM"), "\r\n         FCB     $01,  $02,  $03\r\n\r\n")
            << c.line;
    }
}

TEST(CommandFileE2E, DriveAndBackslashNameIsLookedUpAtTheRoot) {
    // The expected message holds only if the root has no ROMS; names are folded to upper case
    // first, so that "roms" or "Roms" skips the test too.
    for (const auto& entry : std::filesystem::directory_iterator("/")) {
        std::string name = entry.path().filename().string();
        for (char& ch : name) {
            ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
        }
        if (name == "ROMS") {
            GTEST_SKIP() << "this system has " << entry.path();
        }
    }
    // The same path under the current directory must not be taken.
    TempDir dir;
    Populate(dir, {{"ROMS/", ""}, {"ROMS/X.BIN", Bytes({0x01})}});
    WriteFile(dir / "t.cmd", "LOAD C:\\ROMS\\X.BIN\r\n");
    const RunResult r = RunDadazeBinary(dir.path, {"t.cmd", "OUT.ASM"});
    EXPECT_EQ(r.out, std::string(" Error - File missing or empty : C:\\ROMS\\X.BIN\r\n") + kNote);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(ReadFile(dir / "OUT.ASM"), "");
}

TEST(CommandFileE2E, OneBadLineAmongGoodOnes) {
    TempDir dir;
    WriteFile(dir / "rom.bin", Bytes({0x39, 0x39, 0x01}));
    WriteFile(dir / "t.cmd",
              "* demo image\r\n"
              "LOAD rom.bin 0100\r\n"
              "CODE 0100\r\n"
              "ORG 0200\r\n"
              "SUBR 0101\r\n");
    const RunResult r = RunDadazeBinary(dir.path, {"t.cmd"});
    EXPECT_EQ(r.out,
              " Error : Unrecognised directive on line 4\r\n"
              "0100   L_0100   RTS  \r\n"
              "0101   S_0101   RTS  \r\n"
              "\r\n"
              "0102            FCB     $01\r\n"
              "\r\n" +
                  std::string(kNote));
    EXPECT_EQ(r.status, 2);
}

TEST(CommandFileE2E, MessagesComeInTheOrderOfTheirLines) {
    TempDir dir;
    WriteFile(dir / "rom.bin", Bytes({0x39, 0x39, 0x01}));
    WriteFile(dir / "t.cmd",
              "LOAD rom.bin 0100\r\n"
              "X\r\n"
              "LOAD none.bin\r\n"
              "CODE 0100 ZZ\r\n"
              "LOAD rom.bin 0101\r\n"
              "RST\r\n"
              "RST 0100\r\n"
              "LOAD rom.bin 10000\r\n");
    const RunResult r = RunDadazeBinary(dir.path, {"t.cmd", "out.asm"});
    EXPECT_EQ(r.out,
              " Error : Unrecognised directive on line 2\r\n"
              " Error - File missing or empty : NONE.BIN\r\n"
              " Error : Bad address specification at line 4\r\n"
              " Error - Data overlap, loading file : ROM.BIN\r\n"
              " Error : Illegal redefinition - line 7\r\n"
              " Error : Bad address specification at line 8\r\n" +
                  std::string(kNote));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(ReadFile(dir / "out.asm"),
              "L_0100   RTS  \r\n"
              "\r\n"
              "         FCB     $39,  $39,  $01\r\n"
              "\r\n");
}

TEST(CommandFileE2E, DosTextConventions) {
    const struct {
        std::string commands;
        std::string out;
        int status;
        std::string listing;
    } cases[] = {
        // CR alone ends a line, lower case is read as upper, Ctrl-Z ends the file.
        {"load rom.bin 100\rcode 100\r\x1A"
         "X\r",
         "", 0, "L_0100   RTS  \r\n\r\n         FCB     $01\r\n\r\n"},
        // LF alone ends a line too.
        {"LOAD rom.bin 100\ncode 100\n", "", 0,
         "L_0100   RTS  \r\n\r\n         FCB     $01\r\n\r\n"},
        {"", "", 0, ""},
        {"\x1A"
         "LOAD rom.bin\r\n",
         "", 0, ""},
        // A line that begins with a separator is ignored.
        {" LOAD rom.bin\r\n", "", 0, ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // The image is there in every case, so an empty listing without a message shows that LOAD
        // was never carried out, not that its file was missing.
        WriteFile(dir / "rom.bin", Bytes({0x39, 0x01}));
        WriteFile(dir / "t.cmd", c.commands);
        const RunResult r = RunDadazeBinary(dir.path, {"t.cmd", "OUT.ASM"});
        EXPECT_EQ(r.out, c.out) << c.commands;
        EXPECT_EQ(r.status, c.status) << c.commands;
        EXPECT_EQ(ReadFile(dir / "OUT.ASM"), c.listing) << c.commands;
    }
}

}  // namespace
}  // namespace dadaze::test
