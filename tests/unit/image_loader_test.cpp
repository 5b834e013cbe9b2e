#include "commandfile/image_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <set>
#include <string>

#include "run_binary.h"
#include "support/bin_file.h"
#include "support/text_stream.h"

namespace dadaze {
namespace {

using test::TempDir;
using test::WriteFile;

const char kMissing[] = " Error - File missing or empty : ";
const char kOverflow[] = " Error - Address overflow, loading file : ";
const char kOverlap[] = " Error - Data overlap, loading file : ";

// A fresh memory with the console captured, and a scratch directory for
// image files, named by their absolute paths.
struct LoaderRun {
    std::unique_ptr<Workspace> ws = std::make_unique<Workspace>();
    std::unique_ptr<TextOut> console = std::make_unique<TextOut>();
    std::string out;
    TempDir dir;

    LoaderRun() {
        SetUpMemory(*ws);
        OpenTextOutCapture(*console, out);
        ws->console = console.get();
    }

    // Writes `bytes` as image `name` and returns the path to LOAD it by.
    std::string Image(const std::string& name, const std::string& bytes) {
        WriteFile(dir / name, bytes);
        return dir / name;
    }

    void Load(const std::string& name, std::uint16_t start) {
        LoadImageFile(*ws, name, start);
        FlushTextOut(*console);
    }

    int LoadedCount() const {
        int count = 0;
        for (std::uint32_t a = 0; a <= 0xFFFF; ++a) {
            count += StateAt(*ws, static_cast<std::uint16_t>(a)) == AddressState::Loaded;
        }
        return count;
    }
};

// Byte i of a test image. Neighbours differ, so do bytes 256 and 65,536
// apart, so that a byte at the wrong place or an earlier byte kept shows.
std::uint8_t PatternByte(std::size_t i) {
    return static_cast<std::uint8_t>((i + i / 256 + i / 65536 * 0x5B) & 0xFF);
}

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(PatternByte(i));
    }
    return bytes;
}

TEST(LoadImageFile, CopiesTheFileFromTheStartAddress) {
    LoaderRun run;
    const std::string path = run.Image("a.bin", test::Bytes({0x8E, 0x01, 0xFF}));
    run.Load(path, 0x1000);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(run.ws->sourceErrors);
    EXPECT_EQ(ByteAt(*run.ws, 0x1000), 0x8E);
    EXPECT_EQ(ByteAt(*run.ws, 0x1001), 0x01);
    EXPECT_EQ(ByteAt(*run.ws, 0x1002), 0xFF);
    EXPECT_EQ(StateAt(*run.ws, 0x0FFF), AddressState::Unloaded);
    EXPECT_EQ(StateAt(*run.ws, 0x1003), AddressState::Unloaded);
    EXPECT_EQ(run.LoadedCount(), 3);
}

TEST(LoadImageFile, TopOfMemory) {
    const struct {
        std::size_t size;
        std::uint16_t start;
        std::string messages;  // the file name follows each message
        int loaded;
    } cases[] = {
        {1, 0xFFFF, "", 1},
        {2, 0xFFFF, kOverflow, 2},
        {0x10000, 0x0000, "", 0x10000},
        {0x10000, 0x0001, kOverflow, 0x10000},
        {0x10000 - 0x100, 0x0100, "", 0x10000 - 0x100},
        // Past FFFF the load goes on at 0000 over its own first bytes.
        {0x10001, 0x0000, std::string(kOverflow) + "|" + kOverlap, 0x10000},
        // Ending exactly at FFFF is no overflow, even after a wrap.
        {0x10001, 0xFFFF, kOverlap, 0x10000},
        {0x20000 + 3, 0x0005, std::string(kOverflow) + "|" + kOverlap, 0x10000},
    };
    for (const auto& c : cases) {
        LoaderRun run;
        const std::string path = run.Image("top.bin", Pattern(c.size));
        run.Load(path, c.start);
        std::string expected;
        if (!c.messages.empty()) {
            std::string rest = c.messages;
            for (std::size_t bar; (bar = rest.find('|')) != std::string::npos;) {
                expected += rest.substr(0, bar) + path + "\r\n";
                rest.erase(0, bar + 1);
            }
            expected += rest + path + "\r\n";
        }
        const std::string label = std::to_string(c.size) + " at " + std::to_string(c.start);
        EXPECT_EQ(run.out, expected) << label;
        EXPECT_EQ(run.ws->sourceErrors, !c.messages.empty()) << label;
        EXPECT_EQ(run.LoadedCount(), c.loaded) << label;
        // Every address holds the last byte of the file that went there.
        for (std::size_t i = c.size >= 0x10000 ? c.size - 0x10000 : 0; i < c.size; ++i) {
            const auto address = static_cast<std::uint16_t>(c.start + i);
            ASSERT_EQ(ByteAt(*run.ws, address), PatternByte(i)) << label << " byte " << i;
        }
    }
}

