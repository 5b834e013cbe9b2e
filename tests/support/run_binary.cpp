/*
 * Starts the programs under test as child processes and returns their output and exit status, with
 * helpers for folders, files, environments and command lines. A command comes from environment
 * variables or, failing those, from names fixed at compile time. Run makes the pipes, argv and
 * envp before it forks; the child then sets itself up and execs while the parent drains the pipes
 * and only afterwards waits. Waiting first could hang for ever on a child blocked by a full pipe.
 */
#include "run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#ifndef DADAZE_BINARY
// The build may define these three names beforehand; the plain ones here apply only when it has
// not.
#define DADAZE_BINARY "dadaze"
#endif
#ifndef DADAZE_SUGGEST_BINARY
#define DADAZE_SUGGEST_BINARY "dadaze-suggest"
#endif
#ifndef DADAZE_CRASM_BINARY
#define DADAZE_CRASM_BINARY "dadaze-crasm"
#endif

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace dadaze::test {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp writes over the six X in place, so the pattern must
    // be a writable string.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/dadaze-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path = pattern;
}

TempDir::~TempDir() {
    // A destructor must not throw, so both calls take an error code and what goes wrong is
    // dropped.
    std::error_code ignored;
    // Give back write permission that a test may have taken away.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // Binary mode writes the bytes as given, line ends included, and an existing file is replaced.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so a caller who must tell missing
    // from empty asks FileExists.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool FileExists(const std::string& path) {
    // Tests for existence only: a directory counts too, and an unreadable file is still there.
    return ::access(path.c_str(), F_OK) == 0;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) {
        bytes.push_back(static_cast<char>(v));
    }
    return bytes;
}

// The given entries come first and push out inherited ones of the same name: "TMPDIR=/x" in
// `extra` drops the TMPDIR of the test's own environment.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> env = extra;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        // Without an equals sign find gives npos, and substr then takes the whole entry as the
        // name.
        const std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& given : extra) {
            replaced = replaced || std::string_view(given).substr(0, given.find('=')) == name;
        }
        if (!replaced) {
            env.emplace_back(entry);
        }
    }
    return env;
}

namespace {

// The full path of a program named without one, found along PATH.
std::string FoundOnPath(const std::string& name) {
    // A name with a slash is already a path and is not searched for, as in a shell.
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string candidate = std::string(rest.substr(0, colon)) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        // Cuts off the directory just tried: "/usr/bin:/bin" leaves "/bin", and after that an
        // empty view ends the loop.
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    // A name found nowhere is returned unchanged, which leaves the failure to show when the
    // program is started.
    return name;
}

// An unset variable and an empty one look the same to the callers.
std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The program that the variable `name` names, started through
// DADAZE_TEST_LAUNCHER when that is set; `built` when the variable is unset.
std::vector<std::string> ProgramOf(const char* name, const char* built) {
    const std::string program = Setting(name);
    if (program.empty()) {
        // The launcher is not looked at here, so it applies only to a program named by the
        // variable.
        return {built};
    }
    const std::string launcher = Setting("DADAZE_TEST_LAUNCHER");
    if (launcher.empty()) {
        return {program};
    }
    // The launcher needs its full path because StartChild normally uses execve, which does not
    // search PATH.
    return {FoundOnPath(launcher), program};
}

bool IsWindowsProgram(const char* name) {
    const std::string program = Setting(name);
    // The length is checked first, since size() - 4 would wrap round for a shorter name. Only a
    // small-letter ending matches.
    return program.size() >= 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
}

}  // namespace

std::vector<std::string> ProgramUnderTest() {
    return ProgramOf("DADAZE_TEST_PROGRAM", DADAZE_BINARY);
}

bool TestingWindowsProgram() {
    return IsWindowsProgram("DADAZE_TEST_PROGRAM");
}

bool TestingWindowsCrasm() {
    return IsWindowsProgram("DADAZE_TEST_CRASM");
}

bool TestingWindowsSuggest() {
    return IsWindowsProgram("DADAZE_TEST_SUGGEST");
}

std::vector<std::string> DadazeCommand(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = ProgramUnderTest();
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// The pointers lead into `strings`, so that vector must outlive them and stay unchanged. The null
// at the end is what exec needs to find the end of the list.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

std::string Pattern(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        // Values run from 1 to 251 and start again, so no byte is zero. As 251 is odd, blocks of a
        // power of two do not repeat: byte 0 is 1 but byte 256 is 6, which shows up a misplaced
        // block.
        bytes[i] = static_cast<char>(1 + i % 251);
    }
    return bytes;
}

