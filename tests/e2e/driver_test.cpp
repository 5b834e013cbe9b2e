#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "run_binary.h"
#include "support/version.h"

namespace dadaze::test {
namespace {

std::string Usage() {
    return "\r\n"
           "MC6800 Disassembler V2.0 - dadaze, traces code from its entry points\r\n"
           "\r\n"
           "Usage :   DADAZE  Command_File  [Output_File]\r\n"
           "\r\n"
           "Command file example/format :\r\n"
           "\r\n"
           "* Load 0000-3FFF binary image\r\n"
           "LOAD  c:\\xyz\\image1.bin\r\n"
           "* Load A000-BFFF binary image\r\n"
           "LOAD  c:\\xyz\\image2.bin  A000\r\n"
           "* Explicitly define some special addresses\r\n"
           "RST  0000\r\n"
           "NMI  1F46\r\n"
           "SWI  A90C\r\n"
           "* Explicitly define some code & subr addresses\r\n"
           "CODE  08E7 09A3 118E\r\n"
           "SUBR  0344 08AA\r\n"
           "CODE  A204 A3F5\r\n";
}

// Two bytes at 1000 that nothing traces: a listing of one FCB line.
const std::string kTinyCommands = "LOAD tiny.bin 1000\r\n";
const std::string kTinyImage = Bytes({0x39, 0x01});
// The label column: three blanks after the address column, six for the
// missing label, three after it.
const std::string kTinyWithColumn =
    "\r\n1000" + std::string(3 + 6 + 3, ' ') + "FCB     $39,  $01\r\n\r\n";
const std::string kTinyWithoutColumn =
    "\r\n" + std::string(6 + 3, ' ') + "FCB     $39,  $01\r\n\r\n";

// A scratch directory holding the tiny command file as cmd.txt, an empty
// folder sub/ and nothing else.
struct TinyRun {
    TinyRun() {
        WriteFile(dir / "cmd.txt", kTinyCommands);
        WriteFile(dir / "tiny.bin", kTinyImage);
        ::mkdir((dir / "sub").c_str(), 0755);
    }
    TempDir dir;
};

TEST(DriverRun, Switches) {
    TinyRun run;
    const std::string version = "dadaze " + std::string(kVersion) + "\r\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int status;
    };
    // A switch begins with the system's own switch character; --help and
    // --version are known on every system.
    std::vector<Case> cases = {
        {{}, Usage(), 1},
        {{""}, Usage(), 1},
        {{"", "out.lst"}, Usage(), 1},
        {{"--help"}, Usage(), 0},
        {{"--help", "out.lst"}, Usage(), 0},
        {{"--version"}, version, 0},
        {{"--version", "out.lst"}, version, 0},
    };
    if (TestingWindowsProgram()) {
        cases.insert(cases.end(), {
                                      {{"/?"}, Usage(), 0},
                                      {{"/H"}, Usage(), 1},
                                      {{"/help"}, Usage(), 1},
                                  });
    } else {
        cases.insert(cases.end(), {
                                      {{"-h"}, Usage(), 0},
                                      {{"-H"}, Usage(), 1},
                                      {{"-"}, Usage(), 1},
                                      {{"--"}, Usage(), 1},
                                      {{"-x", "out.lst"}, Usage(), 1},
                                      {{"--verbose"}, Usage(), 1},
                                      {{"-help"}, Usage(), 1},
                                      // On POSIX "/" begins a path, not a switch.
                                      {{"/?"}, " Error - Could not open file : /?\r\n", 3},
                                  });
    }
    for (const Case& c : cases) {
        const RunResult r = RunDadazeBinary(run.dir.path, c.args);
        const std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.out, c.out) << shown;
        EXPECT_EQ(r.status, c.status) << shown;
    }
    EXPECT_FALSE(FileExists(run.dir / "out.lst"));
}

