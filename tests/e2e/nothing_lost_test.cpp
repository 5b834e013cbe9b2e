// What the user's files and console must survive: an output name that leads
// to one of the inputs, an existing listing file, a console that fails,
// unusual ways of being started, many image files under a low descriptor
// limit, drive letters at their edges, and memory that runs out anywhere.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_binary.h"
#include "sanitized.h"

#ifndef DADAZE_SHIM_DIR
// This has to be a string literal, because the LD_PRELOAD entries below join it to their
// neighbouring literals at compile time.
#define DADAZE_SHIM_DIR "."
#endif

namespace dadaze::test {
namespace {

// An image at F000 that traces (RTS at the reset entry) and its listing.
const std::string kRom = Bytes({0x39, 0x01, 0x02});
// The trace ends at the RTS (39) in F000, so the two bytes behind it are not reached as code and
// are listed as FCB data from F001 on.
const std::string kRomListing =
    "F000   RSTLOC   RTS  \r\n"
    "\r\n"
    "F001            FCB     $01,  $02\r\n"
    "\r\n";
const std::string kRomCommands = "RST F000\r\nLOAD ROM.BIN F000\r\n";

// The name is expected exactly as it was typed as the argument, path and case included, unlike a
// missing LOAD image, which is reported in upper case.
std::string NotOpened(const std::string& name) {
    return " Error - Could not open file : " + name + "\r\n";
}

struct GuardCase {
    std::string name;
    std::string commands;
    std::string output;  // the second argument
    std::string out;     // exact standard output
};

// The names lead to the same file by different routes, so comparing spellings would not be enough
// to find the clash. In each case the run must end with status 4, and the refusal must be the last
// thing on the console, after the messages of earlier lines.
TEST(OutputNamesAnInput, TheRunStopsAndEveryFileStaysAsItWas) {
    const std::vector<GuardCase> cases = {
        {"the image by its own name", kRomCommands, "rom.bin", NotOpened("rom.bin")},
        {"the image by another spelling", kRomCommands, "./sub/../rom.bin",
         NotOpened("./sub/../rom.bin")},
        {"the image by a symbolic link", kRomCommands, "link.bin", NotOpened("link.bin")},
        {"the image by a hard link", kRomCommands, "hard.bin", NotOpened("hard.bin")},
        {"messages of earlier lines stay", "XYZ\r\nLOAD nothing.bin\r\n" + kRomCommands, "rom.bin",
         " Error : Unrecognised directive on line 1\r\n"
         " Error - File missing or empty : NOTHING.BIN\r\n" +
             NotOpened("rom.bin")},
        {"an image on a later line, after a good one",
         "LOAD other.bin 1000\r\nLOAD ROM.BIN F000\r\n", "rom.bin", NotOpened("rom.bin")},
        {"the command file by another spelling", kRomCommands, "./sub/../cmd",
         NotOpened("./sub/../cmd")},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "cmd", c.commands);
        WriteFile(dir / "rom.bin", kRom);
        WriteFile(dir / "other.bin", "\x01\x02");
        // The directory must exist although nothing is put in it: "./sub/../rom.bin" resolves only
        // when "sub" does.
        ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
        ASSERT_EQ(::symlink("rom.bin", (dir / "link.bin").c_str()), 0);
        ASSERT_EQ(::link((dir / "rom.bin").c_str(), (dir / "hard.bin").c_str()), 0);
        const RunResult r = RunDadazeBinary(dir.path, {"cmd", c.output});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, 4);
        // This also covers the link cases, since writing through link.bin or hard.bin would change
        // these same bytes.
        EXPECT_EQ(ReadFile(dir / "rom.bin"), kRom);
        EXPECT_EQ(ReadFile(dir / "cmd"), c.commands);
        EXPECT_EQ(ReadFile(dir / "other.bin"), "\x01\x02");
    }
}

