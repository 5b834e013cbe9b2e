// Whole files read with a limit and texts written whole, through the system
// interface, as the companion programs use them.

#include "support/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "run_binary.h"

namespace dadaze {
namespace {

using test::Pattern;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(WholeFile, ReadsUpToTheLimitAndOneBlockPast) {
    TempDir dir;
    const struct {
        std::size_t size;
        std::size_t limit;
        std::size_t read;  // what the text holds afterwards
    } cases[] = {
        {0, 10, 0},
        {10, 10, 10},
        {11, 10, 11},              // one byte past the limit tells that it was cut
        {200000, 10, 65536},       // one block, and no more
        {200000, 200000, 200000},  // several blocks, to the end
        {200000, 65536, 131072},
    };
    for (const auto& c : cases) {
        WriteFile(dir / "f", Pattern(c.size));
        std::string text;
        const WholeRead read = ReadWholeFile(dir / "f", text, c.limit);
        EXPECT_EQ(read.error, 0);
        EXPECT_FALSE(read.notOpened);
        EXPECT_EQ(text, Pattern(c.size).substr(0, c.read)) << c.size << " " << c.limit;
    }
}

TEST(WholeFile, FailuresGiveTheSystemsNumber) {
    TempDir dir;
    ::mkdir((dir / "folder").c_str(), 0700);
    WriteFile(dir / "locked", "x");
    ::chmod((dir / "locked").c_str(), 0);
    const bool privileged = ::access((dir / "locked").c_str(), R_OK) == 0;
    const struct {
        std::string name;
        int error;
    } cases[] = {
        {dir / "missing", ENOENT},
        {dir / "folder", EISDIR},
        {dir / "locked", EACCES},
        {dir / "missing/x", ENOENT},
    };
    for (const auto& c : cases) {
        if (c.error == EACCES && privileged) {
            continue;  // root reads it all the same
        }
        std::string text = "kept";
        const WholeRead read = ReadWholeFile(c.name, text, 100);
        EXPECT_EQ(read.error, c.error) << c.name;
        EXPECT_TRUE(read.notOpened) << c.name;
        EXPECT_EQ(text, "kept") << c.name;
    }
    // A handle that cannot be read is a failed read, not a failed open.
    std::string text;
    const WholeRead closed = ReadWholeHandle(-1, text, 100);
    EXPECT_EQ(closed.error, EBADF);
    EXPECT_FALSE(closed.notOpened);
}

TEST(WholeFile, WriteAllWritesEverythingOrTellsWhy) {
    TempDir dir;
    const int fd = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(WriteAll(fd, Pattern(300000)), 0);
    EXPECT_EQ(WriteAll(fd, ""), 0);
    ::close(fd);
    EXPECT_EQ(ReadFile(dir / "out"), Pattern(300000));

    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    EXPECT_EQ(WriteAll(full, "x"), ENOSPC);
    ::close(full);
    EXPECT_EQ(WriteAll(-1, "x"), EBADF);
}

}  // namespace
}  // namespace dadaze