std::vector<std::string> SuggestCommand(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = ProgramOf("DADAZE_TEST_SUGGEST", DADAZE_SUGGEST_BINARY);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

std::vector<std::string> CrasmCommand(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = ProgramOf("DADAZE_TEST_CRASM", DADAZE_CRASM_BINARY);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

namespace {

// Reads both pipes to their ends; either may fill up while the other is read.
void Drain(int outFd, int errFd, RunResult& result) {
    struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    // Without an error pipe errFd is -1, and only the first entry is polled.
    const nfds_t count = errFd < 0 ? 1 : 2;
    char buffer[65536];
    int open = static_cast<int>(count);
    while (open > 0) {
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("poll failed");
        }
        for (nfds_t i = 0; i < count; ++i) {
            // Any event leads to a read, a hang-up as well: what is left in the pipe is read
            // first, then a result of 0 ends that stream.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // poll skips negative descriptors, so this retires the stream while the other goes
                // on. A read error other than EINTR ends it in the same way.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

void MakePipe(int fds[2]) {
    if (::pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
}

// In the child: the standard descriptors and limits as `options` say, then
// the program at `program`, or the one that PATH gives for options.programName.
[[noreturn]] void StartChild(const std::string& directory, const std::string& program,
                             std::vector<char*>& argv, std::vector<char*>& envp,
                             const RunOptions& options, const int outPipe[2],
                             const int errPipe[2]) {
    // A new session has no controlling terminal, so the program cannot reach the user through
    // /dev/tty.
    if (options.noTerminal) {
        ::setsid();
    }
    // Redirections are opened before the chdir below, so relative names count from the test's
    // working directory and not from `directory`.
    const std::string input = options.standardInput.empty() ? "/dev/null" : options.standardInput;
    ::dup2(::open(input.c_str(), O_RDONLY), STDIN_FILENO);
    if (options.standardOutput.empty()) {
        ::dup2(outPipe[1], STDOUT_FILENO);
    } else {
        // The remaining choice opens for reading and writing without truncating: writing starts at
        // the first byte, and old content beyond what is written stays.
        const int how = options.outputOpening == OutputOpening::Replace  ? O_WRONLY | O_TRUNC
                        : options.outputOpening == OutputOpening::Append ? O_WRONLY | O_APPEND
                                                                         : O_RDWR;
        ::dup2(::open(options.standardOutput.c_str(), how | O_CREAT, 0644), STDOUT_FILENO);
    }
    // With no error pipe the child keeps the test's own standard error. Once duplicated, the
    // original pipe ends are closed so that the program does not inherit them.
    if (errPipe[1] >= 0) {
        ::dup2(errPipe[1], STDERR_FILENO);
        ::close(errPipe[0]);
        ::close(errPipe[1]);
    }
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    if (::chdir(directory.c_str()) != 0) {
        ::_exit(127);
    }
    // The limits come after the redirections, so they do not get in the way of those opens. Soft
    // and hard limit are set alike, which keeps an unprivileged program from raising its own.
    if (options.openFileLimit > 0) {
        const rlimit limit{static_cast<rlim_t>(options.openFileLimit),
                           static_cast<rlim_t>(options.openFileLimit)};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            ::_exit(126);
        }
    }
    // RLIMIT_AS counts the whole address space in bytes, so the value must leave room for the
    // program and its libraries to be mapped.
    if (options.memoryLimit > 0) {
        const rlimit limit{static_cast<rlim_t>(options.memoryLimit),
                           static_cast<rlim_t>(options.memoryLimit)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) {
            ::_exit(126);
        }
    }
    // execvp searches the PATH found in `environ` and passes that environment on, hence the
    // assignment before it. The other branch hands envp over directly.
    if (!options.programName.empty()) {
        // The search for the program uses the PATH of the run's environment.
        environ = envp.data();
        ::execvp(options.programName.c_str(), argv.data());
    } else {
        ::execve(program.c_str(), argv.data(), envp.data());
    }
    ::_exit(127);
}

RunResult Run(const std::string& directory, std::vector<std::string> args,
              const RunOptions& options, bool captureError) {
    int outPipe[2];
    int errPipe[2] = {-1, -1};
    MakePipe(outPipe);
    if (captureError) {
        MakePipe(errPipe);
    }
    std::vector<std::string> env = EnvironmentWith(options.environment);
    std::vector<char*> envp = PointersTo(env);
    // Saved before args.front() may be replaced, because that string becomes argv[0] while execve
    // still needs the real path.
    const std::string program = args.front();
    if (!options.programName.empty()) {
        args.front() = options.programName;
    }
    // Taken only after the replacement above, which can move the string's characters and would
    // leave an older pointer dangling.
    std::vector<char*> argv = PointersTo(args);
    if (options.noArguments) {
        // The program is then started with a list that holds just the closing null, without even
        // its own name.
        argv = {nullptr};
    }

    const pid_t pid = ::fork();
    if (pid == 0) {
        StartChild(directory, program, argv, envp, options, outPipe, errPipe);
    }
    ::close(outPipe[1]);
    if (captureError) {
        ::close(errPipe[1]);
    }
    RunResult result;
    // The parent has closed its write ends by now; if it still held one, the read would never meet
    // the end of the stream. When output goes to a file, this pipe ends empty and result.out stays
    // empty.
    Drain(outPipe[0], errPipe[0], result);
    ::close(outPipe[0]);
    if (captureError) {
        ::close(errPipe[0]);
    }
    int waitStatus = 0;
    // A signal can interrupt the wait, which is then taken up again so that the child is still
    // reaped.
    while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    // An exit code is passed on as it is; death by SIGSEGV, signal 11, gives 139.
    result.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    return result;
}

}  // namespace

RunResult RunDadazeBinary(const std::string& directory, const std::vector<std::string>& arguments,
                          const RunOptions& options) {
    // Standard error is not captured here: it goes where the test's own goes, and result.err stays
    // empty.
    return Run(directory, DadazeCommand(arguments), options, false);
}

RunResult RunProgram(const std::string& directory, const std::vector<std::string>& command,
                     const RunOptions& options) {
    // Standard error gets a pipe of its own, so result.out and result.err stay apart.
    return Run(directory, command, options, true);
}

RunResult RunSuggestBinary(const std::string& directory, const std::vector<std::string>& arguments,
                           const RunOptions& options) {
    return RunProgram(directory, SuggestCommand(arguments), options);
}

}  // namespace dadaze::test