// A run whose reads of `image` always fail with EIO.
RunOptions FailingReads(const std::string& image) {
    RunOptions options;
    options.environment = {"LD_PRELOAD=" DADAZE_SHIM_DIR "/libfail_read.so",
                           "DADAZE_FAIL_READ_FILE=" + image,
                           "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    return options;
}

// Four runs fix the moment at which an old listing may be touched: it survives a stop while inputs
// are still being read, and is emptied once the command file is done, even if no listing follows.
TEST(ExistingListingFile, IsReplacedOnlyOnceNoInputCanBeIt) {
    DADAZE_POSIX_PROGRAM_ONLY("a preloaded library and /dev/full");
    // Far longer than the new listing, so that a file overwritten from the start but not cut to
    // length would show leftover letters at its end.
    const std::string old(5000, 'o');
    {
        SCOPED_TRACE("a longer old listing is replaced in full");
        TempDir dir;
        WriteFile(dir / "cmd", kRomCommands);
        WriteFile(dir / "rom.bin", kRom);
        WriteFile(dir / "OUT.LST", old);
        const RunResult r = RunDadazeBinary(dir.path, {"cmd", "OUT.LST"});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(ReadFile(dir / "OUT.LST"), kRomListing);
    }
    {
        // A later line might still have named it: it is left as it was.
        SCOPED_TRACE("a stop while the command file is read");
        TempDir dir;
        WriteFile(dir / "cmd", kRomCommands);
        WriteFile(dir / "rom.bin", kRom);
        WriteFile(dir / "OUT.LST", old);
        const RunResult r =
            RunDadazeBinary(dir.path, {"cmd", "OUT.LST"}, FailingReads(dir / "rom.bin"));
        // Code 5 is EIO, given both in the message and as the exit status. Nobody types a key in
        // this run; the prompt itself settles on Abort.
        EXPECT_EQ(r.out, "File Read Error code 5\r\nAbort, Retry or Ignore ? A\r\n");
        EXPECT_EQ(r.status, 5);
        EXPECT_EQ(ReadFile(dir / "OUT.LST"), old);
    }
    {
        SCOPED_TRACE("the same stop with a listing file that did not exist");
        TempDir dir;
        WriteFile(dir / "cmd", kRomCommands);
        WriteFile(dir / "rom.bin", kRom);
        const RunResult r =
            RunDadazeBinary(dir.path, {"cmd", "OUT.LST"}, FailingReads(dir / "rom.bin"));
        EXPECT_EQ(r.status, 5);
        // Existence is checked first, so that the empty contents below stand for a file that was
        // created and not for a missing one.
        ASSERT_TRUE(FileExists(dir / "OUT.LST"));
        EXPECT_EQ(ReadFile(dir / "OUT.LST"), "");
    }
    {
        // Every input is known by then, so the file is emptied.
        SCOPED_TRACE("a stop after the command file: a warning that the console refuses");
        TempDir dir;
        // F002 holds 02, which is not an opcode, so marking it as code brings a warning. Without
        // it this run would print nothing, and the full console would have nothing to refuse.
        WriteFile(dir / "cmd", kRomCommands + "CODE F002\r\n");
        WriteFile(dir / "rom.bin", kRom);
        WriteFile(dir / "OUT.LST", old);
        RunOptions fullConsole;
        fullConsole.standardOutput = "/dev/full";
        const RunResult r = RunDadazeBinary(dir.path, {"cmd", "OUT.LST"}, fullConsole);
        EXPECT_EQ(r.status, 101);
        EXPECT_EQ(ReadFile(dir / "OUT.LST"), "");
    }
}

// The expected order is directive errors, warnings, the listing, then the closing note. Sharing
// one stream makes the order visible: console text held back in a buffer until after the listing
// would turn up in the wrong place.
TEST(ConsoleBeforeListing, MessagesAndWarningsPrecedeTheListingWhereverBothGo) {
    DADAZE_POSIX_PROGRAM_ONLY("/dev/stdout");
    TempDir dir;
    WriteFile(dir / "cmd", "XYZ\r\n" + kRomCommands + "CODE F002\r\n");
    WriteFile(dir / "rom.bin", kRom);
    const std::string messages =
        " Error : Unrecognised directive on line 1\r\n"
        " Warning : Bad opcode at/near address F002\r\n";
    const std::string note = "NB. Source error(s) detected.\r\n";
    // The listing file is standard output under another name: one stream.
    const RunResult r = RunDadazeBinary(dir.path, {"cmd", "/dev/stdout"});
    // The listing is the same as without the CODE line: the byte with the bad opcode stays in the
    // FCB data.
    EXPECT_EQ(r.out, messages + kRomListing + note);
    EXPECT_EQ(r.status, 2);
}

TEST(ConsoleBeforeListing, AConsoleThatFailsStopsTheRunBeforeTheListingIsWritten) {
    DADAZE_POSIX_PROGRAM_ONLY("/dev/full");
    TempDir dir;
    // XYZ is there to produce a message; the ROM commands alone leave the console empty, and the
    // write to /dev/full would not be put to the test.
    WriteFile(dir / "cmd", "XYZ\r\n" + kRomCommands);
    WriteFile(dir / "rom.bin", kRom);
    RunOptions fullConsole;
    fullConsole.standardOutput = "/dev/full";
    const RunResult r = RunDadazeBinary(dir.path, {"cmd", "OUT.LST"}, fullConsole);
    EXPECT_EQ(r.status, 101);
    EXPECT_EQ(ReadFile(dir / "OUT.LST"), "");
}

// The program is started once by its bare name and once with noArguments set; both runs must show
// the same usage text and end with status 1.
TEST(StartedUnusually, WithoutArgumentsTheUsageTextShows) {
    DADAZE_POSIX_PROGRAM_ONLY("a POSIX argument vector");
    TempDir dir;
    const std::filesystem::path binary = DadazeCommand({}).front();
    // The binary's own directory comes first, so that its name is found there before the system
    // directories.
    const std::string path = "PATH=" + binary.parent_path().string() + ":/usr/bin:/bin";
    RunOptions fromPath;
    fromPath.environment = {path};
    fromPath.programName = binary.filename().string();
    const RunResult byName = RunDadazeBinary(dir.path, {}, fromPath);
    EXPECT_EQ(byName.status, 1);
    // The prefix is 28 characters long, counting the leading CR and LF, and stops before the rest
    // of the title line.
    EXPECT_EQ(byName.out.substr(0, 28), "\r\nMC6800 Disassembler V2.0 -");

    RunOptions noArguments;
    noArguments.noArguments = true;
    // The "cmd" given here must not reach the program, as the output has to equal that of the run
    // by name.
    const RunResult bare = RunDadazeBinary(dir.path, {"cmd"}, noArguments);
    EXPECT_EQ(bare.status, 1);
    EXPECT_EQ(bare.out, byName.out);
}

TEST(ManyImages, EachImageFileIsClosedAfterItsLoad) {
    DADAZE_POSIX_PROGRAM_ONLY("a POSIX descriptor limit");
    // 100 images under a limit of 64 open descriptors: one stays open at a time.
    TempDir dir;
    std::string commands;
    std::string listing;
    // Image i holds the single byte i at 1000 + 2i (hex base), so image 10 is at 1014 with $0A and
    // the last, 99, at 10C6 with $63. The unused address between neighbours gives each image a
    // block of its own in the listing.
    for (int i = 0; i < 100; ++i) {
        const std::string name = "img" + std::to_string(i) + ".bin";
        // Built from a count and a character because image 0 consists of a zero byte, which a
        // plain C string would take as its end.
        WriteFile(dir / name, std::string(1, static_cast<char>(i)));
        // Room for four hex digits and the terminating zero; the highest address, 10C6, still
        // fits.
        char address[5];
        std::snprintf(address, sizeof address, "%04X", 0x1000 + 2 * i);
        commands += "LOAD " + name + " " + address + "\r\n";
        char line[64];
        std::snprintf(line, sizeof line, "\r\n%s            FCB     $%02X\r\n\r\n", address, i);
        listing += line;
    }
    WriteFile(dir / "cmd", commands);
    RunOptions limited;
    // If images stayed open, the descriptors would run out well before the hundredth LOAD, and the
    // later images would be missing from the listing.
    limited.openFileLimit = 64;
    const RunResult r = RunDadazeBinary(dir.path, {"cmd", "OUT.LST"}, limited);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadFile(dir / "OUT.LST"), listing);
}

