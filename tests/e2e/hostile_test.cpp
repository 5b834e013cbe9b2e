// Inputs that people feed a disassembler by mistake: huge or endless command
// files, binary files, images that are far too big, not files at all, or
// reached through odd names. Each must end with its own messages and status,
// without hanging, and leave nothing behind but the listing it was asked for.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "run_binary.h"

namespace dadaze::test {
namespace {

namespace fs = std::filesystem;

std::string Hex(unsigned value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return text;
}

// Every path under `root`, symbolic links not followed, so that a test can
// see that a run created nothing but its listing.
void AddEntries(const fs::path& folder, const fs::path& root, std::set<std::string>& names) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().lexically_relative(root).string());
        if (fs::is_directory(entry.symlink_status())) {
            AddEntries(entry.path(), root, names);
        }
    }
}

std::set<std::string> Entries(const std::string& root) {
    std::set<std::string> names;
    AddEntries(root, root, names);
    return names;
}

// The listing of memory that holds `memory` at every address and where
// nothing is traced: one data block of 8,192 FCB lines with the address column.
std::string AllDataListing(const std::string& memory) {
    std::string listing = "\r\n";
    for (unsigned line = 0; line < 0x10000; line += 8) {
        listing += Hex(line, 4) + "            FCB     $";
        for (unsigned i = 0; i < 8; ++i) {
            listing +=
                (i == 0 ? "" : ",  $") + Hex(static_cast<unsigned char>(memory[line + i]), 2);
        }
        listing += "\r\n";
    }
    return listing + "\r\n";
}

// The vectors off, so that an image's last bytes start no trace.
constexpr const char* kNoVectors = "RST\r\nNMI\r\nSWI\r\nIRQ\r\n";

struct HostileCase {
    std::string name;
    std::function<void(const TempDir&)> setUp;  // the files the case needs
    std::vector<std::string> arguments;         // run in the temporary folder
    std::string out;                            // exact standard output
    int status;
    std::string listing;  // exact contents of OUT.LST when the run gets that far
};

void RunCases(const std::vector<HostileCase>& cases) {
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.setUp(dir);
        const std::set<std::string> before = Entries(dir.path);
        const RunResult r = RunDadazeBinary(dir.path, c.arguments);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status);
        std::set<std::string> expected = before;
        // A run that cannot start (status 3 or 4) creates no listing at all.
        const bool wantsListing = c.arguments.size() > 1 && c.arguments[1] == "OUT.LST" &&
                                  (c.status == 0 || c.status == 2);
        if (wantsListing) {
            expected.insert("OUT.LST");
            EXPECT_EQ(ReadFile(dir / "OUT.LST"), c.listing);
        }
        EXPECT_EQ(Entries(dir.path), expected);
    }
}