TEST(LoadImageFile, LastByteOf65537AtZero) {
    LoaderRun run;
    std::string bytes(0x10001, '\x11');
    bytes.back() = '\x99';
    run.Load(run.Image("big.bin", bytes), 0x0000);
    EXPECT_EQ(ByteAt(*run.ws, 0x0000), 0x99);
    EXPECT_EQ(ByteAt(*run.ws, 0x0001), 0x11);
    EXPECT_EQ(ByteAt(*run.ws, 0xFFFF), 0x11);
}

TEST(LoadImageFile, OverlapIsReportedForTheLaterLoad) {
    LoaderRun run;
    const std::string first = run.Image("first.bin", test::Bytes({1, 2, 3, 4}));
    const std::string second = run.Image("second.bin", test::Bytes({0xA, 0xB, 0xC}));
    run.Load(first, 0x2000);
    EXPECT_EQ(run.out, "");
    run.Load(second, 0x2002);
    EXPECT_EQ(run.out, kOverlap + second + "\r\n");
    EXPECT_TRUE(run.ws->sourceErrors);
    const std::uint8_t expected[] = {1, 2, 0xA, 0xB, 0xC};
    for (std::uint16_t i = 0; i < 5; ++i) {
        EXPECT_EQ(ByteAt(*run.ws, static_cast<std::uint16_t>(0x2000 + i)), expected[i]) << i;
        EXPECT_EQ(StateAt(*run.ws, static_cast<std::uint16_t>(0x2000 + i)), AddressState::Loaded);
    }
    EXPECT_EQ(run.LoadedCount(), 5);
}

TEST(LoadImageFile, SameFileTwiceAtTheSameAddress) {
    LoaderRun run;
    const std::string path = run.Image("same.bin", test::Bytes({5, 6}));
    run.Load(path, 0x0010);
    run.Load(path, 0x0010);
    EXPECT_EQ(run.out, kOverlap + path + "\r\n");
    EXPECT_EQ(ByteAt(*run.ws, 0x0010), 5);
    EXPECT_EQ(ByteAt(*run.ws, 0x0011), 6);
    EXPECT_EQ(run.LoadedCount(), 2);
}

TEST(LoadImageFile, AdjacentLoadsDoNotOverlap) {
    LoaderRun run;
    run.Load(run.Image("low.bin", test::Bytes({1, 2})), 0x00FE);
    run.Load(run.Image("high.bin", test::Bytes({3, 4})), 0x0100);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.LoadedCount(), 4);
}

TEST(LoadImageFile, NothingToLoad) {
    LoaderRun run;
    const std::string empty = run.Image("empty.bin", "");
    ::mkdir((run.dir / "folder").c_str(), 0700);
    const std::string cases[] = {empty, run.dir / "absent.bin", run.dir / "folder", ""};
    for (const std::string& name : cases) {
        run.out.clear();
        run.ws->sourceErrors = false;
        run.Load(name, 0x0000);
        EXPECT_EQ(run.out, kMissing + name + "\r\n") << name;
        EXPECT_TRUE(run.ws->sourceErrors) << name;
        EXPECT_EQ(run.LoadedCount(), 0) << name;
    }
}

TEST(LoadImageFile, FileThatCannotBeOpenedIsMissing) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root opens any file";
    }
    LoaderRun run;
    const std::string path = run.Image("locked.bin", test::Bytes({1}));
    ::chmod(path.c_str(), 0);
    run.Load(path, 0x0000);
    EXPECT_EQ(run.out, kMissing + path + "\r\n");
    EXPECT_EQ(run.LoadedCount(), 0);
}

TEST(LoadImageFile, PipeIsMissingAndNotWaitedFor) {
    LoaderRun run;
    const std::string path = run.dir / "pipe.bin";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    run.Load(path, 0x0000);
    EXPECT_EQ(run.out, kMissing + path + "\r\n");
    EXPECT_EQ(run.LoadedCount(), 0);
}

