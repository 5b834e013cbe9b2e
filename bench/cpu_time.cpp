// Runs a command and prints the CPU seconds it took (user and system) and
// its peak resident set, or that it was stopped at the time limit.
//
// Usage: cpu_time LIMIT_SECONDS STDOUT_FILE COMMAND [ARGUMENTS...]
// Prints "cpu 1.234 s, peak 3.2 MB, status 0" (or "over LIMIT s").

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: cpu_time LIMIT_SECONDS STDOUT_FILE COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    const unsigned limit = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_WRONLY);
        if (out < 0 || null < 0) {
            ::_exit(127);
        }
        ::dup2(out, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        // The CPU limit stops a run that would take minutes.
        const rlimit cpu{limit, limit + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::execvp(argv[3], argv + 3);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) {
        std::perror("cpu_time");
        return 2;
    }
    const double seconds =
        static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const double peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)) {
        std::printf("cpu over %u s, peak %.1f MB, stopped\n", limit, peakMb);
    } else {
        std::printf("cpu %.3f s, peak %.1f MB, status %d\n", seconds, peakMb,
                    WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    return 0;
}