TEST(Hostile, CommandFiles) {
    // 99,999 CODE lines: the first 1000 fill the list, the rest are dropped
    // silently; the last line's number is printed in full.
    std::string manyLines;
    for (int i = 0; i < 99999; ++i) {
        manyLines += "CODE 1000\r\n";
    }
    manyLines += "Z\r\n";
    std::string manyWarnings;
    for (int i = 0; i < 1000; ++i) {
        manyWarnings += " Warning : Bad opcode at/near address 1000\r\n";
    }
    // Bytes 00 to FF: a CR ends line 1 after 0C, the Ctrl-Z at 1A ends the file.
    std::string ramp;
    for (int round = 0; round < 4; ++round) {
        for (int b = 0; b < 256; ++b) {
            ramp.push_back(static_cast<char>(b));
        }
    }
    const std::vector<HostileCase> cases = {
        {"10 MB without a line end: one line of 128 characters",
         [](const TempDir& d) { WriteFile(d / "CMD", std::string(10'000'000, 'Q')); },
         {"CMD", "OUT.LST"},
         " Error : Unrecognised directive on line 1\r\nNB. Source error(s) detected.\r\n",
         2,
         ""},
        {"10 MB of one comment line",
         [](const TempDir& d) {
             std::string text = "*";
             text.append(10'000'000, 'L');
             text += "\r\nLOAD ONE.BIN\r\n";
             WriteFile(d / "CMD", text);
             WriteFile(d / "one.bin", Bytes({0x41}));
         },
         {"CMD", "OUT.LST"},
         "",
         0,
         "\r\n0000            FCB     $41\r\n\r\n"},
        {"100,000 lines",
         [manyLines](const TempDir& d) { WriteFile(d / "CMD", manyLines); },
         {"CMD", "OUT.LST"},
         " Error : Unrecognised directive on line 100000\r\n" + manyWarnings +
             "NB. Source error(s) detected.\r\n",
         2,
         ""},
        {"a binary file",
         [ramp](const TempDir& d) { WriteFile(d / "CMD", ramp); },
         {"CMD", "OUT.LST"},
         " Error : Unrecognised directive on line 1\r\n"
         " Error : Unrecognised directive on line 2\r\n"
         " Error : Unrecognised directive on line 3\r\n"
         "NB. Source error(s) detected.\r\n",
         2,
         ""},
        {"zero bytes without line end",
         [](const TempDir& d) { WriteFile(d / "CMD", std::string(65536, '\0')); },
         {"CMD", "OUT.LST"},
         " Error : Unrecognised directive on line 1\r\nNB. Source error(s) detected.\r\n",
         2,
         ""},
        {"a directory as command file",
         [](const TempDir& d) { fs::create_directory(d / "SUB"); },
         {"SUB", "OUT.LST"},
         " Error - Could not open file : SUB\r\n",
         3,
         ""},
    };
    RunCases(cases);
}

TEST(Hostile, Images) {
    // 1 MB loaded at 0010 wraps sixteen times and ends at 000F: every byte
    // is read, memory keeps the last 64 KB of the file. Each pass differs.
    std::string big(1 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 31 + i / 65536);
    }
    std::string memory(65536, '\0');
    for (std::size_t i = big.size() - 65536; i < big.size(); ++i) {
        memory[(i + 0x10) & 0xFFFF] = big[i];
    }
    const std::string missing = " Error - File missing or empty : ";
    const std::string note = "NB. Source error(s) detected.\r\n";
    const std::vector<HostileCase> cases = {
        {"1 MB image",
         [big](const TempDir& d) {
             WriteFile(d / "big.bin", big);
             WriteFile(d / "CMD", std::string(kNoVectors) + "LOAD BIG.BIN 10\r\n");
         },
         {"CMD", "OUT.LST"},
         " Error - Address overflow, loading file : BIG.BIN\r\n"
         " Error - Data overlap, loading file : BIG.BIN\r\n" +
             note,
         2,
         AllDataListing(memory)},
        {"a directory",
         [](const TempDir& d) {
             fs::create_directory(d / "sub");
             WriteFile(d / "CMD", "LOAD SUB\r\nLOAD SUB\\\r\n");
         },
         {"CMD", "OUT.LST"},
         missing + "SUB\r\n" + missing + "SUB\\\r\n" + note,
         2,
         ""},
        {"a FIFO without a writer",
         [](const TempDir& d) {
             ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0644), 0);
             WriteFile(d / "CMD", "LOAD PIPE\r\n");
         },
         {"CMD", "OUT.LST"},
         missing + "PIPE\r\n" + note,
         2,
         ""},
        {"/dev/zero, by any spelling",
         [](const TempDir& d) { WriteFile(d / "CMD", "LOAD /dev/zero\r\nLOAD C:\\DEV\\ZERO\r\n"); },
         {"CMD", "OUT.LST"},
         missing + "/DEV/ZERO\r\n" + missing + "C:\\DEV\\ZERO\r\n" + note,
         2,
         ""},
    };
    RunCases(cases);
}

