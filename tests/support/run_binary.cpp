#include "run_binary.h"

#include <fcntl.h>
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
#define DADAZE_BINARY "dadaze"
#endif

extern char** environ;

namespace dadaze::test {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/dadaze-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Give back write permission that a test may have taken away.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool FileExists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) {
        bytes.push_back(static_cast<char>(v));
    }
    return bytes;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> env = extra;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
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

std::vector<std::string> DadazeCommand(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {DADAZE_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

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
        bytes[i] = static_cast<char>(1 + i % 251);
    }
    return bytes;
}

RunResult RunDadazeBinary(const std::string& directory, const std::vector<std::string>& arguments,
                          const RunOptions& options) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> env = EnvironmentWith(options.environment);
    std::vector<char*> envp = PointersTo(env);
    std::vector<std::string> args = DadazeCommand(arguments);
    const std::string program = args.front();
    if (!options.programName.empty()) {
        args.front() = options.programName;
    }
    std::vector<char*> argv = PointersTo(args);
    if (options.noArguments) {
        argv = {nullptr};
    }

    const pid_t pid = ::fork();
    if (pid == 0) {
        if (options.noTerminal) {
            ::setsid();
        }
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        if (options.standardOutput.empty()) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
        } else {
            const int out =
                ::open(options.standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, STDOUT_FILENO);
        }
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (::chdir(directory.c_str()) != 0) {
            ::_exit(127);
        }
        if (options.openFileLimit > 0) {
            const rlimit limit{static_cast<rlim_t>(options.openFileLimit),
                               static_cast<rlim_t>(options.openFileLimit)};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
                ::_exit(126);
            }
        }
        if (!options.programName.empty()) {
            // The search for the program uses the PATH of the run's environment.
            environ = envp.data();
            ::execvp(options.programName.c_str(), argv.data());
        } else {
            ::execve(program.c_str(), argv.data(), envp.data());
        }
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    RunResult result;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) {
            result.out.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipeFds[0]);
    int waitStatus = 0;
    while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    return result;
}

}  // namespace dadaze::test