TEST(LoadImageFile, MessagesShowTheNameAsWritten) {
    // A DOS name: drive letter, backslashes; found on disk in lower case.
    LoaderRun run;
    ::mkdir((run.dir / "roms").c_str(), 0700);
    WriteFile(run.dir / "roms/x.bin", test::Bytes({1}));
    std::string dosName = "C:" + run.dir.path + "\\ROMS\\X.BIN";
    for (char& c : dosName) {
        if (c == '/') {
            c = '\\';
        }
    }
    run.Load(dosName, 0x0000);
    run.Load(dosName, 0x0000);
    EXPECT_EQ(run.out, kOverlap + dosName + "\r\n");
    EXPECT_EQ(ByteAt(*run.ws, 0x0000), 1);
}

// A reader whose first read fails, with the operator answering Ignore: the
// loader stores the 512 zero bytes that stand for the block.
int readsToFail = 0;

ssize_t FailFirstRead(int fd, void* into, std::size_t count) {
    if (readsToFail > 0) {
        --readsToFail;
        errno = EIO;
        return -1;
    }
    return kSystemBinPlatform.read(fd, into, count);
}
bool KeyboardThere() {
    return true;
}
bool KeyboardGone() {
    return true;
}
bool NoKeyWaiting() {
    return false;
}
std::uint8_t PressI() {
    return 'I';
}

TEST(LoadImageFile, StoresTheZerosOfAnIgnoredBlock) {
    LoaderRun run;
    const BinPlatform platform = {kSystemBinPlatform.open,
                                  FailFirstRead,
                                  kSystemBinPlatform.skip,
                                  kSystemBinPlatform.close,
                                  KeyboardThere,
                                  KeyboardGone,
                                  NoKeyWaiting,
                                  PressI};
    run.ws->binPlatform = &platform;
    readsToFail = 1;
    const std::string path = run.Image("bad.bin", std::string(512, '\x55') + "\x66");
    run.Load(path, 0x4000);
    EXPECT_EQ(run.out,
              "File Read Error code " + std::to_string(EIO) + "\r\nAbort, Retry or Ignore ? I\r\n");
    EXPECT_EQ(run.LoadedCount(), 513);
    EXPECT_EQ(ByteAt(*run.ws, 0x4000), 0x00);
    EXPECT_EQ(ByteAt(*run.ws, 0x41FF), 0x00);
    EXPECT_EQ(ByteAt(*run.ws, 0x4200), 0x66);
    EXPECT_FALSE(run.ws->sourceErrors);
}

// The loader's result worked out byte by byte: for each byte
// the reader delivers, the overlap test, the byte stored, the state set,
// the address advanced with its wrap. The loader copies runs of bytes at a
// time; it must come to exactly this at every address, for starts and
// lengths on both sides of page ends, block ends and FFFF.
struct Expected {
    std::array<int, 0x10000> bytes{};  // -1 where nothing is loaded
    std::string messages;              // without the file name after each
};

Expected LoadByteByByte(Expected memory, const std::string& delivered, std::uint16_t start) {
    bool wrapped = false;
    bool overlap = false;
    std::uint16_t address = start;
    for (const char byte : delivered) {
        overlap = overlap || memory.bytes[address] >= 0;
        memory.bytes[address] = static_cast<unsigned char>(byte);
        ++address;
        wrapped = wrapped || address == 0;
    }
    memory.messages.clear();
    if (wrapped && address != 0) {
        memory.messages += kOverflow;
    }
    if (overlap) {
        memory.messages += kOverlap;
    }
    return memory;
}

// The reads of a file that fail (by number, from 0), each answered Ignore.
std::set<int> failingReads;
int readsMade = 0;

ssize_t FailChosenReads(int fd, void* into, std::size_t count) {
    if (failingReads.count(readsMade++) != 0) {
        errno = EIO;
        return -1;
    }
    return kSystemBinPlatform.read(fd, into, count);
}

// What the reader delivers of `file` when the chosen reads fail and are
// ignored: 512 zero bytes for each, in place of the 512 bytes it skips.
std::string Delivered(const std::string& file) {
    std::string bytes;
    std::size_t at = 0;
    for (int read = 0;; ++read) {
        if (failingReads.count(read) != 0) {
            bytes += std::string(kBinBlockSize, '\0');
            at += kBinBlockSize;
        } else if (at < file.size()) {
            bytes += file.substr(at, kBinBlockSize);
            at += kBinBlockSize;
        } else {
            return bytes;
        }
    }
}