TEST(DriveLetters, OnlyALetterAndAColonAreADrive) {
    DADAZE_POSIX_PROGRAM_ONLY("DOS names mapped onto a POSIX file system");
    // Each LOAD finds its image or reports it missing; the listing shows
    // which bytes came from where.
    TempDir dir;
    WriteFile(dir / "a.bin", "\x0A");
    WriteFile(dir / "z.bin", "\x1A");
    // On a POSIX file system a colon is an ordinary character, so this name and the next can exist
    // as they stand. Their bytes are the character codes of "~" and "1".
    WriteFile(dir / "~:t.bin", "\x7E");
    WriteFile(dir / "1:o.bin", "\x31");
    WriteFile(dir / "cmd",
              "LOAD A:A.BIN 0100\r\nLOAD Z:Z.BIN 0200\r\nLOAD a:a.bin 0300\r\n"
              "LOAD ~:T.BIN 0400\r\nLOAD 1:O.BIN 0500\r\nLOAD ~:A.BIN 0600\r\n"
              "LOAD @:A.BIN 0700\r\n");
    const RunResult r = RunDadazeBinary(dir.path, {"cmd", "OUT.LST"});
    // If "~:" or "@:" were dropped as a drive, a.bin would be found and these two lines would not
    // appear. "@" is the character just before "A", which tests the lower edge of the range.
    EXPECT_EQ(r.out,
              " Error - File missing or empty : ~:A.BIN\r\n"
              " Error - File missing or empty : @:A.BIN\r\n"
              "NB. Source error(s) detected.\r\n");
    EXPECT_EQ(r.status, 2);
    const std::string blank(12, ' ');
    // The blocks at 0100 and 0300 both show $0A, as A: and a: lead to the same a.bin. Nothing
    // appears for 0600 and 0700, whose images were missing.
    EXPECT_EQ(ReadFile(dir / "OUT.LST"),
              "\r\n0100" + blank + "FCB     $0A\r\n\r\n" + "\r\n0200" + blank +
                  "FCB     $1A\r\n\r\n" + "\r\n0300" + blank + "FCB     $0A\r\n\r\n" + "\r\n0400" +
                  blank + "FCB     $7E\r\n\r\n" + "\r\n0500" + blank + "FCB     $31\r\n\r\n");
}

