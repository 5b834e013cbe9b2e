// What only the Windows program does: file names are the system's own
// (drive letters, backslashes, any letter case), the same-file guard knows a
// file by its volume and index whatever the spelling, every line ends with
// one CR LF however the bytes leave, and a failure's status is the system's
// number. These run when the tests are pointed at dadaze.exe (under wine,
// whose drive Z: is the POSIX root); elsewhere they are skipped.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "run_binary.h"

namespace dadaze::test {
namespace {

#define DADAZE_WINDOWS_PROGRAM_ONLY()                                    \
    if (!TestingWindowsProgram()) {                                      \
        GTEST_SKIP() << "for the Windows program (DADAZE_TEST_PROGRAM)"; \
    }

// The Windows name of a POSIX path, through drive Z:.
std::string WindowsName(const std::string& path) {
    std::string name = "Z:" + path;
    for (char& c : name) {
        if (c == '/') {
            c = '\\';
        }
    }
    return name;
}

const std::string kRom = Bytes({0x39, 0x01, 0x02});
const std::string kListing =
    "F000   RSTLOC   RTS  \r\n"
    "\r\n"
    "F001            FCB     $01,  $02\r\n"
    "\r\n";

std::string NotOpened(const std::string& name) {
    return " Error - Could not open file : " + name + "\r\n";
}

TEST(WindowsProgram, LinesEndInOneCrLfOnTheConsoleAndInTheListing) {
    DADAZE_WINDOWS_PROGRAM_ONLY();
    TempDir dir;
    WriteFile(dir / "CMD", "XYZ\r\nRST F000\r\nLOAD ROM.BIN F000\r\n");
    WriteFile(dir / "ROM.BIN", kRom);
    const std::string messages = " Error : Unrecognised directive on line 1\r\n";
    const std::string note = "NB. Source error(s) detected.\r\n";
    const RunResult console = RunDadazeBinary(dir.path, {"CMD"});
    EXPECT_EQ(console.out, messages + kListing + note);
    EXPECT_EQ(console.status, 2);
    const RunResult file = RunDadazeBinary(dir.path, {"CMD", "OUT.LST"});
    EXPECT_EQ(file.out, messages + note);
    EXPECT_EQ(ReadFile(dir / "OUT.LST"), kListing);
}

TEST(WindowsProgram, NamesAreTheSystemsOwn) {
    DADAZE_WINDOWS_PROGRAM_ONLY();
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "Sub").c_str(), 0755), 0);
    WriteFile(dir / "Sub/Rom.Bin", kRom);
    struct Case {
        std::string name;
        std::string load;  // the LOAD line's file name
    };
    const std::vector<Case> cases = {
        {"a backslash path in another letter case", "SUB\\ROM.BIN"},
        {"a drive letter and a full path", WindowsName(dir.path) + "\\sub\\rom.bin"},
        {"a path through ..", "sub\\..\\Sub\\ROM.BIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "CMD", "RST F000\r\nLOAD " + c.load + " F000\r\n");
        const RunResult r = RunDadazeBinary(dir.path, {"CMD", "OUT.LST"});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(ReadFile(dir / "OUT.LST"), kListing);
    }
}

TEST(WindowsProgram, TheOutputIsKnownAsAnInputWhateverItsSpelling) {
    DADAZE_WINDOWS_PROGRAM_ONLY();
    TempDir dir;
    WriteFile(dir / "CMD", "RST F000\r\nLOAD ROM.BIN F000\r\n");
    WriteFile(dir / "ROM.BIN", kRom);
    for (const std::string& output : {std::string("rom.bin"), std::string(".\\ROM.BIN"),
                                      WindowsName(dir.path) + "\\Rom.Bin", std::string("cmd")}) {
        SCOPED_TRACE(output);
        const RunResult r = RunDadazeBinary(dir.path, {"CMD", output});
        EXPECT_EQ(r.out, NotOpened(output));
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(ReadFile(dir / "ROM.BIN"), kRom);
        EXPECT_EQ(ReadFile(dir / "CMD"), "RST F000\r\nLOAD ROM.BIN F000\r\n");
    }
}

TEST(WindowsProgram, MissingFoldersAndAFullDisk) {
    DADAZE_WINDOWS_PROGRAM_ONLY();
    TempDir dir;
    WriteFile(dir / "CMD", "LOAD NODIR\\X.BIN\r\n");
    const RunResult image = RunDadazeBinary(dir.path, {"CMD", "OUT.LST"});
    EXPECT_EQ(image.out,
              " Error - File missing or empty : NODIR\\X.BIN\r\nNB. Source error(s) detected.\r\n");
    EXPECT_EQ(image.status, 2);
    const RunResult command = RunDadazeBinary(dir.path, {"NODIR\\CMD"});
    EXPECT_EQ(command.out, NotOpened("NODIR\\CMD"));
    EXPECT_EQ(command.status, 3);
    const RunResult listing = RunDadazeBinary(dir.path, {"CMD", "NODIR\\OUT.LST"});
    EXPECT_EQ(listing.out, NotOpened("NODIR\\OUT.LST"));
    EXPECT_EQ(listing.status, 4);
    // A write that finds the disk full (ERROR_DISK_FULL, here from the POSIX
    // system's /dev/full) is status 101.
    WriteFile(dir / "CMD", "RST F000\r\nLOAD ROM.BIN F000\r\n");
    WriteFile(dir / "ROM.BIN", kRom);
    const RunResult full = RunDadazeBinary(dir.path, {"CMD", "Z:\\dev\\full"});
    EXPECT_EQ(full.status, 101);
    EXPECT_EQ(full.out.substr(0, 41), "Run-time error 101 : writing Z:\\dev\\full ");
}

}  // namespace
}  // namespace dadaze::test
