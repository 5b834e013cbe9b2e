// The operator prompt of the real binary: a read of the image fails (the
// fail_read shim, preloaded, makes it fail), and the operator answers at the
// program's controlling terminal, here a pseudo-terminal that the test holds.
// Standard input is /dev/null all along, so an answer can only come from the
// terminal. Each run checks the console bytes, the exit status and that the
// terminal has its own mode back, whatever way the prompt ended.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "run_binary.h"

#ifndef DADAZE_SHIM_DIR
#define DADAZE_SHIM_DIR "."
#endif

namespace dadaze::test {
namespace {

const std::string kPrompt = "Abort, Retry or Ignore ? ";
const char kImageName[] = "IMG.BIN";

std::string ReadErrorLine(int error) {
    return "File Read Error code " + std::to_string(error) + "\r\n";
}

// The settings that the program must hand back as it found them.
bool SameMode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// The environment of a run whose reads of `image` fail with `error`, the
// first `times` times (every time when negative).
std::vector<std::string> FailingReads(const std::string& image, int error, int times) {
    return {
        "LD_PRELOAD=" DADAZE_SHIM_DIR "/libfail_read.so",
        "DADAZE_FAIL_READ_FILE=" + image,
        "DADAZE_FAIL_READ_ERRNO=" + std::to_string(error),
        "DADAZE_FAIL_READ_TIMES=" + std::to_string(times),
    };
}

// The sanitizer runtime of an instrumented binary refuses to start behind a
// preloaded library unless told not to check the order. The children inherit
// the setting from this process's environment, where a sanitizer build's
// options already are; it is put back when the test ends.
struct PreloadAllowed {
    std::optional<std::string> saved;
    PreloadAllowed() {
        std::string options = "verify_asan_link_order=0";
        if (const char* given = std::getenv("ASAN_OPTIONS"); given != nullptr) {
            saved = given;
            if (*given != '\0') {
                options = std::string(given) + ":" + options;
            }
        }
        ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    }
    ~PreloadAllowed() {
        if (saved) {
            ::setenv("ASAN_OPTIONS", saved->c_str(), 1);
        } else {
            ::unsetenv("ASAN_OPTIONS");
        }
    }
    PreloadAllowed(const PreloadAllowed&) = delete;
    PreloadAllowed& operator=(const PreloadAllowed&) = delete;
};

// What the operator does once the prompt shows.
enum class Action { Keys, Signal, HangUp, Steps };

// Keys typed one burst at a time, each after a pause, so that the program
// gets them in separate reads.
struct KeyStep {
    int pauseMs;
    std::string keys;
};

struct TerminalRun {
    std::string out;  // standard output, byte for byte
    int status = -1;  // exit status; 128 + signal number when killed
    bool sawPrompt = false;
    termios before{};              // the terminal's mode before the run
    termios during{};              // while the prompt waits
    std::optional<termios> after;  // after the run; none when the terminal was hung up
    std::string terminalOutput;    // what reached the terminal after the typed-ahead echo
};

void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ASSERT_GT(n, 0) << std::strerror(errno);
        done += static_cast<std::size_t>(n);
    }
}

// How long a run may stay silent before it counts as hung.
constexpr int kSilenceLimitMs = 20000;