TEST(OutOfMemory, EveryAllocationThatFailsStopsWith203) {
    DADAZE_POSIX_PROGRAM_ONLY("a preloaded library");
#ifdef DADAZE_SANITIZED
    GTEST_SKIP() << "the sanitizer's allocator takes the place of the one the shim starves";
#else
    // From the first allocation of main to the last, each in turn fails (and
    // every one after it): the run stops with 203 and its message, having
    // written a beginning of what a clean run writes.
    TempDir dir;
    WriteFile(dir / "cmd", "XYZ\r\n" + kRomCommands);
    WriteFile(dir / "rom.bin", kRom);
    // The yardstick for the starved runs: status 2 because of the XYZ line, with messages and
    // listing together on standard output, since no output name is given.
    const RunResult clean = RunDadazeBinary(dir.path, {"cmd"});
    ASSERT_EQ(clean.status, 2);
    const std::string message = "Run-time error 203 : out of memory\r\n";
    // Counted so that a shim that has no effect is noticed: the first run would then match the
    // clean one, and the loop would end with no stops at all.
    int stops = 0;
    // The loop has no condition of its own. It ends at the first run that does not stop with 203,
    // which must then equal the clean run in full.
    for (int allowed = 0;; ++allowed) {
        SCOPED_TRACE("allocations allowed: " + std::to_string(allowed));
        RunOptions starved;
        starved.environment = {"LD_PRELOAD=" DADAZE_SHIM_DIR "/libfail_new.so",
                               "DADAZE_FAIL_NEW_AFTER=" + std::to_string(allowed)};
        const RunResult r = RunDadazeBinary(dir.path, {"cmd"}, starved);
        if (r.status != 203) {
            EXPECT_EQ(r.out, clean.out);
            EXPECT_EQ(r.status, clean.status);
            break;
        }
        ++stops;
        // Keeps the subtraction below from wrapping around when the output is shorter than the
        // message.
        ASSERT_GE(r.out.size(), message.size());
        // What came before the message. A run that fails before writing anything leaves this
        // empty, which still counts as a beginning of the clean output.
        const std::string before = r.out.substr(0, r.out.size() - message.size());
        EXPECT_EQ(r.out.substr(before.size()), message);
        EXPECT_EQ(clean.out.substr(0, before.size()), before);
        // A bound for a program that would answer 203 however much memory it is allowed.
        ASSERT_LT(allowed, 100000) << "the run never ends";
    }
    // The memory model alone is 512 allocations.
    EXPECT_GT(stops, 512);
#endif
}

}  // namespace
}  // namespace dadaze::test