void ExpectSameAsByteByByte(LoaderRun& run, const Expected& expected, const std::string& path,
                            const std::string& label) {
    std::string messages;
    for (const std::string& message : {std::string(kOverflow), std::string(kOverlap)}) {
        if (expected.messages.find(message) != std::string::npos) {
            messages += message + path + "\r\n";
        }
    }
    const std::string prompts = [&] {
        std::string text;
        for (std::size_t i = 0; i < failingReads.size(); ++i) {
            text += "File Read Error code " + std::to_string(EIO) +
                    "\r\nAbort, Retry or Ignore ? I\r\n";
        }
        return text;
    }();
    EXPECT_EQ(run.out, prompts + messages) << label;
    for (std::uint32_t a = 0; a <= 0xFFFF; ++a) {
        const auto address = static_cast<std::uint16_t>(a);
        const int want = expected.bytes[a];
        ASSERT_EQ(StateAt(*run.ws, address),
                  want < 0 ? AddressState::Unloaded : AddressState::Loaded)
            << label << " at " << a;
        if (want >= 0) {
            ASSERT_EQ(ByteAt(*run.ws, address), want) << label << " at " << a;
        }
    }
}

TEST(LoadImageFile, RunsOfBytesGiveWhatByteByByteGives) {
    const std::uint16_t starts[] = {0x0000, 0x0001, 0x00FF, 0x0100, 0x01FE, 0x7F80,
                                    0xFE00, 0xFE01, 0xFF00, 0xFF01, 0xFFFE, 0xFFFF};
    const std::size_t sizes[] = {1,   2,    255,  256,    257,     511,     512,
                                 513, 1024, 1025, 0xFFFF, 0x10000, 0x10001, 0x10000 + 700};
    // Loaded before, so that the overlap starts in the middle of a run or at
    // its last byte: the page 0100-01FF but its first byte, and FFFF alone.
    Expected nothing;
    nothing.bytes.fill(-1);
    for (const std::size_t size : sizes) {
        for (const std::uint16_t start : starts) {
            for (const bool preloaded : {false, true}) {
                LoaderRun run;
                Expected initial = nothing;
                if (preloaded) {
                    run.Load(run.Image("earlier.bin", Pattern(0xFF)), 0x0101);
                    run.Load(run.Image("top.bin", "\x77"), 0xFFFF);
                    const std::string pattern = Pattern(0xFF);
                    for (std::size_t i = 0; i < pattern.size(); ++i) {
                        initial.bytes[0x0101 + i] = static_cast<unsigned char>(pattern[i]);
                    }
                    initial.bytes[0xFFFF] = 0x77;
                    ASSERT_EQ(run.out, "");
                }
                const std::string file = Pattern(size);
                const std::string path = run.Image("image.bin", file);
                run.Load(path, start);
                ExpectSameAsByteByByte(run, LoadByteByByte(initial, file, start), path,
                                       std::to_string(size) + " bytes at " + std::to_string(start) +
                                           (preloaded ? " over loaded bytes" : ""));
            }
        }
    }
}

TEST(LoadImageFile, IgnoredBlocksGiveWhatByteByByteGives) {
    const BinPlatform platform = {kSystemBinPlatform.open,
                                  FailChosenReads,
                                  kSystemBinPlatform.skip,
                                  kSystemBinPlatform.close,
                                  KeyboardThere,
                                  KeyboardGone,
                                  NoKeyWaiting,
                                  PressI};
    const struct {
        std::size_t size;
        std::uint16_t start;
        std::set<int> failing;
    } cases[] = {
        {1300, 0xFE80, {0}},           // the first block, across a page end
        {1300, 0xFE80, {1}},           // the block that crosses FFFF
        {1300, 0xFF01, {2}},           // the last, short block: 512 zeros for 276 bytes
        {700, 0x0010, {0, 1}},         // both blocks of the file
        {2048, 0xFFFF, {1, 3}},        // every other block, the load wrapping at once
        {512, 0x00FF, {0}},            // one whole block, odd start
        {65536 + 512, 0x0000, {128}},  // the block after a whole address space
    };
    Expected nothing;
    nothing.bytes.fill(-1);
    for (const auto& c : cases) {
        LoaderRun run;
        run.ws->binPlatform = &platform;
        failingReads = c.failing;
        readsMade = 0;
        const std::string file = Pattern(c.size);
        const std::string path = run.Image("image.bin", file);
        run.Load(path, c.start);
        ExpectSameAsByteByByte(run, LoadByteByByte(nothing, Delivered(file), c.start), path,
                               std::to_string(c.size) + " bytes at " + std::to_string(c.start));
    }
    failingReads.clear();
}

}  // namespace
}  // namespace dadaze
