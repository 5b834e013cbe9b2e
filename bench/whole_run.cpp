// Whole-process runs of two commands, paired run by run: each round starts
// both, in an order that alternates from round to round, so that a slow
// spell of a shared machine falls on both alike. Every run is timed from
// before the spawn to after the wait (wall clock).
//
//   whole_run ROUNDS OUT_A -- A... -- OUT_B -- B...
//
// Each command runs with standard output on a file created (and emptied) in
// the child, as a shell's `>` does; "-" leaves standard output alone. Prints
// one line per figure: medians of A and B, their ratio, the median of the
// per-round ratios, and A's peak resident set (VmHWM) from separate runs.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

struct Command {
    std::string output;  // "-": standard output as inherited
    std::vector<char*> argv;
};

struct Sample {
    double seconds = 0;
};

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

Sample RunOnce(const Command& command) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (command.output != "-") {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, command.output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    Sample sample;
    const double start = Now();
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, command.argv[0], &actions, nullptr,
                                   const_cast<char* const*>(command.argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "whole_run: cannot start %s: %s\n", command.argv[0],
                     std::strerror(error));
        std::exit(2);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            std::perror("whole_run: waitpid");
            std::exit(2);
        }
    }
    sample.seconds = Now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "whole_run: %s did not end with status 0\n", command.argv[0]);
        std::exit(2);
    }
    return sample;
}

// The peak resident set of one run, read from /proc when the process is
// about to exit. Traced, so never timed. wait4's ru_maxrss cannot serve:
// it also holds the peak of the memory that the child had before exec,
// which is this program's own.
long PeakKilobytes(const Command& command) {
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("whole_run: fork");
        std::exit(2);
    }
    if (pid == 0) {
        if (command.output != "-") {
            const int fd = open(command.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) {
                _exit(127);
            }
            close(fd);
        }
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        execvp(command.argv[0], command.argv.data());
        _exit(127);
    }
    long peak = -1;
    int status = 0;
    bool optionsSet = false;
    while (waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            break;
        }
        int pass = 0;
        if (!optionsSet) {
            ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC);
            optionsSet = true;
        } else if (status >> 8 == (SIGTRAP | PTRACE_EVENT_EXIT << 8)) {
            const std::string path = "/proc/" + std::to_string(pid) + "/status";
            if (FILE* file = std::fopen(path.c_str(), "r")) {
                char line[256];
                while (std::fgets(line, sizeof line, file) != nullptr) {
                    if (std::strncmp(line, "VmHWM:", 6) == 0) {
                        peak = std::strtol(line + 6, nullptr, 10);
                    }
                }
                std::fclose(file);
            }
        } else if (status >> 8 != (SIGTRAP | PTRACE_EVENT_EXEC << 8)) {
            pass = WSTOPSIG(status);
        }
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(pass)));
    }
    if (peak < 0) {
        std::fprintf(stderr, "whole_run: no peak resident set for %s\n", command.argv[0]);
        std::exit(2);
    }
    return peak;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// OUT -- WORDS... up to the next "--" or the end.
bool ParseCommand(int& i, int argc, char** argv, Command& command) {
    if (i + 1 >= argc || std::string_view(argv[i + 1]) != "--") {
        return false;
    }
    command.output = argv[i];
    for (i += 2; i < argc && std::string_view(argv[i]) != "--"; ++i) {
        command.argv.push_back(argv[i]);
    }
    command.argv.push_back(nullptr);
    ++i;
    return command.argv.size() > 1;
}

}  // namespace

int main(int argc, char** argv) {
    Command a;
    Command b;
    int i = 2;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 0;
    if (rounds < 1 || !ParseCommand(i, argc, argv, a) || !ParseCommand(i, argc, argv, b)) {
        std::fprintf(stderr, "usage: whole_run ROUNDS OUT_A -- A... -- OUT_B -- B...\n");
        return 2;
    }
    // Two rounds first, unmeasured: files in the page cache, programs paged in.
    for (int w = 0; w < 2; ++w) {
        RunOnce(a);
        RunOnce(b);
    }
    std::vector<double> timesA;
    std::vector<double> timesB;
    std::vector<double> ratios;
    std::vector<double> peaks;
    for (int round = 0; round < rounds; ++round) {
        Sample sa;
        Sample sb;
        if (round % 2 == 0) {
            sa = RunOnce(a);
            sb = RunOnce(b);
        } else {
            sb = RunOnce(b);
            sa = RunOnce(a);
        }
        timesA.push_back(sa.seconds);
        timesB.push_back(sb.seconds);
        ratios.push_back(sa.seconds / sb.seconds);
    }
    // The peak resident set is taken apart from the timed runs.
    for (int round = 0; round < std::min(rounds, 20); ++round) {
        peaks.push_back(static_cast<double>(PeakKilobytes(a)));
    }
    const double medianA = Median(timesA);
    const double medianB = Median(timesB);
    std::printf("rounds %d\n", rounds);
    std::printf("median_a_ms %.4f\n", medianA * 1e3);
    std::printf("median_b_ms %.4f\n", medianB * 1e3);
    std::printf("ratio_of_medians %.4f\n", medianA / medianB);
    std::printf("median_of_ratios %.4f\n", Median(ratios));
    std::printf("peak_rss_a_kb_max %.0f\n", *std::max_element(peaks.begin(), peaks.end()));
    std::printf("peak_rss_a_kb_median %.0f\n", Median(peaks));
    return 0;
}
