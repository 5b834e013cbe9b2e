/*
 * Drives the block-wise reading of a binary image, its error prompt and the decoding of pressed
 * keys, and checks the bytes, console text and stop status that come out. One global record
 * scripts which system calls fail and which keys arrive, and the fake platform functions read it
 * and log into it. ReadThrough and TakeThrough run one file from open to close over that platform
 * and turn a stop into plain data to compare. Because the record is shared, it must be reset
 * before each run whose reads or keys are checked. The last tests need no fake: they check file
 * sizes on real directory entries and key scanning on byte strings.
 */
#include "support/bin_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "run_binary.h"
#include "support/keyboard.h"
#include "support/run_stop.h"
#include "support/text_stream.h"

namespace dadaze {
namespace {

using test::Pattern;
using test::TempDir;
using test::WriteFile;

// Serves both as expected output and as the text that FakeGetKey looks for at the end of the
// console, so the trailing space counts.
const std::string kPrompt = "Abort, Retry or Ignore ? ";

std::string ReadErrorLine(int error) {
    return "File Read Error code " + std::to_string(error) + "\r\n";
}

// The system as the tests want it: reads of a real file that fail when told
// to, a keyboard that is there or not, with keys waiting before the prompt
// and keys pressed at it. Plain function pointers reach it, so it is one
// record that each case starts afresh.
struct FakeSystem {
    // Reads beyond the end of this list are real ones, so a case lists errors only up to its last
    // failure.
    std::vector<int> readErrors;       // errno for the n-th read; 0: a real read
    // Its size is also the number of the next read, so FakeRead must append exactly one entry per
    // call, failures included.
    std::vector<ssize_t> readResults;  // what each read gave
    // Taken before the read, so entry n belongs to entry n of readResults.
    std::vector<off_t> readPositions;  // where each read was made
    int skipError = 0;                 // errno for a failing skip; 0: skips work
    int closeError = 0;                // errno for a failing close; 0: closes work
    int restoreError = 0;              // errno for a terminal whose mode cannot be restored
    // When false, opening the keyboard fails and counts as no open, so opens and closes still
    // balance.
    bool terminal = true;
    std::string typedAhead;  // keys waiting when the keyboard opens
    std::string keys;        // keys pressed at the prompt, in order
    // Also the count of keys taken from `keys`; typed-ahead keys do not move it.
    std::size_t nextKey = 0;
    int keyboardOpens = 0;
    int keyboardCloses = 0;
    bool keyboardOpen = false;
    bool keyWhileClosed = false;   // a key taken without the keyboard open
    bool keyBeforePrompt = false;  // a pressed key taken before the prompt was visible
    bool ranOutOfKeys = false;
    // The captured text of the current run. It points into that run's own string, so it must be
    // set before a key is asked for and not used after the run.
    const std::string* console = nullptr;
};

// Carries over from one run to the next; a loop over several cases assigns a fresh FakeSystem each
// time, since SetUp resets it only once per test.
FakeSystem fake;

// Stands in for the platform's read. With readErrors {0, EIO} the first call reads the file, the
// second gives -1 with errno EIO, and the third is real again. A scripted failure leaves the
// descriptor alone, so the file position does not move and a retry meets the same block.
ssize_t FakeRead(int fd, void* into, std::size_t count) {
    const std::size_t call = fake.readResults.size();
    // Seeking by 0 from the current place reports the position without changing it.
    fake.readPositions.push_back(::lseek(fd, 0, SEEK_CUR));
    if (call < fake.readErrors.size() && fake.readErrors[call] != 0) {
        fake.readResults.push_back(-1);
        // Set after the push_back, whose allocation could otherwise overwrite errno before the
        // caller looks at it.
        errno = fake.readErrors[call];
        return -1;
    }
    const ssize_t n = kSystemBinPlatform.read(fd, into, count);
    fake.readResults.push_back(n);
    return n;
}

// A scripted failure returns before the real skip, so the position stays where the failed read
// left it.
bool FakeSkip(int fd, off_t count) {
    if (fake.skipError != 0) {
        errno = fake.skipError;
        return false;
    }
    return kSystemBinPlatform.skip(fd, count);
}

int FakeClose(int fd) {
    // The descriptor is really closed even when a failure is to be reported; otherwise each such
    // case would leak one.
    const int result = kSystemBinPlatform.close(fd);
    if (fake.closeError != 0) {
        errno = fake.closeError;
        return -1;
    }
    return result;
}

bool FakeOpenKeyboard() {
    if (!fake.terminal) {
        return false;
    }
    ++fake.keyboardOpens;
    fake.keyboardOpen = true;
    return true;
}

// Counts the close and marks the keyboard closed even when restoring the mode is to fail, so a
// failed restore still balances its open. On success errno becomes 0.
bool FakeCloseKeyboard() {
    ++fake.keyboardCloses;
    fake.keyboardOpen = false;
    errno = fake.restoreError;
    return fake.restoreError == 0;
}

// Reports only the typed-ahead keys. Those in `keys` count as pressed later, at the prompt, so
// code that discards waiting keys does not swallow the answer.
bool FakeKeyWaiting() {
    return !fake.typedAhead.empty();
}

// Hands out the typed-ahead keys first and then the scripted ones. Wrong use is noted in flags
// instead of failing here, and the test checks the flags after the run.
std::uint8_t FakeGetKey() {
    if (!fake.keyboardOpen) {
        fake.keyWhileClosed = true;
    }
    if (!fake.typedAhead.empty()) {
        const char key = fake.typedAhead.front();
        fake.typedAhead.erase(0, 1);
        return static_cast<std::uint8_t>(key);
    }
    const std::string& shown = *fake.console;
    // The length is tested first because the subtraction after it is unsigned and would wrap on a
    // shorter text. The prompt must be the very end of the console: one that was already answered,
    // with its echo behind it, does not count.
    if (shown.size() < kPrompt.size() ||
        shown.compare(shown.size() - kPrompt.size(), kPrompt.size(), kPrompt) != 0) {
        fake.keyBeforePrompt = true;
    }
    if (fake.nextKey == fake.keys.size()) {
        fake.ranOutOfKeys = true;  // ends the prompt instead of looping for ever
        return 'A';
    }
    // The cast keeps bytes above 0x7F, such as 0xC1, in the range 128 to 255 where char is signed.
    return static_cast<std::uint8_t>(fake.keys[fake.nextKey++]);
}

// Filled by position, so the order must follow the members of BinPlatform. Opening stays the real
// call, which is why a missing file gives a genuine ENOENT.
const BinPlatform kFakePlatform = {
    kSystemBinPlatform.open, FakeRead,          FakeSkip,       FakeClose,
    FakeOpenKeyboard,        FakeCloseKeyboard, FakeKeyWaiting, FakeGetKey,
};

struct Outcome {
    std::string console;
    std::string bytes;              // every byte the loop took, in order
    // Empty when the file was read to its end and closed without a stop.
    std::optional<int> stopStatus;  // set when the run stopped
    std::string stopMessage;
};

// Reads a file the way the loader does (BinEof before every BinReadByte),
// or, with `readPastEnd`, takes `readPastEnd` more bytes after the end.
Outcome ReadThrough(const std::string& path, int readPastEnd = 0) {
    // Lives outside the try block, so the bytes gathered before a stop are still there to compare.
    Outcome outcome;
    auto console = std::make_unique<TextOut>();
    OpenTextOutCapture(*console, outcome.console);
    fake.console = &outcome.console;
    try {
        BinFile file;
        BinOpen(file, path, *console, kFakePlatform);
        while (!BinEof(file)) {
            outcome.bytes.push_back(static_cast<char>(BinReadByte(file)));
        }
        // At the end BinReadByte throws before push_back runs, so a failed extra read adds no byte
        // to the outcome.
        for (int i = 0; i < readPastEnd; ++i) {
            outcome.bytes.push_back(static_cast<char>(BinReadByte(file)));
        }
        // Inside the try block, so that a failing close is recorded as a stop too.
        BinClose(file);
    } catch (const RunStop& stop) {
        outcome.stopStatus = stop.status;
        outcome.stopMessage = stop.message;
    }
    // Comes after the catch so that the text reaches outcome.console whether the run ended or
    // stopped.
    FlushTextOut(*console);
    return outcome;
}

// Reads a file as the loader does now: BinEof, then as many bytes of the
// block as BinTakeBytes gives, at most `most` at a time.
Outcome TakeThrough(const std::string& path, std::size_t most) {
    Outcome outcome;
    auto console = std::make_unique<TextOut>();
    OpenTextOutCapture(*console, outcome.console);
    fake.console = &outcome.console;
    try {
        BinFile file;
        BinOpen(file, path, *console, kFakePlatform);
        while (!BinEof(file)) {
            const std::span<const std::uint8_t> run = BinTakeBytes(file, most);
            // An empty run while BinEof says there is more would make this loop spin for ever, so
            // it is reported and the loop left.
            if (run.empty() || run.size() > most) {
                ADD_FAILURE() << "a run of " << run.size() << " bytes for at most " << most;
                break;
            }
            // Copied out before the next BinEof, which may read another block.
            outcome.bytes.append(reinterpret_cast<const char*>(run.data()), run.size());
        }
        BinClose(file);
    } catch (const RunStop& stop) {
        outcome.stopStatus = stop.status;
        outcome.stopMessage = stop.message;
    }
    FlushTextOut(*console);
    return outcome;
}

class BinFileTest : public ::testing::Test {
  protected:
    void SetUp() override { fake = FakeSystem{}; }
    // Every call writes to the same name, so a test has one image at a time and a path from an
    // earlier call means the latest content.
    std::string File(const std::string& bytes) {
        WriteFile(dir / "image.bin", bytes);
        return dir / "image.bin";
    }
    // Belongs to the fixture object, which GoogleTest builds anew for each test, so images do not
    // pass from one test to another.
    TempDir dir;
};

// A short block does not end the file; only a read of 0 bytes does. For 1500 bytes the reads give
// 512, 512 and 476, and a fourth gives 0. A file of exactly 512 bytes likewise needs a second read
// to find its end.
TEST_F(BinFileTest, ReadsInBlocksOf512UntilAnEmptyRead) {
    struct Case {
        std::size_t size;
        std::vector<ssize_t> reads;
    };
    const Case cases[] = {
        {0, {0}},
        {1, {1, 0}},
        {511, {511, 0}},
        {512, {512, 0}},
        {513, {512, 1, 0}},
        {1024, {512, 512, 0}},
        {1500, {512, 512, 476, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        fake = FakeSystem{};
        const std::string content = Pattern(c.size);
        const Outcome outcome = ReadThrough(File(content));
        EXPECT_FALSE(outcome.stopStatus.has_value());
        EXPECT_EQ(outcome.bytes, content);
        EXPECT_EQ(fake.readResults, c.reads);
        EXPECT_EQ(outcome.console, "");
    }
}

TEST_F(BinFileTest, RefillsOnlyWhenTheBlockIsSpent) {
    auto console = std::make_unique<TextOut>();
    std::string shown;
    OpenTextOutCapture(*console, shown);
    fake.console = &shown;
    const std::string content = Pattern(513);
    BinFile file;
    BinOpen(file, File(content), *console, kFakePlatform);
    EXPECT_TRUE(fake.readResults.empty()) << "opening reads nothing";
    // BinEof is asked before each of the 512 bytes, yet the whole loop may cost only one read.
    for (std::size_t i = 0; i < 512; ++i) {
        ASSERT_FALSE(BinEof(file));
        ASSERT_EQ(BinReadByte(file), static_cast<std::uint8_t>(content[i]));
    }
    EXPECT_EQ(fake.readResults.size(), 1u);
    // nextIndex counts from 1, so a block is spent once it exceeds blockLength: here 513 against
    // 512.
    EXPECT_EQ(file.nextIndex, 513);
    EXPECT_EQ(file.blockLength, 512);
    // The last byte without asking BinEof first: BinReadByte refills by itself.
    EXPECT_EQ(BinReadByte(file), static_cast<std::uint8_t>(content[512]));
    EXPECT_EQ(fake.readResults.size(), 2u);
    // At the end every BinEof reads again, and again finds nothing.
    EXPECT_TRUE(BinEof(file));
    EXPECT_TRUE(BinEof(file));
    EXPECT_EQ(fake.readResults, (std::vector<ssize_t>{512, 1, 0, 0}));
    BinClose(file);
}

TEST_F(BinFileTest, ReadingPastTheEndStopsWithStatus1) {
    // An empty file, a partly filled block and an exactly full one: the end is met at the first
    // read, after a short block and at a block boundary.
    for (std::size_t size : {0u, 1u, 512u}) {
        SCOPED_TRACE("size " + std::to_string(size));
        fake = FakeSystem{};
        const Outcome outcome = ReadThrough(File(Pattern(size)), 1);
        ASSERT_TRUE(outcome.stopStatus.has_value());
        EXPECT_EQ(*outcome.stopStatus, 1);
        EXPECT_EQ(outcome.console, "File Error - EOF encountered while reading.\r\n");
        EXPECT_EQ(outcome.stopMessage, "");
        EXPECT_EQ(outcome.bytes, Pattern(size));
    }
}

// A failed read and what the operator does about it.
struct PromptCase {
    const char* name;
    std::vector<int> readErrors;  // errno for each read, 0 for a real one
    std::size_t fileSize;
    bool terminal;
    std::string typedAhead;
    std::string keys;
    std::string console;  // everything on the console
    std::string bytes;    // the bytes taken before the end or the stop
    std::optional<int> stopStatus;
    // Typed-ahead keys are not counted, and without a terminal this is 0 even though a key is
    // scripted.
    std::size_t keysTaken;  // of `keys`
};

std::vector<PromptCase> PromptCases() {
    // 1100 bytes make blocks of 512, 512 and 76, so good data follows a failure in the first
    // block.
    const std::string file = Pattern(1100);
    // What Ignore yields for a failed first block: 512 zeros, then the file from offset 512 on.
    const std::string ignoredFirst = std::string(512, '\0') + file.substr(512);
    const std::string failOnce = ReadErrorLine(EIO) + kPrompt;
    // Ignore always yields a full block: with 600 bytes, the second read would have given 88, but
    // the outcome holds 512 + 512 = 1024 bytes. In the case of dropped keys, '\0' is appended as a
    // character because a literal would end there, and 0xC1 is 'A' with the top bit set, which
    // must not pass for Abort. That makes ten dropped keys and then 'i', eleven in all.
    return {
        {"retry reads the same block again",
         {EIO},
         1100,
         true,
         "",
         "r",
         failOnce + "R\r\n",
         file,
         std::nullopt,
         1},
        {"retry in upper case",
         {EIO},
         1100,
         true,
         "",
         "R",
         failOnce + "R\r\n",
         file,
         std::nullopt,
         1},
        {"retry any number of times",
         {EIO, EIO, EIO},
         1100,
         true,
         "",
         "rRr",
         failOnce + "R\r\n" + failOnce + "R\r\n" + failOnce + "R\r\n",
         file,
         std::nullopt,
         3},
        {"ignore gives 512 zero bytes and goes on 512 further",
         {EIO},
         1100,
         true,
         "",
         "i",
         failOnce + "I\r\n",
         ignoredFirst,
         std::nullopt,
         1},
        {"ignore in upper case",
         {EIO},
         1100,
         true,
         "",
         "I",
         failOnce + "I\r\n",
         ignoredFirst,
         std::nullopt,
         1},
        {"ignore near the end still gives 512 zeros",
         {0, EIO},
         600,
         true,
         "",
         "i",
         failOnce + "I\r\n",
         file.substr(0, 512) + std::string(512, '\0'),
         std::nullopt,
         1},
        {"abort stops with the error number",
         {EIO},
         1100,
         true,
         "",
         "a",
         failOnce + "A\r\n",
         "",
         EIO,
         1},
        {"abort in upper case, after a good block",
         {0, EACCES},
         1100,
         true,
         "",
         "A",
         ReadErrorLine(EACCES) + kPrompt + "A\r\n",
         file.substr(0, 512),
         EACCES,
         1},
        {"other keys are dropped without echo",
         {EIO},
         1100,
         true,
         "",
         std::string("xq9 \r\n\x1b") + '\0' + "\x7f\xc1i",
         failOnce + "I\r\n",
         ignoredFirst,
         std::nullopt,
         11},
        {"keys typed before the prompt are thrown away",
         {EIO},
         1100,
         true,
         "aAiI",
         "r",
         failOnce + "R\r\n",
         file,
         std::nullopt,
         1},
        {"no terminal answers Abort",
         {ENODEV},
         1100,
         false,
         "",
         "r",
         ReadErrorLine(ENODEV) + kPrompt + "A\r\n",
         "",
         ENODEV,
         0},
    };
}

TEST_F(BinFileTest, ReadErrorAsksAbortRetryOrIgnore) {
    for (const PromptCase& c : PromptCases()) {
        SCOPED_TRACE(c.name);
        fake = FakeSystem{};
        fake.readErrors = c.readErrors;
        fake.terminal = c.terminal;
        fake.typedAhead = c.typedAhead;
        fake.keys = c.keys;
        const Outcome outcome = ReadThrough(File(Pattern(c.fileSize)));
        EXPECT_EQ(outcome.console, c.console);
        EXPECT_EQ(outcome.bytes, c.bytes);
        EXPECT_EQ(outcome.stopStatus, c.stopStatus);
        EXPECT_EQ(outcome.stopMessage, "");
        // Neither too few nor too many: a key left over means the prompt ended early, and an extra
        // one means it asked again.
        EXPECT_EQ(fake.nextKey, c.keysTaken);
        // Keys that were waiting when the keyboard opened must have been drained, not left for a
        // later prompt.
        EXPECT_EQ(fake.typedAhead, "");
        EXPECT_FALSE(fake.ranOutOfKeys);
        EXPECT_FALSE(fake.keyWhileClosed);
        EXPECT_FALSE(fake.keyBeforePrompt);
        EXPECT_EQ(fake.keyboardCloses, fake.keyboardOpens) << "the terminal is always handed back";
        EXPECT_FALSE(fake.keyboardOpen);
    }
}

TEST_F(BinFileTest, RetryReadsAtTheSamePlaceAndIgnoreMovesOn512) {
    // Read 0 succeeds at 0. Reads 1 and 2 fail at 512, answered by r and then i, which skips to
    // 1024. Read 3 succeeds there, read 4 fails at 1536 and is retried as read 5, which gives the
    // last 464 bytes. Read 6, beyond this list, finds the end at 2000.
    fake.readErrors = {0, EIO, EIO, 0, EIO, 0};
    fake.keys = "rir";
    const std::string file = Pattern(2000);
    const Outcome outcome = ReadThrough(File(file));
    EXPECT_EQ(fake.readPositions, (std::vector<off_t>{0, 512, 512, 1024, 1536, 1536, 2000}));
    EXPECT_EQ(outcome.bytes, file.substr(0, 512) + std::string(512, '\0') + file.substr(1024));
}

TEST_F(BinFileTest, RunsOfBytesAreTheBytesOneByOne) {
    // The same reads, the same prompts and the same bytes, whether the
    // block is taken byte by byte or in runs of any length up to the block.
    struct Case {
        std::size_t size;
        std::vector<int> readErrors;
        std::string keys;
    };
    const Case cases[] = {
        {1, {}, ""},
        {511, {}, ""},
        {512, {}, ""},
        {513, {}, ""},
        {1500, {}, ""},
        {1500, {0, EIO}, "i"},     // 512 zeros in the middle
        {700, {0, EIO}, "i"},      // 512 zeros for the last 188 bytes
        {2000, {EIO, EIO}, "ri"},  // a retry, then the first block ignored
        {1100, {0, EACCES}, "a"},  // abort after a good block
    };
    for (const Case& c : cases) {
        const std::string path = File(Pattern(c.size));
        fake = FakeSystem{};
        fake.readErrors = c.readErrors;
        fake.keys = c.keys;
        const Outcome oneByOne = ReadThrough(path);
        // Copied, because the record is reset before every run that is compared with it.
        const std::vector<off_t> positions = fake.readPositions;
        // Lengths around 256 and 512 test the edges, and 4096 asks for more than a block holds.
        // With 7, a full block ends in a run of one byte, as 73 runs take 511.
        for (const std::size_t most : {1u, 7u, 255u, 256u, 511u, 512u, 4096u}) {
            SCOPED_TRACE(std::to_string(c.size) + " bytes, runs of at most " +
                         std::to_string(most) + ", keys " + c.keys);
            fake = FakeSystem{};
            fake.readErrors = c.readErrors;
            fake.keys = c.keys;
            const Outcome runs = TakeThrough(path, most);
            EXPECT_EQ(runs.bytes, oneByOne.bytes);
            EXPECT_EQ(runs.console, oneByOne.console);
            EXPECT_EQ(runs.stopStatus, oneByOne.stopStatus);
            EXPECT_EQ(fake.readPositions, positions);
        }
    }
}

TEST_F(BinFileTest, PlatformFailuresStopWithTheirErrorNumber) {
    const std::string path = File(Pattern(700));
    {
        SCOPED_TRACE("seek after Ignore");
        fake = FakeSystem{};
        fake.readErrors = {EIO};
        fake.keys = "i";
        // The answer is echoed before the skip is tried, so the seek error appears on the line
        // after "I".
        fake.skipError = ESPIPE;
        const Outcome outcome = ReadThrough(path);
        EXPECT_EQ(outcome.console, ReadErrorLine(EIO) + kPrompt + "I\r\nFile Seek Error code " +
                                       std::to_string(ESPIPE) + "\r\n");
        EXPECT_EQ(outcome.stopStatus, ESPIPE);
    }
    {
        SCOPED_TRACE("the terminal's mode cannot be restored: the answer shows, then the stop");
        fake = FakeSystem{};
        fake.readErrors = {EIO};
        fake.keys = "r";
        // Unlike the file errors, this failure puts its text in the stop's message and adds
        // nothing to the console.
        fake.restoreError = ENOTTY;
        const Outcome outcome = ReadThrough(path);
        EXPECT_EQ(outcome.console, ReadErrorLine(EIO) + kPrompt + "R\r\n");
        EXPECT_EQ(outcome.stopStatus, ENOTTY);
        EXPECT_EQ(outcome.stopMessage, "Run-time error " + std::to_string(ENOTTY) +
                                           " : restoring the terminal's mode (" +
                                           std::strerror(ENOTTY) + ")");
    }
    {
        SCOPED_TRACE("close");
        fake = FakeSystem{};
        // The close fails only after the whole file was taken, so all 700 bytes are still in the
        // outcome.
        fake.closeError = EIO;
        const Outcome outcome = ReadThrough(path);
        EXPECT_EQ(outcome.console, "File Close Error code " + std::to_string(EIO) + "\r\n");
        EXPECT_EQ(outcome.stopStatus, EIO);
        EXPECT_EQ(outcome.bytes, Pattern(700));
    }
    {
        SCOPED_TRACE("open");
        fake = FakeSystem{};
        const Outcome outcome = ReadThrough(dir / "missing.bin");
        EXPECT_EQ(outcome.console,
                  "File Open/Create Error code " + std::to_string(ENOENT) + "\r\n");
        EXPECT_EQ(outcome.stopStatus, ENOENT);
        // A failed open must stop the run before any read is made.
        EXPECT_TRUE(fake.readResults.empty());
    }
}

TEST_F(BinFileTest, OpenStartsWithASpentBlock) {
    auto console = std::make_unique<TextOut>();
    std::string shown;
    OpenTextOutCapture(*console, shown);
    BinFile file;
    // Values that BinOpen has to overwrite, so leftovers of an earlier use cannot pass for unread
    // bytes.
    file.blockLength = 77;
    file.nextIndex = 5;
    BinOpen(file, File("x"), *console);
    EXPECT_EQ(file.blockLength, 0);
    // With blockLength 0, index 1 already lies past the block, so the first request for a byte
    // causes a read.
    EXPECT_EQ(file.nextIndex, 1);
    EXPECT_GE(file.handle, 0);
    BinClose(file);
}

TEST(FileSizeOf, SucceedsOnlyForAReadableRegularFile) {
    TempDir dir;
    WriteFile(dir / "empty", "");
    WriteFile(dir / "513", Pattern(513));
    WriteFile(dir / "readonly", Pattern(70));
    ::chmod((dir / "readonly").c_str(), 0444);
    // Write permission only, so that opening it for reading is refused to an ordinary user.
    WriteFile(dir / "unreadable", Pattern(70));
    ::chmod((dir / "unreadable").c_str(), 0200);
    ::mkdir((dir / "folder").c_str(), 0700);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((dir / "513").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
    // Root reads a file whatever its mode says.
    const bool modeBinds = ::geteuid() != 0;

    struct Case {
        std::string path;
        bool ok;
        std::int64_t size;
    };
    // The size is expected to be 0 whenever the call fails. The unreadable file has two right
    // answers: refused for an ordinary user, 70 bytes for root. Links are followed, so "link"
    // gives the 513 bytes of its target and "dangling" fails like a missing file.
    const Case cases[] = {
        {dir / "empty", true, 0},
        {dir / "513", true, 513},
        {dir / "readonly", true, 70},
        {dir / "link", true, 513},
        {dir / "unreadable", !modeBinds, modeBinds ? 0 : 70},
        {dir / "missing", false, 0},
        {dir / "dangling", false, 0},
        {dir / "folder", false, 0},
        {dir / "fifo", false, 0},  // must not wait for a writer
        {"/dev/null", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts at a value no case expects, so a call that leaves the size unset is noticed.
        std::int64_t size = -1;
        EXPECT_EQ(FileSizeOf(c.path, size), c.ok);
        EXPECT_EQ(size, c.size);
    }
}

TEST(ScanKey, AnEscapeSequenceIsOneKeyWithoutACharacter) {
    struct Case {
        std::string bytes;
        // Tells the scanner that nothing more is coming: a single 0x1B then is a key of length 1,
        // where otherwise it asks for more bytes.
        bool escapeStandsAlone;
        std::size_t length;  // 0: more must come
        std::uint8_t code;
    };
    // The letters that end a sequence must not come out as keys, since an arrow's 'A' would
    // otherwise answer Abort. After "\x1b[[" one more byte is needed, so that form is 4 long. An
    // escape before another escape is a key by itself, and the sequence is left for the next call.
    // The literal with "a" is split because \x1ba would be read as one hexadecimal escape.
    const Case cases[] = {
        {"", false, 0, 0},
        {"a", false, 1, 'a'},
        {"Ar", false, 1, 'A'},
        {std::string(1, '\0'), false, 1, 0},
        {"\xff", false, 1, 0xFF},
        {"\x1b[A", false, 3, 0},     // up arrow: never the letter A
        {"\x1b[Ar", false, 3, 0},    // the key after it stays for the next call
        {"\x1bOA", false, 3, 0},     // up arrow in application mode
        {"\x1bOP", false, 3, 0},     // F1
        {"\x1b[1;5A", false, 6, 0},  // Ctrl+up
        {"\x1b[15~", false, 5, 0},   // F5
        {"\x1b[3~a", false, 4, 0},   // Delete
        {"\x1b[[A", false, 4, 0},    // F1 on the Linux console
        {"\x1b[[", false, 0, 0},
        {"\x1b[", false, 0, 0},
        {"\x1b[1;", false, 0, 0},
        {"\x1bO", false, 0, 0},
        {"\x1b[1\x03", false, 3, 0},  // broken off: the control byte is the next key
        {"\x1b", false, 0, 0},        // wait a moment: a sequence may follow
        {"\x1b", true, 1, 0x1B},      // nothing followed: the Escape key
        {"\x1b"
         "a",
         false, 1, 0x1B},
        {"\x1b\x1b[A", false, 1, 0x1B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        const KeyScan scan = ScanKey({data, c.bytes.size()}, c.escapeStandsAlone);
        EXPECT_EQ(scan.length, c.length);
        // With length 0 no key has been found yet, so the code is not compared.
        if (scan.length > 0) {
            EXPECT_EQ(scan.code, c.code);
        }
    }
}

TEST(ScanKey, KeysOfATypedRunComeOutInOrder) {
    // Eight keys, four of them sequences. The A, B and C inside those must vanish, while the plain
    // letters around them come through in order.
    const std::string typed = "r\x1b[Ai\x1bOBa\x1b[[C\x1b[24~R";
    const auto* data = reinterpret_cast<const std::uint8_t*>(typed.data());
    std::vector<int> codes;
    for (std::size_t at = 0; at < typed.size();) {
        const KeyScan scan = ScanKey({data + at, typed.size() - at}, true);
        // A length of 0 would leave `at` in place and repeat the loop for ever, so the test ends
        // here instead.
        ASSERT_GT(scan.length, 0u);
        codes.push_back(scan.code);
        at += scan.length;
    }
    EXPECT_EQ(codes, (std::vector<int>{'r', 0, 'i', 0, 'a', 0, 0, 'R'}));
}

}  // namespace
}  // namespace dadaze