// Appends one read's worth of `fd` to `into`; false at the end, on an error,
// or when nothing comes within the silence limit (then `hung` is set).
bool ReadSome(int fd, std::string& into, bool* hung = nullptr) {
    char buffer[4096];
    for (;;) {
        struct pollfd request {
            fd, POLLIN, 0
        };
        const int ready = ::poll(&request, 1, kSilenceLimitMs);
        if (ready == 0) {
            if (hung != nullptr) {
                *hung = true;
            }
            return false;
        }
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return false;
    }
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The file that holds dadaze-suggest's standard output after a run at the terminal.
constexpr const char* kSuggestOutput = "SUGGEST.OUT";

// Runs dadaze with a pseudo-terminal as its controlling terminal. `typedAhead`
// is typed (and echoed by the terminal) before the program starts; once the
// prompt shows, `action` happens: `keys` are typed, `signal` is sent, or the
// terminal hangs up. With `suggest` the program is dadaze-suggest: its
// standard error is what `out` holds, and its standard output goes to
// kSuggestOutput.
TerminalRun RunAtTerminal(const std::string& directory, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment,
                          const std::string& typedAhead, Action action, const std::string& keys,
                          int signalNumber = 0, bool ignoreHangUp = false,
                          const std::vector<KeyStep>& steps = {}, bool suggest = false) {
    TerminalRun run;
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return run;
    }
    ::tcgetattr(slave, &run.before);
    int outPipe[2];
    int goPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(goPipe) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return run;
    }

    std::vector<std::string> env = EnvironmentWith(environment);
    std::vector<char*> envp = PointersTo(env);
    std::vector<std::string> args = suggest ? SuggestCommand(arguments) : DadazeCommand(arguments);
    std::vector<char*> argv = PointersTo(args);
    const std::string suggestOutput = directory + "/" + kSuggestOutput;

    const pid_t pid = ::fork();
    if (pid == 0) {
        // A session of its own with the pseudo-terminal as its controlling
        // terminal, reached only through /dev/tty. (wine makes a console of
        // the terminal that is its standard input, so the Windows program's
        // keyboard is the terminal only when standard input is it too.)
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(TestingWindowsProgram() ? slave : devNull, STDIN_FILENO);
        if (suggest) {
            ::dup2(::open(suggestOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                   STDOUT_FILENO);
            ::dup2(outPipe[1], STDERR_FILENO);
        } else {
            ::dup2(outPipe[1], STDOUT_FILENO);
        }
        ::close(devNull);
        ::close(slave);
        ::close(master);
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        ::close(goPipe[1]);
        ::signal(SIGHUP, ignoreHangUp ? SIG_IGN : SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        char go = 0;
        while (::read(goPipe[0], &go, 1) < 0 && errno == EINTR) {
        }
        ::close(goPipe[0]);
        if (::chdir(directory.c_str()) != 0) {
            ::_exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(goPipe[0]);

    // The keys typed ahead are in the terminal, echoed, before the program starts.
    if (!typedAhead.empty()) {
        WriteAll(master, typedAhead);
        std::string echo;
        while (echo.size() < typedAhead.size() && ReadSome(master, echo)) {
        }
        EXPECT_EQ(echo, typedAhead);
    }
    WriteAll(goPipe[1], "g");
    ::close(goPipe[1]);

    bool hung = false;
    while (!(run.sawPrompt = EndsWith(run.out, kPrompt)) && ReadSome(outPipe[0], run.out, &hung)) {
    }
    if (run.sawPrompt) {
        ::tcgetattr(slave, &run.during);
        switch (action) {
            case Action::Keys:
                WriteAll(master, keys);
                break;
            case Action::Signal:
                ::kill(pid, signalNumber);
                break;
            case Action::HangUp:
                ::close(master);
                master = -1;
                break;
            case Action::Steps:
                for (const KeyStep& step : steps) {
                    ::usleep(static_cast<useconds_t>(step.pauseMs) * 1000);
                    WriteAll(master, step.keys);
                }
                break;
        }
    }
    while (!hung && ReadSome(outPipe[0], run.out, &hung)) {
    }
    if (hung) {
        ADD_FAILURE() << "the run hangs: nothing for " << kSilenceLimitMs << " ms";
        ::kill(pid, SIGKILL);
    }
    ::close(outPipe[0]);
    int waitStatus = 0;
    while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    if (master >= 0) {
        termios mode{};
        ::tcgetattr(slave, &mode);
        run.after = mode;
        // Nothing is left to read unless the program wrote to the terminal or
        // the terminal echoed a key.
        struct pollfd request {
            master, POLLIN, 0
        };
        if (::poll(&request, 1, 0) > 0 && (request.revents & POLLIN) != 0) {
            ReadSome(master, run.terminalOutput);
        }
        ::close(master);
    }
    ::close(slave);
    return run;
}

// A run suspended at the prompt by Ctrl-Z and continued, the way a shell
// with job control does it: a process that stands for the shell leads the
// terminal's session, and dadaze runs in a process group of its own in the
// foreground, so that the terminal's Ctrl-Z stops it.
struct SuspendedRun {
    std::string out;
    int status = -1;
    bool sawPrompt = false;
    bool stopped = false;
    termios before{};
    termios whileStopped{};
    bool promptModeAgain = false;  // single keys again after it was continued
};

// Reads a number written as text by the other end of `fd`, up to a newline.
long ReadNumberLine(int fd) {
    std::string text;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') {
        text.push_back(c);
    }
    return text.empty() ? -1 : std::stol(text);
}

[[noreturn]] void StandInForTheShell(int slave, int reportFd, int outFd, int master,
                                     const std::string& directory, std::vector<char*>& argv,
                                     std::vector<char*>& envp) {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::close(master);
    int goPipe[2];
    if (::pipe(goPipe) != 0) {
        ::_exit(126);
    }
    const pid_t job = ::fork();
    if (job == 0) {
        ::setpgid(0, 0);
        char go = 0;
        while (::read(goPipe[0], &go, 1) < 0 && errno == EINTR) {
        }
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(outFd, STDOUT_FILENO);
        for (int signalNumber : {SIGTSTP, SIGCONT, SIGINT, SIGTTOU}) {
            ::signal(signalNumber, SIG_DFL);
        }
        if (::chdir(directory.c_str()) != 0) {
            ::_exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::setpgid(job, job);
    ::signal(SIGTTOU, SIG_IGN);
    ::tcsetpgrp(slave, job);
    const std::string pidLine = std::to_string(job) + "\n";
    ::write(reportFd, pidLine.data(), pidLine.size());
    ::write(goPipe[1], "g", 1);
    for (;;) {
        int waitStatus = 0;
        if (::waitpid(job, &waitStatus, WUNTRACED) < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::_exit(125);
        }
        const int code = WIFSTOPPED(waitStatus)  ? -1
                         : WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus)
                                                 : 128 + WTERMSIG(waitStatus);
        const std::string line = std::to_string(code) + "\n";
        ::write(reportFd, line.data(), line.size());
        if (code >= 0) {
            ::_exit(0);
        }
    }
}

SuspendedRun RunSuspendedAtTerminal(const std::string& directory,
                                    const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& environment,
                                    const std::string& answer) {
    SuspendedRun run;
    int master = -1;
    int slave = -1;
    int outPipe[2];
    int reportPipe[2];
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || ::pipe(outPipe) != 0 ||
        ::pipe(reportPipe) != 0) {
        ADD_FAILURE() << "openpty or pipe: " << std::strerror(errno);
        return run;
    }
    ::tcgetattr(slave, &run.before);
    std::vector<std::string> env = EnvironmentWith(environment);
    std::vector<char*> envp = PointersTo(env);
    std::vector<std::string> args = DadazeCommand(arguments);
    std::vector<char*> argv = PointersTo(args);
    const pid_t shell = ::fork();
    if (shell == 0) {
        ::close(outPipe[0]);
        ::close(reportPipe[0]);
        StandInForTheShell(slave, reportPipe[1], outPipe[1], master, directory, argv, envp);
    }
    ::close(outPipe[1]);
    ::close(reportPipe[1]);
    const long job = ReadNumberLine(reportPipe[0]);
    bool hung = false;
    while (job > 0 && !(run.sawPrompt = EndsWith(run.out, kPrompt)) &&
           ReadSome(outPipe[0], run.out, &hung)) {
    }
    if (run.sawPrompt) {
        WriteAll(master, "\x1a");  // Ctrl-Z
        run.stopped = ReadNumberLine(reportPipe[0]) == -1;
        ::tcgetattr(slave, &run.whileStopped);
        ::kill(static_cast<pid_t>(job), SIGCONT);
        for (int tries = 0; tries < 200 && !run.promptModeAgain; ++tries) {
            termios mode{};
            ::tcgetattr(slave, &mode);
            run.promptModeAgain = (mode.c_lflag & (ICANON | ECHO)) == 0;
            if (!run.promptModeAgain) {
                ::usleep(10000);
            }
        }
        WriteAll(master, answer);
    }
    while (!hung && ReadSome(outPipe[0], run.out, &hung)) {
    }
    if (hung) {
        ADD_FAILURE() << "the run hangs: nothing for " << kSilenceLimitMs << " ms";
        ::kill(static_cast<pid_t>(job), SIGKILL);
    }
    run.status = static_cast<int>(ReadNumberLine(reportPipe[0]));
    ::close(outPipe[0]);
    ::close(reportPipe[0]);
    ::kill(shell, SIGKILL);
    while (::waitpid(shell, nullptr, 0) < 0 && errno == EINTR) {
    }
    ::close(master);
    ::close(slave);
    return run;
}

// A scratch directory with a command file that loads IMG.BIN at 1000; the
// listing goes to OUT.LST, so standard output holds only the console.
struct PromptFixture {
    TempDir dir;
    PromptFixture(const std::string& image = Pattern(1100)) {
        WriteFile(dir / "CMD.TXT", "LOAD IMG.BIN 1000\r\n");
        WriteFile(dir / kImageName, image);
    }
    std::vector<std::string> Arguments() const { return {"CMD.TXT", "OUT.LST"}; }
    std::string Image() const { return dir / kImageName; }
    std::string Listing() const { return ReadFile(dir / "OUT.LST"); }
};

// The listing of an image read without trouble, to hold a prompted run against.
std::string CleanListing(const std::string& image) {
    PromptFixture clean(image);
    const RunResult result = RunDadazeBinary(clean.dir.path, clean.Arguments());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    return clean.Listing();
}

void ExpectPromptMode(const TerminalRun& run) {
    EXPECT_TRUE(run.sawPrompt);
    EXPECT_EQ(run.during.c_lflag & (ICANON | ECHO), 0u) << "single keys, no echo at the prompt";
    EXPECT_NE(run.during.c_lflag & ISIG, 0u) << "Ctrl-C still interrupts";
    EXPECT_NE(run.before.c_lflag & ICANON, 0u);
    EXPECT_NE(run.before.c_lflag & ECHO, 0u);
}

struct AnswerCase {
    const char* name;
    std::string typedAhead;
    std::string keys;
    int error;
    int failures;     // how many reads fail; negative: all of them
    std::string out;  // the whole console
    int status;
    std::string listingImage;  // the image whose clean listing the run must give; empty: none
};

TEST(PromptAtTerminal, AnswersComeFromTheTerminalAndItsModeIsRestored) {
    DADAZE_POSIX_PROGRAM_ONLY("a preloaded library and a POSIX terminal");
    const PreloadAllowed preload;
    const std::string image = Pattern(1100);
    const std::string zeroedFirstBlock = std::string(512, '\0') + image.substr(512);
    const AnswerCase cases[] = {
        {"retry, past typed-ahead, stray keys and cursor keys", "a",
         "x\x1b[A\x1bOA\x1b[1;5A\x1b[[Ar", EIO, 1, ReadErrorLine(EIO) + kPrompt + "R\r\n", 0,
         image},
        {"ignore puts zeros in place of the block", "", "i", EIO, 1,
         ReadErrorLine(EIO) + kPrompt + "I\r\n", 0, zeroedFirstBlock},
        {"abort ends with the error number", "", "a", EIO, -1,
         ReadErrorLine(EIO) + kPrompt + "A\r\n", EIO, ""},
        {"abort in upper case, another error", "I", "qA", EACCES, -1,
         ReadErrorLine(EACCES) + kPrompt + "A\r\n", EACCES, ""},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        PromptFixture fixture(image);
        const TerminalRun run = RunAtTerminal(fixture.dir.path, fixture.Arguments(),
                                              FailingReads(fixture.Image(), c.error, c.failures),
                                              c.typedAhead, Action::Keys, c.keys);
        ExpectPromptMode(run);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.status, c.status);
        ASSERT_TRUE(run.after.has_value());
        EXPECT_TRUE(SameMode(run.before, *run.after));
        EXPECT_EQ(run.terminalOutput, "") << "no echo, nothing written to the terminal";
        if (!c.listingImage.empty()) {
            EXPECT_TRUE(fixture.Listing() == CleanListing(c.listingImage))
                << "the listing differs from that of the image read cleanly";
        }
    }
}

TEST(PromptAtTerminal, SignalsAtThePromptRestoreTheModeAndKeepTheirEffect) {
    DADAZE_POSIX_PROGRAM_ONLY("a preloaded library and a POSIX terminal");
    const PreloadAllowed preload;
    struct Case {
        const char* name;
        Action action;
        std::string keys;
        int signalNumber;
    };
    const Case cases[] = {
        {"Ctrl-C typed", Action::Keys, "\x03", SIGINT},
        {"SIGINT", Action::Signal, "", SIGINT},
        {"SIGTERM", Action::Signal, "", SIGTERM},
        {"SIGHUP", Action::Signal, "", SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PromptFixture fixture;
        const TerminalRun run = RunAtTerminal(fixture.dir.path, fixture.Arguments(),
                                              FailingReads(fixture.Image(), EIO, -1), "", c.action,
                                              c.keys, c.signalNumber);
        ExpectPromptMode(run);
        EXPECT_EQ(run.out, ReadErrorLine(EIO) + kPrompt);
        EXPECT_EQ(run.status, 128 + c.signalNumber);
        ASSERT_TRUE(run.after.has_value());
        EXPECT_TRUE(SameMode(run.before, *run.after));
    }
}

TEST(PromptAtTerminal, KeysThatArriveOneByOneAreTakenAsTheyCome) {
    DADAZE_POSIX_PROGRAM_ONLY("a preloaded library and a POSIX terminal");
    const PreloadAllowed preload;
    struct Case {
        const char* name;
        std::vector<KeyStep> steps;
        std::string answer;
        int status;
    };
    // Longer than the program keeps of a key: one escape sequence of 70 bytes.
    std::string longSequence = "\x1b[";
    for (int i = 0; i < 34; ++i) {
        longSequence += "1;";
    }
    longSequence += "A";
    const Case cases[] = {
        {"a rejected key, then the answer later", {{0, "x"}, {300, "r"}}, "R", 0},
        {"a lone Escape, then keys after pauses", {{0, "\x1b"}, {300, "["}, {300, "i"}}, "I", 0},
        {"an Escape key that is no cursor key when its rest comes late",
         {{0, "\x1b"}, {300, "[A"}},
         "A",
         EIO},
        {"a burst longer than the key buffer",
         {{0, std::string(40, 'x') + longSequence + "r"}},
         "R",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PromptFixture fixture;
        const TerminalRun run = RunAtTerminal(fixture.dir.path, fixture.Arguments(),
                                              FailingReads(fixture.Image(), EIO, 1), "",
                                              Action::Steps, "", 0, false, c.steps);
        ExpectPromptMode(run);
        EXPECT_EQ(run.out, ReadErrorLine(EIO) + kPrompt + c.answer + "\r\n");
        EXPECT_EQ(run.status, c.status);
        ASSERT_TRUE(run.after.has_value());
        EXPECT_TRUE(SameMode(run.before, *run.after));
    }
}

TEST(PromptAtTerminal, CtrlZGivesTheTerminalBackAndTheContinuedPromptTakesOneKey) {
    DADAZE_POSIX_PROGRAM_ONLY("a preloaded library and a POSIX terminal");
    const PreloadAllowed preload;
    PromptFixture fixture;
    const SuspendedRun run = RunSuspendedAtTerminal(fixture.dir.path, fixture.Arguments(),
                                                    FailingReads(fixture.Image(), EIO, 1), "r");
    EXPECT_TRUE(run.sawPrompt);
    EXPECT_TRUE(run.stopped);
    EXPECT_TRUE(SameMode(run.before, run.whileStopped)) << "echo and lines while stopped";
    EXPECT_TRUE(run.promptModeAgain) << "single keys again once continued";
    EXPECT_EQ(run.out, ReadErrorLine(EIO) + kPrompt + "R\r\n");
    EXPECT_EQ(run.status, 0);
}

TEST(PromptAtTerminal, ATerminalModeThatCannotBeRestoredStopsTheRun) {
    DADAZE_POSIX_PROGRAM_ONLY("a preloaded library and a POSIX terminal");
    const PreloadAllowed preload;
    struct Case {
        const char* name;
        int error;
        int times;  // failing calls of tcsetattr from the restore on; negative: all
        std::string out;
        int status;
    };
    const Case cases[] = {
        {"an interrupted restore is made again", EINTR, 1, ReadErrorLine(EIO) + kPrompt + "R\r\n",
         0},
        {"a restore that fails once is tried again", EIO, 1, ReadErrorLine(EIO) + kPrompt + "R\r\n",
         0},
        {"a restore that fails twice is tried a third time", ENOTTY, 2,
         ReadErrorLine(EIO) + kPrompt + "R\r\n", 0},
        {"a restore that keeps failing", EINVAL, -1,
         ReadErrorLine(EIO) + kPrompt + "R\r\nRun-time error " + std::to_string(EINVAL) +
             " : restoring the terminal's mode (Invalid argument)\r\n",
         EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PromptFixture fixture;
        std::vector<std::string> environment = FailingReads(fixture.Image(), EIO, 1);
        environment.front() += ":" DADAZE_SHIM_DIR "/libfail_tcsetattr.so";
        environment.push_back("DADAZE_FAIL_TCSETATTR_FROM=2");
        environment.push_back("DADAZE_FAIL_TCSETATTR_ERRNO=" + std::to_string(c.error));
        environment.push_back("DADAZE_FAIL_TCSETATTR_TIMES=" + std::to_string(c.times));
        const TerminalRun run = RunAtTerminal(fixture.dir.path, fixture.Arguments(), environment,
                                              "", Action::Keys, "r");
        ExpectPromptMode(run);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.status, c.status);
        if (c.status == 0) {
            ASSERT_TRUE(run.after.has_value());
            EXPECT_TRUE(SameMode(run.before, *run.after));
        }
    }
}

TEST(PromptAtTerminal, ASingleKeyModeThatCannotBeTakenChangesNothing) {
    DADAZE_POSIX_PROGRAM_ONLY("a preloaded library and a POSIX terminal");
    const PreloadAllowed preload;
    // The first change of mode fails; the prompt then answers as without a
    // terminal, and the terminal keeps its own mode.
    for (const int error : {EIO, ENOTTY}) {
        SCOPED_TRACE(error);
        PromptFixture fixture;
        std::vector<std::string> environment = FailingReads(fixture.Image(), EIO, 1);
        environment.front() += ":" DADAZE_SHIM_DIR "/libfail_tcsetattr.so";
        environment.push_back("DADAZE_FAIL_TCSETATTR_FROM=1");
        environment.push_back("DADAZE_FAIL_TCSETATTR_ERRNO=" + std::to_string(error));
        environment.push_back("DADAZE_FAIL_TCSETATTR_TIMES=1");
        const TerminalRun run =
            RunAtTerminal(fixture.dir.path, fixture.Arguments(), environment, "", Action::Keys, "");
        EXPECT_EQ(run.out, ReadErrorLine(EIO) + kPrompt + "A\r\n");
        EXPECT_EQ(run.status, EIO);
        ASSERT_TRUE(run.after.has_value());
        EXPECT_TRUE(SameMode(run.before, *run.after)) << "echo and lines as before the run";
    }
}

// The Windows program's console keyboard, under wine at a terminal: keys
// one at a time without echo, keys without a character dropped, Ctrl-C
// ending the run with the console given back. (Keys typed ahead cannot be
// shown here: wine takes them from the terminal only when the program reads,
// so they never wait in the console's buffer to be thrown away.) The shim
// makes wine's read fail with EIO, which reaches the program as Windows'
// ERROR_NOT_READY (21).
TEST(PromptAtTerminal, TheWindowsConsoleKeyboard) {
    if (!TestingWindowsProgram()) {
        GTEST_SKIP() << "for the Windows program (DADAZE_TEST_PROGRAM)";
    }
    const PreloadAllowed preload;
    constexpr int kNotReady = 21;
    const std::string image = Pattern(1100);
    struct Case {
        const char* name;
        std::string typedAhead;
        std::vector<KeyStep> steps;
        std::string answer;
        int status;
    };
    const Case cases[] = {
        {"stray keys and a cursor key, then Retry",
         "",
         {{0, "x"}, {200, "\x1b[A"}, {200, "r"}},
         "R",
         0},
        {"Escape on its own, then Ignore", "", {{0, "\x1b"}, {300, "i"}}, "I", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PromptFixture fixture(image);
        const TerminalRun run = RunAtTerminal(fixture.dir.path, fixture.Arguments(),
                                              FailingReads(fixture.Image(), EIO, 1), c.typedAhead,
                                              Action::Steps, "", 0, false, c.steps);
        EXPECT_TRUE(run.sawPrompt);
        EXPECT_EQ(run.out, ReadErrorLine(kNotReady) + kPrompt + c.answer + "\r\n");
        EXPECT_EQ(run.status, c.status);
        ASSERT_TRUE(run.after.has_value());
        EXPECT_TRUE(SameMode(run.before, *run.after));
    }
    PromptFixture fixture(image);
    const TerminalRun interrupted =
        RunAtTerminal(fixture.dir.path, fixture.Arguments(), FailingReads(fixture.Image(), EIO, -1),
                      "", Action::Keys, "\x03");
    EXPECT_TRUE(interrupted.sawPrompt);
    EXPECT_EQ(interrupted.out, ReadErrorLine(kNotReady) + kPrompt);
    // The status that wine gives for Windows' STATUS_CONTROL_C_EXIT is its
    // own; what counts here is that the run ended there.
    ASSERT_TRUE(interrupted.after.has_value());
    EXPECT_TRUE(SameMode(interrupted.before, *interrupted.after));
}

TEST(PromptAtTerminal, ATerminalThatGoesAwayAnswersAbort) {
    DADAZE_POSIX_PROGRAM_ONLY("a preloaded library and a POSIX terminal");
    const PreloadAllowed preload;
    PromptFixture fixture;
    // SIGHUP ignored, as under nohup, so that the run sees the hang-up only
    // as the end of the terminal's input.
    const TerminalRun run =
        RunAtTerminal(fixture.dir.path, fixture.Arguments(), FailingReads(fixture.Image(), EIO, -1),
                      "", Action::HangUp, "", 0, true);
    ExpectPromptMode(run);
    EXPECT_EQ(run.out, ReadErrorLine(EIO) + kPrompt + "A\r\n");
    EXPECT_EQ(run.status, EIO);
}

TEST(PromptWithoutTerminal, AnswersAbortAtOnce) {
    const PreloadAllowed preload;
    // The Windows program, under wine, sees these read errors as Windows'
    // ERROR_NOT_READY and ERROR_ACCESS_DENIED.
    struct Case {
        int error;     // what the shim makes read() fail with
        int reported;  // the program's error number for it
    };
    const bool windows = TestingWindowsProgram();
    for (const Case c : {Case{EIO, windows ? 21 : EIO}, Case{EACCES, windows ? 5 : EACCES}}) {
        SCOPED_TRACE(c.error);
        PromptFixture fixture;
        RunOptions options;
        options.environment = FailingReads(fixture.Image(), c.error, -1);
        const RunResult result = RunDadazeBinary(fixture.dir.path, fixture.Arguments(), options);
        EXPECT_EQ(result.out, ReadErrorLine(c.reported) + kPrompt + "A\r\n");
        EXPECT_EQ(result.status, c.reported);
        EXPECT_EQ(fixture.Listing(), "");
    }
}

// dadaze-suggest asks as dadaze does: its console (as LF lines on standard
// error) shows the message and the prompt before the key is read, the answer
// is echoed, and the lines stay there however the run ends.
std::string SuggestReadError(int error, char answer) {
    return "File Read Error code " + std::to_string(error) + "\n" + kPrompt + answer + "\n";
}

// What dadaze-suggest writes for `image` read without trouble.
RunResult CleanSuggestRun(const std::string& image) {
    PromptFixture clean(image);
    const RunResult result = RunSuggestBinary(clean.dir.path, {"CMD.TXT"});
    EXPECT_EQ(result.status, 0);
    return result;
}

TEST(SuggestPromptAtTerminal, TheConsoleShowsBeforeTheKeyAndStays) {
    DADAZE_POSIX_SUGGEST_ONLY("a preloaded library and a POSIX terminal");
    const PreloadAllowed preload;
    const std::string image = Pattern(1100);
    const RunResult clean = CleanSuggestRun(image);
    const RunResult ignored = CleanSuggestRun(std::string(512, '\0') + image.substr(512));
    const struct {
        const char* name;
        std::string keys;
        int failures;
        std::string err;
        std::string out;
        int status;
    } cases[] = {
        {"retry", "xr", 1, SuggestReadError(EIO, 'R') + clean.err, clean.out, 0},
        {"ignore", "i", 1, SuggestReadError(EIO, 'I') + ignored.err, ignored.out, 0},
        {"abort", "a", -1, SuggestReadError(EIO, 'A'), "", EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromptFixture fixture(image);
        const TerminalRun run = RunAtTerminal(fixture.dir.path, {"CMD.TXT"},
                                              FailingReads(fixture.Image(), EIO, c.failures), "",
                                              Action::Keys, c.keys, 0, false, {}, true);
        ExpectPromptMode(run);
        EXPECT_EQ(run.out, c.err);
        EXPECT_EQ(ReadFile(fixture.dir / kSuggestOutput), c.out);
        EXPECT_EQ(run.status, c.status);
        ASSERT_TRUE(run.after.has_value());
        EXPECT_TRUE(SameMode(run.before, *run.after));
    }
}

TEST(SuggestPromptWithoutTerminal, AnswersAbortAndSaysSo) {
    DADAZE_POSIX_SUGGEST_ONLY("a preloaded library");
    const PreloadAllowed preload;
    PromptFixture fixture;
    RunOptions options;
    options.environment = FailingReads(fixture.Image(), EIO, -1);
    const RunResult result = RunSuggestBinary(fixture.dir.path, {"CMD.TXT"}, options);
    EXPECT_EQ(result.err, SuggestReadError(EIO, 'A'));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, EIO);
}

}  // namespace
}  // namespace dadaze::test
