#pragma once
// Runs of the real programs (dadaze or a companion) under strace, which makes chosen system
// calls fail: each run in a folder of its own, set up afresh from a list of
// files, without a controlling terminal, with standard output and standard
// error kept apart and a time limit, several at a time.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dadaze::test {

// One fault: the `when`-th call of `syscall` in the process (counting from
// its start) gets `fault`, in strace's words ("error=EIO", "retval=0").
struct Injection {
    std::string syscall;
    std::string fault;
    long when = 0;
    bool onward = false;  // every call from the `when`-th on fails
};

// Which of the programs a job runs.
enum class FaultProgram { Dadaze, Suggest, Crasm };

struct FaultJob {
    std::map<std::string, std::string> files;  // name in the run folder and bytes
    std::vector<std::string> hardLinks;        // pairs: new name, existing name
    std::vector<std::string> arguments;
    std::vector<Injection> injections;  // none: a run under strace that changes nothing
    FaultProgram program = FaultProgram::Dadaze;
};

struct FaultOutcome {
    std::string out;
    std::string err;
    int status = -1;  // exit status; 128 + signal number when killed
    bool killed = false;
    std::map<std::string, std::optional<std::string>> files;  // what each named file holds after
};

// Whether strace can be run here.
bool StraceAvailable();

// The names of the system calls that the binary makes from the start of
// main on, in order, with the number of calls of the same name that came
// before each in the whole process. `job` is run once under strace to see.
struct CallSeen {
    std::string syscall;
    long occurrence;   // 1 for the first call of that name in the process
    std::string line;  // as strace shows it, arguments and result
};
std::vector<CallSeen> CallsAfterMain(const FaultJob& job);

// Runs every job, up to `parallel` at a time; each file of `files` and each
// name in `watch` is read back afterwards (nothing when it is missing).
std::vector<FaultOutcome> RunFaultJobs(const std::vector<FaultJob>& jobs,
                                       const std::vector<std::string>& watch, int parallel);

}  // namespace dadaze::test
