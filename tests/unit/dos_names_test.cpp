#include "support/dos_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "run_binary.h"

namespace dadaze {
namespace {

using test::TempDir;
using test::WriteFile;

// Runs the test from inside a scratch directory, so that relative names are
// looked up there; the former directory is restored afterwards.
struct InsideTempDir {
    TempDir dir;
    std::string previous;

    explicit InsideTempDir(const std::vector<std::string>& entries) {
        char cwd[PATH_MAX];
        previous = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
        // A name ending in "/" is a directory, anything else a file.
        for (const std::string& entry : entries) {
            if (entry.back() == '/') {
                ::mkdir((dir / entry).c_str(), 0700);
            } else {
                WriteFile(dir / entry, entry);
            }
        }
        if (::chdir(dir.path.c_str()) != 0) {
            ADD_FAILURE() << "cannot enter " << dir.path;
        }
    }
    ~InsideTempDir() {
        if (::chdir(previous.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << previous;
        }
    }
    InsideTempDir(const InsideTempDir&) = delete;
    InsideTempDir& operator=(const InsideTempDir&) = delete;
};

TEST(FindDosName, RelativeNames) {
    const struct {
        std::vector<std::string> disk;
        std::string name;
        std::optional<std::string> path;
    } cases[] = {
        {{"ROM.BIN"}, "ROM.BIN", "ROM.BIN"},
        {{"rom.bin"}, "ROM.BIN", "rom.bin"},
        {{"Rom.Bin"}, "ROM.BIN", "Rom.Bin"},
        {{"rom.bin"}, "ROM.BIN.", std::nullopt},
        {{"rom.bin"}, "ROM", std::nullopt},
        {{"rom.bin"}, "", std::nullopt},
        // Several candidates: the first in byte order (upper case sorts first).
        {{"rom.bin", "Rom.bin", "ROM.bin"}, "ROM.BIN", "ROM.bin"},
        {{"rom.bin", "rOm.bin"}, "ROM.BIN", "rOm.bin"},
        // A component that exists as written is taken before any other.
        {{"ROM.BIN", "rom.bin"}, "rom.bin", "rom.bin"},
        {{"Sub/", "Sub/x/", "Sub/x/ROM.BIN", "Sub/X/"}, "SUB/x/ROM.BIN", "Sub/x/ROM.BIN"},
        // Backslashes separate; a drive letter is dropped.
        {{"Sub/", "Sub/Rom.Bin"}, "C:SUB\\ROM.BIN", "Sub/Rom.Bin"},
        {{"sub/", "sub/rom.bin"}, "C:SUB\\ROM.BIN", "sub/rom.bin"},
        {{"sub/", "sub/rom.bin"}, "z:SUB/ROM.BIN", "sub/rom.bin"},
        {{"sub/", "sub/rom.bin"}, "SUB\\\\ROM.BIN", "sub/rom.bin"},
        {{"C:ROM.BIN"}, "C:ROM.BIN", std::nullopt},
        {{"rom.bin"}, "C:", std::nullopt},
        // Only one letter makes a drive, A to Z in either case; the
        // characters next to those ranges are a name's.
        {{"rom.bin"}, "A:ROM.BIN", "rom.bin"},
        {{"rom.bin"}, "Z:ROM.BIN", "rom.bin"},
        {{"rom.bin"}, "a:ROM.BIN", "rom.bin"},
        {{"1:rom.bin"}, "1:ROM.BIN", "1:rom.bin"},
        {{"ab:rom.bin"}, "AB:ROM.BIN", "ab:rom.bin"},
        {{"@:rom.bin"}, "@:ROM.BIN", "@:rom.bin"},
        {{"[:rom.bin"}, "[:ROM.BIN", "[:rom.bin"},
        {{"`:rom.bin"}, "`:ROM.BIN", "`:rom.bin"},
        {{"{:rom.bin"}, "{:ROM.BIN", "{:rom.bin"},
        // "." and ".." are taken as they are.
        {{"Sub/", "Sub/Rom.Bin"}, "./SUB/ROM.BIN", "./Sub/Rom.Bin"},
        {{"Sub/", "Sub/Rom.Bin"}, ".\\Sub\\Rom.Bin", "./Sub/Rom.Bin"},
        {{"a/", "b/", "b/rom.bin"}, "A/../B/ROM.BIN", "a/../b/rom.bin"},
        // A missing component, or a file used as a directory.
        {{"sub/"}, "SUB/ROM.BIN", std::nullopt},
        {{"sub"}, "SUB/ROM.BIN", std::nullopt},
        {{"other/", "other/rom.bin"}, "SUB/ROM.BIN", std::nullopt},
        // Only ASCII letters fold: other bytes must match exactly.
        {{"\xE4.bin"}, "\xC4.BIN", std::nullopt},
        {{"\xE4.bin"}, "\xE4.BIN", "\xE4.bin"},
        {{"a_b.bin"}, "A_B.BIN", "a_b.bin"},
        {{"a@b.bin"}, "A`B.BIN", std::nullopt},
        {{"a`b.bin"}, "A@B.BIN", std::nullopt},
        {{"a{b.bin"}, "A[B.BIN", std::nullopt},
        {{"abcdefghijklmnopqrstuvwxyz.bin"},
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ.BIN",
         "abcdefghijklmnopqrstuvwxyz.bin"},
        // A NUL ends no name early.
        {{"ROM.BIN"}, std::string("ROM.BIN\0X", 9), std::nullopt},
    };
    for (const auto& c : cases) {
        InsideTempDir inside(c.disk);
        EXPECT_EQ(FindDosName(c.name), c.path) << c.name;
    }
}

TEST(FindDosName, AbsoluteNames) {
    TempDir dir;
    ::mkdir((dir / "Sub").c_str(), 0700);
    WriteFile(dir / "Sub/Rom.Bin", "x");
    std::string dosName = "C:" + dir.path + "/SUB/ROM.BIN";
    for (char& c : dosName) {
        if (c == '/') {
            c = '\\';
        }
    }
    EXPECT_EQ(FindDosName(dosName), dir.path + "/Sub/Rom.Bin");
    EXPECT_EQ(FindDosName(dir.path + "/SUB/ROM.BIN"), dir.path + "/Sub/Rom.Bin");
    EXPECT_EQ(FindDosName("//" + dir.path + "//sub//rom.bin"), dir.path + "/Sub/Rom.Bin");
    EXPECT_EQ(FindDosName(dir.path + "/SUB/NONE.BIN"), std::nullopt);
}

TEST(FindDosName, AbsoluteNameIsLookedUpAtTheRoot) {
    // The same name, relative, would be found in the current directory.
    const std::string unlikely = "DADAZE-NO-SUCH-ROOT-ENTRY";
    InsideTempDir inside({"ROMS/", "ROMS/X.BIN", unlikely + "/", unlikely + "/X.BIN"});
    ASSERT_EQ(FindDosName("ROMS\\X.BIN"), "ROMS/X.BIN");
    ASSERT_EQ(FindDosName(unlikely + "\\X.BIN"), unlikely + "/X.BIN");
    const std::optional<std::string> atRoot = FindDosName("C:\\ROMS\\X.BIN");
    if (atRoot) {
        EXPECT_EQ(atRoot->front(), '/') << *atRoot;
    }
    EXPECT_EQ(FindDosName("C:\\" + unlikely + "\\X.BIN"), std::nullopt);
}

TEST(FindDosName, NameEndingInASeparatorNamesADirectory) {
    InsideTempDir inside({"roms/"});
    EXPECT_EQ(FindDosName("ROMS\\"), "roms/");
}

}  // namespace
}  // namespace dadaze