// A new listing file is made for reading and writing by everyone, less
// what the umask takes away, as every file a POSIX program creates; an
// existing one keeps its own mode.
TEST(DriverRun, ListingFileModeIsTheUmasks) {
    DADAZE_POSIX_PROGRAM_ONLY("POSIX file modes");
    TinyRun run;
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}, mode_t{0137}}) {
        ::unlink((run.dir / "out.lst").c_str());
        const mode_t before = ::umask(mask);
        const RunResult r = RunDadazeBinary(run.dir.path, {"cmd.txt", "out.lst"});
        ::umask(before);
        EXPECT_EQ(r.status, 0);
        struct stat info {};
        ASSERT_EQ(::stat((run.dir / "out.lst").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask) << std::oct << mask;
    }
    ASSERT_EQ(::chmod((run.dir / "out.lst").c_str(), 0640), 0);
    const mode_t before = ::umask(0);
    const RunResult again = RunDadazeBinary(run.dir.path, {"cmd.txt", "out.lst"});
    ::umask(before);
    EXPECT_EQ(again.status, 0);
    struct stat info {};
    ASSERT_EQ(::stat((run.dir / "out.lst").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640U);
    EXPECT_EQ(ReadFile(run.dir / "out.lst"), kTinyWithColumn);
}

TEST(DriverRun, AnAbsolutePathNamesTheCommandFile) {
    DADAZE_POSIX_PROGRAM_ONLY("POSIX absolute paths");
    TinyRun run;
    const RunResult r = RunDadazeBinary(run.dir.path, {run.dir / "cmd.txt", run.dir / "out.lst"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadFile(run.dir / "out.lst"), kTinyWithColumn);
}

struct StartCase {
    const char* what;
    std::vector<std::string> args;
    std::string out;
    int status;
};

TEST(DriverRun, FilesThatCannotBeOpened) {
    const std::vector<StartCase> cases = {
        {"missing command file",
         {"none.txt", "out.lst"},
         " Error - Could not open file : none.txt\r\n",
         3},
        {"command file is a directory",
         {"sub", "out.lst"},
         " Error - Could not open file : sub\r\n",
         3},
        {"output in a missing folder",
         {"cmd.txt", "nodir/out.lst"},
         " Error - Could not open file : nodir/out.lst\r\n",
         4},
        {"output is a directory", {"cmd.txt", "sub"}, " Error - Could not open file : sub\r\n", 4},
    };
    for (const StartCase& c : cases) {
        TinyRun run;
        const RunResult r = RunDadazeBinary(run.dir.path, c.args);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_FALSE(FileExists(run.dir / "out.lst")) << c.what;
        EXPECT_EQ(ReadFile(run.dir / "cmd.txt"), kTinyCommands) << c.what;
    }
}

TEST(DriverRun, OutputThatIsTheCommandFileLeavesItIntact) {
    for (const std::string name :
         {"cmd.txt", "./cmd.txt", "sub/../cmd.txt", "hard.txt", "soft.txt"}) {
        TinyRun run;
        ASSERT_EQ(::link((run.dir / "cmd.txt").c_str(), (run.dir / "hard.txt").c_str()), 0);
        ASSERT_EQ(::symlink("cmd.txt", (run.dir / "soft.txt").c_str()), 0);
        const RunResult r = RunDadazeBinary(run.dir.path, {"cmd.txt", name});
        EXPECT_EQ(r.out, " Error - Could not open file : " + name + "\r\n") << name;
        EXPECT_EQ(r.status, 4) << name;
        EXPECT_EQ(ReadFile(run.dir / "cmd.txt"), kTinyCommands) << name;
    }
}

TEST(DriverRun, AsmOutputNameDropsTheAddressColumn) {
    const std::vector<std::pair<std::string, const std::string*>> cases = {
        {"OUT.ASM", &kTinyWithoutColumn},
        {"out.asm", &kTinyWithoutColumn},
        {"C:\\WORK\\PROG.Asm", &kTinyWithoutColumn},
        {"x.aSm", &kTinyWithoutColumn},
        {"OUT.LST", &kTinyWithColumn},
        {"OUT.ASMX", &kTinyWithColumn},
        {"PROG.ASM.TXT", &kTinyWithColumn},
        {".ASM", &kTinyWithColumn},
        {"OUT_ASM", &kTinyWithColumn},
    };
    for (const auto& [name, listing] : cases) {
        // On Windows C: is a drive, not part of the name.
        if (TestingWindowsProgram() && name.find(':') != std::string::npos) {
            continue;
        }
        TinyRun run;
        const RunResult r = RunDadazeBinary(run.dir.path, {"cmd.txt", name});
        EXPECT_EQ(r.out, "") << name;
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(ReadFile(run.dir / name), *listing) << name;
    }
}

TEST(DriverRun, ListingToStandardOutputKeepsTheAddressColumn) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"cmd.txt"}, {"cmd.txt", ""}}) {
        TinyRun run;
        const RunResult r = RunDadazeBinary(run.dir.path, args);
        EXPECT_EQ(r.out, kTinyWithColumn) << args.size();
        EXPECT_EQ(r.status, 0) << args.size();
    }
}