TEST(Hostile, Names) {
    const std::string name80 = std::string(76, 'n') + ".bin";  // a file that exists
    const std::string name100 = std::string(100, 'M');         // one that does not
    const std::string missing = " Error - File missing or empty : ";
    const std::string note = "NB. Source error(s) detected.\r\n";
    const std::vector<HostileCase> cases = {
        {"a name of 80 characters",
         [name80](const TempDir& d) {
             WriteFile(d / name80, Bytes({0x39}));
             WriteFile(d / "CMD", "LOAD " + name80 + " 20\r\n");
         },
         {"CMD", "OUT.LST"},
         "",
         0,
         "\r\n0020            FCB     $39\r\n\r\n"},
        {"a longer name is cut at 80 and finds the file of the cut name",
         [name80](const TempDir& d) {
             WriteFile(d / name80, Bytes({0x39}));
             WriteFile(d / "CMD", "LOAD " + name80 + "XYZ 20\r\n");
         },
         {"CMD", "OUT.LST"},
         "",
         0,
         "\r\n0020            FCB     $39\r\n\r\n"},
        {"a missing long name is shown cut at 80",
         [name100](const TempDir& d) { WriteFile(d / "CMD", "LOAD " + name100 + "\r\n"); },
         {"CMD", "OUT.LST"},
         missing + std::string(80, 'M') + "\r\n" + note,
         2,
         ""},
        {"names with ..",
         [](const TempDir& d) {
             fs::create_directory(d / "sub");
             WriteFile(d / "one.bin", Bytes({0x01}));
             WriteFile(d / "CMD", "LOAD SUB\\..\\ONE.BIN 40\r\nLOAD sub/../../" +
                                      fs::path(d.path).filename().string() +
                                      "/one.bin 41\r\nLOAD ..\r\n");
         },
         {"CMD", "OUT.LST"},
         missing + "..\r\n" + note,
         2,
         "\r\n0040            FCB     $01,  $01\r\n\r\n"},
        {"a symbolic link loop",
         [](const TempDir& d) {
             fs::create_symlink("loop", d / "loop");
             WriteFile(d / "CMD", "LOAD LOOP\r\nLOAD loop\\x.bin\r\n");
         },
         {"CMD", "OUT.LST"},
         missing + "LOOP\r\n" + missing + "LOOP\\X.BIN\r\n" + note,
         2,
         ""},
    };
    RunCases(cases);
}

// Root passes every permission check, so these only mean something for others.
TEST(Hostile, Permissions) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permission checks do not apply to root";
    }
    {
        SCOPED_TRACE("an unreadable command file");
        TempDir dir;
        WriteFile(dir / "CMD", "LOAD X\r\n");
        ASSERT_EQ(::chmod((dir / "CMD").c_str(), 0), 0);
        const RunResult r = RunDadazeBinary(dir.path, {"CMD", "OUT.LST"});
        EXPECT_EQ(r.out, " Error - Could not open file : CMD\r\n");
        EXPECT_EQ(r.status, 3);
        EXPECT_FALSE(FileExists(dir / "OUT.LST"));
    }
    {
        SCOPED_TRACE("a listing into a read-only folder");
        TempDir dir;
        WriteFile(dir / "CMD", "* nothing\r\n");
        fs::create_directory(dir / "ro");
        ASSERT_EQ(::chmod((dir / "ro").c_str(), 0555), 0);
        const RunResult r = RunDadazeBinary(dir.path, {"CMD", "ro/OUT.LST"});
        EXPECT_EQ(r.out, " Error - Could not open file : ro/OUT.LST\r\n");
        EXPECT_EQ(r.status, 4);
        EXPECT_FALSE(FileExists(dir / "ro/OUT.LST"));
        ::chmod((dir / "ro").c_str(), 0755);
    }
}

}  // namespace
}  // namespace dadaze::test
