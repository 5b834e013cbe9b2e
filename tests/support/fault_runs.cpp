/*
 * Runs each job as a child process under strace in a new folder, then reads back what it printed,
 * how it ended and what its files hold. CallsAfterMain makes one run without faults and takes from
 * strace's log the call names and occurrence numbers that an injection is made of. RunFaultJobs
 * keeps several jobs going at once and collects each when waitpid reports its end. Folders are
 * numbered by job index under one temporary root, which ties a finished process to its folder and
 * its outcome.
 */
#include "fault_runs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "run_binary.h"

namespace dadaze::test {

namespace {

// The first system call of main: it looks at standard input's descriptor
// before anything else happens. Everything the dynamic loader and the
// runtime do comes before it.
constexpr std::string_view kMainStarts = "fcntl(0, F_GETFD)";
// Long enough for the slowest sanitizer run, short enough to tell a hang.
constexpr const char* kTimeLimitSeconds = "60";

std::string JobFolder(const std::string& root, std::size_t index) {
    return root + "/job" + std::to_string(index);
}

void SetUpFolder(const std::string& folder, const FaultJob& job) {
    // The program works in the run subfolder, so the captured stdout and stderr files beside it
    // never mix with its own.
    std::filesystem::create_directories(folder + "/run");
    for (const auto& [name, bytes] : job.files) {
        WriteFile(folder + "/run/" + name, bytes);
    }
    // The files must be written before this, since a hard link needs an existing target. The
    // library takes the target first, the reverse of the order in a pair; a last name without a
    // partner is ignored.
    for (std::size_t i = 0; i + 1 < job.hardLinks.size(); i += 2) {
        std::filesystem::create_hard_link(folder + "/run/" + job.hardLinks[i + 1],
                                          folder + "/run/" + job.hardLinks[i]);
    }
}

// strace, then the binary and its arguments.
std::vector<std::string> StraceCommand(const FaultJob& job, const std::string& log) {
    // timeout stands outermost so that its limit covers strace too. strace's own log goes to
    // `log`, which keeps it out of the program's standard error.
    std::vector<std::string> command = {"timeout", "-s",  "KILL", kTimeLimitSeconds,
                                        "strace",  "-qq", "-o",   log};
    // Call openat, fault error=EIO, when 3 and onward set give "inject=openat:error=EIO:when=3+";
    // without onward only the third call is hit.
    for (const Injection& injection : job.injections) {
        command.push_back("-e");
        command.push_back("inject=" + injection.syscall + ":" + injection.fault + ":when=" +
                          std::to_string(injection.when) + (injection.onward ? "+" : ""));
    }
    const std::vector<std::string> program =
        job.program == FaultProgram::Suggest ? SuggestCommand(job.arguments)
        : job.program == FaultProgram::Crasm ? CrasmCommand(job.arguments)
                                             : DadazeCommand(job.arguments);
    for (const std::string& word : program) {
        command.push_back(word);
    }
    return command;
}

// Starts one run: a session of its own (so no terminal to ask at), standard
// input /dev/null, standard output and error to files beside the run folder.
pid_t Start(const std::string& folder, std::vector<std::string> command) {
    // The pointers lead into `command`, which is held by value so that its strings are writable
    // and last until exec.
    std::vector<char*> argv = PointersTo(command);
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    ::setsid();
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open((folder + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((folder + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child leaves by _exit, which runs none of the exit handlers and flushes none of the
    // buffers it copied from the test. Status 126 means that this preparation failed, 127 that
    // exec did.
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0 || ::chdir((folder + "/run").c_str()) != 0) {
        ::_exit(126);
    }
    // A sanitizer's leak check cannot run under a tracer; the rest of it can.
    const char* given = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(given ? given : "") + ":detect_leaks=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

int StatusOf(int waitStatus) {
    // A run ended by SIGKILL, signal 9, gives 137, as a shell would report it.
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

FaultOutcome Collect(const std::string& folder, int waitStatus,
                     const std::vector<std::string>& watch, const FaultJob& job) {
    FaultOutcome outcome;
    outcome.status = StatusOf(waitStatus);
    // strace ends the way its tracee ended, by the same signal; timeout kills with SIGKILL.
    outcome.killed = !WIFEXITED(waitStatus);
    outcome.out = ReadFile(folder + "/stdout");
    outcome.err = ReadFile(folder + "/stderr");
    std::vector<std::string> names = watch;
    for (const auto& entry : job.files) {
        names.push_back(entry.first);
    }
    for (const std::string& name : names) {
        const std::string path = folder + "/run/" + name;
        // A missing file is kept apart from an empty one: the first gives no value, the second an
        // empty string. A name both watched and among the job's files ends up as one entry.
        outcome.files[name] = FileExists(path) ? std::optional(ReadFile(path)) : std::nullopt;
    }
    return outcome;
}

}  // namespace

bool StraceAvailable() {
    // Traces a trivial command for real, because strace can be installed and still be forbidden to
    // trace.
    return std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
}

std::vector<CallSeen> CallsAfterMain(const FaultJob& job) {
    TempDir root;
    const std::string folder = JobFolder(root.path, 0);
    SetUpFolder(folder, job);
    const std::string log = root.path + "/calls.log";
    FaultJob plain = job;
    // Without injections the log shows the undisturbed sequence of calls, whatever faults the
    // given job carries.
    plain.injections.clear();
    int waitStatus = 0;
    const pid_t pid = Start(folder, StraceCommand(plain, log));
    while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    std::istringstream lines(ReadFile(log));
    std::map<std::string, long> counts;
    std::vector<CallSeen> calls;
    bool inMain = false;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t paren = line.find('(');
        // strace marks exits with +++ and signals with ---; neither is a call.
        if (paren == std::string::npos || line.compare(0, 3, "+++") == 0 ||
            line.compare(0, 3, "---") == 0) {
            continue;
        }
        const std::string name = line.substr(0, paren);
        // Calls before main are counted too, because strace's `when` counts from the start of the
        // process: after three openat calls by the loader, main's first is number 4.
        const long occurrence = ++counts[name];
        inMain = inMain || line.compare(0, kMainStarts.size(), kMainStarts) == 0;
        if (inMain) {
            calls.push_back({name, occurrence, line});
        }
    }
    return calls;
}

std::vector<FaultOutcome> RunFaultJobs(const std::vector<FaultJob>& jobs,
                                       const std::vector<std::string>& watch, int parallel) {
    TempDir root;
    // Sized beforehand so that each outcome lands at its job's index, in whatever order the runs
    // end.
    std::vector<FaultOutcome> outcomes(jobs.size());
    std::map<pid_t, std::size_t> running;
    std::size_t next = 0;
    while (next < jobs.size() || !running.empty()) {
        // Fills the free places before waiting. `parallel` has to be at least 1, or no job is
        // started and there is nothing to wait for.
        while (next < jobs.size() && static_cast<int>(running.size()) < parallel) {
            const std::string folder = JobFolder(root.path, next);
            SetUpFolder(folder, jobs[next]);
            running[Start(folder, StraceCommand(jobs[next], "/dev/null"))] = next;
            ++next;
        }
        int waitStatus = 0;
        const pid_t done = ::waitpid(-1, &waitStatus, 0);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("waitpid failed");
        }
        const auto found = running.find(done);
        // Waiting for -1 reports any child of this process, so one that is not a job is let go.
        if (found == running.end()) {
            continue;
        }
        const std::size_t index = found->second;
        running.erase(found);
        outcomes[index] = Collect(JobFolder(root.path, index), waitStatus, watch, jobs[index]);
        // Removed at once, so that only the folders of jobs still running take up space.
        std::filesystem::remove_all(JobFolder(root.path, index));
    }
    return outcomes;
}

}  // namespace dadaze::test