TEST(DriverRun, ArgumentsAfterTheSecondAreIgnored) {
    TinyRun run;
    const RunResult r = RunDadazeBinary(run.dir.path, {"cmd.txt", "out.asm", "third.lst", "/?"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadFile(run.dir / "out.asm"), kTinyWithoutColumn);
    EXPECT_FALSE(FileExists(run.dir / "third.lst"));
}

TEST(DriverRun, CommentsOnlyGiveAnEmptyListing) {
    TempDir dir;
    WriteFile(dir / "cmd.txt", "* nothing is loaded\r\n*\r\n");
    WriteFile(dir / "out.lst", "old contents that must go\r\n");
    const RunResult r = RunDadazeBinary(dir.path, {"cmd.txt", "out.lst"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(FileExists(dir / "out.lst"));
    EXPECT_EQ(ReadFile(dir / "out.lst"), "");
}

// Errors of the command-file phase, then trace warnings, then the listing,
// then the closing note, whatever the order of the lines that raised them.
TEST(DriverRun, ConsoleAndListingShareStandardOutputInPhaseOrder) {
    TempDir dir;
    WriteFile(dir / "cmd.txt", "CODE 2000\r\nLOAD missing.bin\r\nLOAD tiny.bin 1000\r\n");
    WriteFile(dir / "tiny.bin", kTinyImage);
    const std::string messages =
        " Error - File missing or empty : MISSING.BIN\r\n"
        " Warning : Bad opcode at/near address 2000\r\n";
    const std::string note = "NB. Source error(s) detected.\r\n";

    const RunResult toConsole = RunDadazeBinary(dir.path, {"cmd.txt"});
    EXPECT_EQ(toConsole.out, messages + kTinyWithColumn + note);
    EXPECT_EQ(toConsole.status, 2);

    const RunResult toFile = RunDadazeBinary(dir.path, {"cmd.txt", "out.lst"});
    EXPECT_EQ(toFile.out, messages + note);
    EXPECT_EQ(toFile.status, 2);
    EXPECT_EQ(ReadFile(dir / "out.lst"), kTinyWithColumn);
}

TEST(DriverRun, FullMediumStopsWith101) {
    DADAZE_POSIX_PROGRAM_ONLY("/dev/full");
    TinyRun run;
    const RunResult listing = RunDadazeBinary(run.dir.path, {"cmd.txt", "/dev/full"});
    EXPECT_EQ(listing.out, "Run-time error 101 : writing /dev/full (No space left on device)\r\n");
    EXPECT_EQ(listing.status, 101);

    RunOptions fullConsole;
    fullConsole.standardOutput = "/dev/full";
    const RunResult console = RunDadazeBinary(run.dir.path, {"cmd.txt"}, fullConsole);
    EXPECT_EQ(console.status, 101);
    const RunResult usage = RunDadazeBinary(run.dir.path, {}, fullConsole);
    EXPECT_EQ(usage.status, 101);
}

TEST(DriverRun, FailedReadOfTheCommandFileStopsWithItsErrno) {
    DADAZE_POSIX_PROGRAM_ONLY("/proc/self/mem");
    // Reading the first page of a process's own memory fails with EIO.
    if (!FileExists("/proc/self/mem")) {
        GTEST_SKIP() << "no /proc/self/mem";
    }
    TempDir dir;
    ASSERT_EQ(::symlink("/proc/self/mem", (dir / "mem").c_str()), 0);
    const RunResult r = RunDadazeBinary(dir.path, {"mem", "out.lst"});
    EXPECT_EQ(r.out, "Run-time error 5 : reading mem (Input/output error)\r\n");
    EXPECT_EQ(r.status, EIO);
    EXPECT_EQ(ReadFile(dir / "out.lst"), "");
}

// Starts dadaze in `directory` with standard output on `outFd` (standard
// input and output both closed when negative), the default
// action for SIGPIPE and SIGXFSZ (so the program itself must guard against
// them) and, when given, a file-size limit. `closeFd` (the read end of the
// pipe, say) is closed in the child so that only the test holds it.
// Gives the process id.
pid_t StartDadaze(const std::string& directory, const std::vector<std::string>& arguments,
                  int outFd, int closeFd = -1, std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    std::vector<std::string> args = DadazeCommand(arguments);
    std::vector<char*> argv = PointersTo(args);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGXFSZ, SIG_DFL);
        if (closeFd >= 0) {
            ::close(closeFd);
        }
        if (fileSizeLimit) {
            const rlimit limit{*fileSizeLimit, *fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        if (outFd >= 0) {
            ::dup2(outFd, STDOUT_FILENO);
        } else {
            ::close(STDIN_FILENO);
            ::close(STDOUT_FILENO);
        }
        if (::chdir(directory.c_str()) != 0) {
            ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// The exit status, or 128 + the signal that killed the process.
int WaitForStatus(pid_t pid) {
    int waitStatus = 0;
    while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

TEST(DriverRun, ReaderThatWentAwayStopsWithEpipeNotASignal) {
    DADAZE_POSIX_PROGRAM_ONLY("SIGPIPE");
    // 32 KB of zeros: no vector resolves, so the listing is 4096 FCB lines,
    // far more than a pipe holds.
    TempDir dir;
    WriteFile(dir / "cmd.txt", "LOAD zeros.bin 0000\r\n");
    WriteFile(dir / "zeros.bin", std::string(0x8000, '\0'));
    for (const std::size_t readFirst : {std::size_t{0}, std::size_t{1000}}) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        if (readFirst == 0) {
            ::close(fds[0]);
        }
        const pid_t pid = StartDadaze(dir.path, {"cmd.txt"}, fds[1], readFirst > 0 ? fds[0] : -1);
        ::close(fds[1]);
        if (readFirst > 0) {
            std::string head;
            char buffer[256];
            while (head.size() < readFirst) {
                const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
                ASSERT_GT(n, 0);
                head.append(buffer, static_cast<std::size_t>(n));
            }
            EXPECT_EQ(head.substr(0, 23), "\r\n0000" + std::string(12, ' ') + "FCB  ");
            ::close(fds[0]);
        }
        EXPECT_EQ(WaitForStatus(pid), EPIPE) << "after reading " << readFirst << " bytes";
    }
}

TEST(DriverRun, ListingBeyondTheFileSizeLimitStopsWithEfbig) {
    DADAZE_POSIX_PROGRAM_ONLY("a file-size limit");
    TempDir dir;
    WriteFile(dir / "cmd.txt", "LOAD zeros.bin 0000\r\n");
    WriteFile(dir / "zeros.bin", std::string(0x8000, '\0'));
    const std::string console = dir / "console.txt";
    // The limit is below the size of the image file, which is written already.
    const int outFd = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(outFd, 0);
    const pid_t pid = StartDadaze(dir.path, {"cmd.txt", "out.lst"}, outFd, -1, 4096);
    ::close(outFd);
    EXPECT_EQ(WaitForStatus(pid), EFBIG);
    EXPECT_EQ(ReadFile(console), "Run-time error 27 : writing out.lst (File too large)\r\n");
    EXPECT_EQ(ReadFile(dir / "out.lst").size(), 4096u);
}

TEST(DriverRun, ClosedStandardOutputNeverLetsConsoleTextIntoTheListing) {
    DADAZE_POSIX_PROGRAM_ONLY("closed POSIX descriptors");
    // The load errors are console text; with standard input and output closed
    // it must neither reach the listing (the command file would take
    // descriptor 0 and the listing descriptor 1) nor pass as written: the
    // run ends with EBADF.
    TempDir dir;
    // More console text than the console buffers, so that some of it is
    // written while the listing is open.
    std::string commands;
    for (int i = 0; i < 3000; ++i) {
        commands += "LOAD missing.bin\r\n";
    }
    WriteFile(dir / "cmd.txt", commands + "LOAD one.bin 0100\r\n");
    WriteFile(dir / "one.bin", Bytes({0x39}));
    const pid_t pid = StartDadaze(dir.path, {"cmd.txt", "out.lst"}, -1);
    EXPECT_EQ(WaitForStatus(pid), EBADF);
    // The first console write fails and ends the run before the listing phase.
    EXPECT_EQ(ReadFile(dir / "out.lst"), "");
}

}  // namespace
}  // namespace dadaze::test
