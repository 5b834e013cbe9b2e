// The real binary with its system calls failing: every kind of call that
// main and what it calls make, at a sample of its occurrences, fails once
// with each error that the call can meet (strace injects it). Whatever
// fails, the run must never die of a signal, hang, write to standard error
// or change an input; a fault that a retry absorbs must leave everything as
// a clean run leaves it; any other fault must leave what was written a
// prefix of the clean output followed by one stop message whose number is
// the exit status (or the report of an image that could not be found).
// dadaze-suggest and dadaze-crasm are held to the same, their messages on
// standard error: a prefix of the clean run's, then one message whose
// status their manual pages give.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fault_runs.h"
#include "run_binary.h"

namespace dadaze::test {
namespace {

const std::string kExamples = DADAZE_SOURCE_DIR "/examples";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct Scenario {
    std::string name;
    FaultJob job;
    std::string output;            // the listing file's name; empty: standard output
    std::set<std::string> inputs;  // of job.files: they must come out byte for byte as they went in
};

std::string ExampleCommandFile() {
    return ReadFile(kExamples + "/monitor.cmd");
}

// 64 KB of pseudo-random bytes entered at a few places: thousands of lines
// of listing, many warnings, and reads of 128 blocks.
std::string RandomImage() {
    std::string image(65536, '\0');
    std::uint32_t state = 12345;
    for (char& byte : image) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    return image;
}

std::vector<Scenario> Scenarios() {
    const std::string example = ExampleCommandFile();
    const std::string rom = ReadFile(kExamples + "/monitor.bin");
    const std::string bigCommands =
        "LOAD BIG.BIN 0000\r\nCODE 0100 1234 2000 3456 4000 5678 8000 9ABC C000 DEF0\r\n";
    std::vector<Scenario> scenarios;
    scenarios.push_back(
        {"example to a new file",
         {{{"monitor.cmd", example}, {"monitor.bin", rom}}, {}, {"monitor.cmd", "OUT.LST"}, {}},
         "OUT.LST",
         {"monitor.cmd", "monitor.bin"}});
    scenarios.push_back(
        {"example to standard output",
         {{{"monitor.cmd", example}, {"monitor.bin", rom}}, {}, {"monitor.cmd"}, {}},
         "",
         {"monitor.cmd", "monitor.bin"}});
    scenarios.push_back(
        {"64 KB image over an old listing",
         {{{"big.cmd", bigCommands}, {"big.bin", RandomImage()}, {"OUT.LST", "an old listing\r\n"}},
          {},
          {"big.cmd", "OUT.LST"},
          {}},
         "OUT.LST",
         {"big.cmd", "big.bin"}});
    scenarios.push_back({"output names an image by a hard link",
                         {{{"monitor.cmd", example}, {"monitor.bin", rom}},
                          {"rom-link.bin", "monitor.bin"},
                          {"monitor.cmd", "rom-link.bin"},
                          {}},
                         "",
                         {"monitor.cmd", "monitor.bin"}});
    scenarios.push_back({"output names the command file",
                         {{{"monitor.cmd", example}, {"monitor.bin", rom}},
                          {},
                          {"monitor.cmd", "./monitor.cmd"},
                          {}},
                         "",
                         {"monitor.cmd", "monitor.bin"}});
    return scenarios;
}

// The errors each kind of call is made to fail with. EINTR is always
// retried, EAGAIN on a write waits; both must change nothing.
std::vector<std::string> FaultsFor(const std::string& syscall) {
    if (syscall == "read") {
        return {"error=EINTR", "error=EIO", "error=EAGAIN", "error=ENOMEM"};
    }
    if (syscall == "write") {
        return {"error=EINTR",  "error=EAGAIN", "error=EIO", "error=ENOSPC",
                "error=EDQUOT", "error=EPIPE",  "retval=0"};
    }
    if (syscall == "openat") {
        return {"error=EINTR", "error=EACCES", "error=ENOENT", "error=EIO", "error=EMFILE"};
    }
    if (syscall == "close") {
        return {"error=EINTR", "error=EIO", "error=ENOSPC"};
    }
    if (syscall == "newfstatat" || syscall == "fstat" || syscall == "stat" || syscall == "lstat" ||
        syscall == "statx") {
        return {"error=EINTR", "error=EIO", "error=EACCES", "error=ENOENT", "error=ENOMEM"};
    }
    if (syscall == "getdents64" || syscall == "ftruncate" || syscall == "lseek") {
        return {"error=EINTR", "error=EIO", "error=EACCES"};
    }
    if (syscall == "fcntl" || syscall == "rt_sigaction" || syscall == "munmap") {
        return {"error=EINTR", "error=EINVAL"};
    }
    // Memory: a large block comes from mmap. (brk is left alone: it never
    // fails with an error number, it leaves the break where it was.) The
    // sanitizers' own allocator cannot be starved this way.
    if (syscall == "mmap" && !kSanitized) {
        return {"error=ENOMEM"};
    }
    return {};
}

bool IsRetryable(const Injection& injection) {
    return injection.fault == "error=EINTR" ||
           (injection.syscall == "write" && injection.fault == "error=EAGAIN");
}

// Of many calls of one kind: the first and last few and some in between.
std::vector<long> Sample(const std::vector<long>& occurrences) {
    constexpr std::size_t kEnds = 8;
    constexpr std::size_t kBetween = 16;
    if (occurrences.size() <= 2 * kEnds + kBetween) {
        return occurrences;
    }
    std::set<long> chosen(occurrences.begin(), occurrences.begin() + kEnds);
    chosen.insert(occurrences.end() - kEnds, occurrences.end());
    for (std::size_t i = 1; i <= kBetween; ++i) {
        chosen.insert(occurrences[i * occurrences.size() / (kBetween + 1)]);
    }
    return {chosen.begin(), chosen.end()};
}

std::vector<Injection> InjectionsFor(const FaultJob& job) {
    std::map<std::string, std::vector<long>> byKind;
    for (const CallSeen& call : CallsAfterMain(job)) {
        byKind[call.syscall].push_back(call.occurrence);
    }
    std::vector<Injection> injections;
    for (const auto& [syscall, occurrences] : byKind) {
        for (const std::string& fault : FaultsFor(syscall)) {
            for (long when : Sample(occurrences)) {
                injections.push_back({syscall, fault, when});
            }
        }
    }
    return injections;
}

bool StartsWith(const std::string& text, const std::string& head) {
    return text.compare(0, head.size(), head) == 0;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The console without the lines that report an image as missing: a failed
// look-up or size query of an image is reported so, and the run goes on.
// The companions' standard error ends its lines with LF alone.
std::string WithoutMissingImages(const std::string& out, const std::string& lineEnd = "\r\n") {
    const std::string missing = " Error - File missing or empty : ";
    std::string kept;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find(lineEnd, at);
        const std::size_t next = end == std::string::npos ? out.size() : end + lineEnd.size();
        if (out.compare(at, missing.size(), missing) != 0) {
            kept.append(out, at, next - at);
        }
        at = next;
    }
    return kept;
}

// The number that `text` starts with, or -1.
int LeadingNumber(const std::string& text) {
    std::size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
        ++digits;
    }
    return digits == 0 ? -1 : std::stoi(text.substr(0, digits));
}

// Where the stop message at the end of `text` begins, and its number (-1
// for a message without one); nothing when `text` does not end in one.
struct StopMessage {
    std::size_t start;
    int number;
};

std::optional<StopMessage> FindStopMessage(const std::string& text) {
    if (!EndsWith(text, "\r\n")) {
        return std::nullopt;
    }
    const std::size_t lastStart = text.rfind("\r\n", text.size() - 3);
    const std::size_t last = lastStart == std::string::npos ? 0 : lastStart + 2;
    const std::string line = text.substr(last, text.size() - 2 - last);
    const std::string prompt = "Abort, Retry or Ignore ? A";
    if (line == prompt && last > 0) {
        const std::size_t readStart = text.rfind("\r\n", last - 3);
        const std::size_t read = readStart == std::string::npos ? 0 : readStart + 2;
        const std::string head = "File Read Error code ";
        if (text.compare(read, head.size(), head) == 0) {
            return StopMessage{read, LeadingNumber(text.substr(read + head.size()))};
        }
        return std::nullopt;
    }
    for (const std::string head : {"Run-time error ", "File Open/Create Error code ",
                                   "File Seek Error code ", "File Close Error code "}) {
        if (line.compare(0, head.size(), head) == 0) {
            return StopMessage{last, LeadingNumber(line.substr(head.size()))};
        }
    }
    if (line == "File Error - EOF encountered while reading." ||
        line.compare(0, 31, " Error - Could not open file : ") == 0) {
        return StopMessage{last, -1};
    }
    return std::nullopt;
}

// Empty when `out` is a prefix of `clean` followed by one stop message for
// `status`; otherwise what is wrong with it.
std::string JudgeStop(const std::string& out, const std::string& clean, int status) {
    const std::string text = WithoutMissingImages(out);
    const std::optional<StopMessage> stop = FindStopMessage(text);
    if (!stop) {
        return "no stop message at the end";
    }
    std::string before = text.substr(0, stop->start);
    // A stop in the middle of a line puts a line end before its message.
    if (EndsWith(before, "\r\n") && !StartsWith(clean, before)) {
        before.erase(before.size() - 2);
    }
    if (!StartsWith(clean, before)) {
        return "what came before the stop is not a prefix of the clean output";
    }
    if (stop->number >= 0 && stop->number != status) {
        return "the message's number is not the exit status";
    }
    if (stop->number < 0 && status != 1 && status != 3 && status != 4) {
        return "status " + std::to_string(status) + " after a message without a number";
    }
    return "";
}

std::string Judge(const Scenario& scenario, const Injection& injection, const FaultOutcome& clean,
                  const FaultOutcome& run) {
    if (run.killed) {
        return "killed (a signal, or the time limit)";
    }
    if (!run.err.empty()) {
        return "wrote to standard error: " + run.err;
    }
    for (const std::string& input : scenario.inputs) {
        if (run.files.at(input) != scenario.job.files.at(input)) {
            return "changed the input " + input;
        }
    }
    const bool sameFiles = run.files == clean.files;
    if (run.out == clean.out && run.status == clean.status && sameFiles) {
        return "";
    }
    if (IsRetryable(injection)) {
        return "a fault that a retry absorbs changed the outcome";
    }
    if (run.status == 0) {
        return "a run that went differently reported success";
    }
    if (!scenario.output.empty()) {
        const std::optional<std::string>& after = run.files.at(scenario.output);
        const auto before = scenario.job.files.find(scenario.output);
        const std::string& full = *clean.files.at(scenario.output);
        const bool untouched =
            before != scenario.job.files.end() ? after == before->second : !after.has_value();
        if (!untouched && !(after && (after->empty() || StartsWith(full, *after)))) {
            return "the listing file is neither as it was, nor empty, nor a prefix of the listing";
        }
    }
    // An image whose look-up failed is missing: the run goes on without it.
    // (Status 2 is also ENOENT's number, so it may be a stop as well.)
    if (run.status == 2 && run.out.find(" Error - File missing or empty : ") != std::string::npos &&
        EndsWith(run.out, "NB. Source error(s) detected.\r\n")) {
        return "";
    }
    return JudgeStop(run.out, clean.out, run.status);
}

int Parallel() {
    return std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
}

std::vector<std::string> OutputNames(const std::vector<Scenario>& scenarios) {
    std::vector<std::string> names;
    for (const Scenario& s : scenarios) {
        if (!s.output.empty()) {
            names.push_back(s.output);
        }
    }
    return names;
}

TEST(FaultInjection, NoSystemCallFailureLosesDataOrEndsBadly) {
    DADAZE_POSIX_PROGRAM_ONLY("strace");
    ASSERT_TRUE(StraceAvailable()) << "strace is needed (scripts/install-deps.sh installs it)";
    const std::vector<Scenario> scenarios = Scenarios();
    const std::vector<std::string> watch = OutputNames(scenarios);
    std::size_t total = 0;
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        const FaultOutcome clean = RunFaultJobs({scenario.job}, watch, 1).front();
        ASSERT_FALSE(clean.killed);
        ASSERT_EQ(clean.err, "");
        const std::vector<Injection> injections = InjectionsFor(scenario.job);
        ASSERT_FALSE(injections.empty());
        std::vector<FaultJob> jobs;
        for (const Injection& injection : injections) {
            FaultJob job = scenario.job;
            job.injections = {injection};
            jobs.push_back(job);
        }
        const std::vector<FaultOutcome> outcomes = RunFaultJobs(jobs, watch, Parallel());
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            const Injection& injection = injections[i];
            const std::string verdict = Judge(scenario, injection, clean, outcomes[i]);
            EXPECT_EQ(verdict, "")
                << injection.syscall << " " << injection.fault << " when=" << injection.when
                << ": status " << outcomes[i].status << ", standard output:\n"
                << outcomes[i].out;
        }
        total += jobs.size();
    }
    RecordProperty("injections", static_cast<int>(total));
    std::cout << "[ fault injection ] " << total << " runs with one failing call each\n";
}

// The companions: their messages go to standard error as LF lines, their
// output is written once at the end.
struct CompanionScenario {
    std::string name;
    FaultJob job;
    // The notes file that --notes names, one of job.files with the older
    // notes that it holds before the run; empty: none.
    std::string notes;
};

constexpr const char* kOlderNotes = "NAME FE00 START   notes of an earlier run\n";

std::vector<CompanionScenario> CompanionScenarios() {
    const std::string rom = ReadFile(kExamples + "/monitor.bin");
    return {
        {"dadaze-suggest on the example without its SUBR line",
         {{{"rom.cmd", "LOAD monitor.bin FE00\r\n"}, {"monitor.bin", rom}},
          {},
          {"rom.cmd"},
          {},
          FaultProgram::Suggest},
         ""},
        // The notes file is open from the start of the run: whatever fails,
        // it holds the older notes, none, or the whole new ones.
        {"dadaze-suggest --notes on the example, over an older notes file",
         {{{"rom.cmd", "LOAD monitor.bin FE00\r\n"},
           {"monitor.bin", rom},
           {"rom.notes", kOlderNotes}},
          {},
          {"--notes", "rom.notes", "rom.cmd"},
          {},
          FaultProgram::Suggest},
         "rom.notes"},
        {"dadaze-crasm on the example's listing and notes",
         {{{"monitor.lst", ReadFile(kExamples + "/monitor.lst")},
           {"monitor.notes", ReadFile(kExamples + "/monitor.notes")}},
          {},
          {"monitor.lst", "monitor.notes"},
          {},
          FaultProgram::Crasm},
         ""},
    };
}

// The status that a companion's last message of standard error documents,
// and where that message begins; nothing when the last line is none of them.
struct CompanionStop {
    std::size_t start;
    int status;
};

std::optional<CompanionStop> FindCompanionStop(const std::string& err, FaultProgram program) {
    if (!EndsWith(err, "\n")) {
        return std::nullopt;
    }
    const std::size_t lastEnd = err.rfind('\n', err.size() - 2);
    const std::size_t last = lastEnd == std::string::npos ? 0 : lastEnd + 1;
    const std::string line = err.substr(last, err.size() - 1 - last);
    if (program == FaultProgram::Crasm) {
        for (const std::string head :
             {"dadaze-crasm: cannot read ",
              "dadaze-crasm: cannot write the source: ", "dadaze-crasm: out of memory"}) {
            if (StartsWith(line, head)) {
                return CompanionStop{last, 2};
            }
        }
        return std::nullopt;
    }
    const std::string runTime = "dadaze-suggest: Run-time error ";
    if (StartsWith(line, runTime)) {
        return CompanionStop{last, LeadingNumber(line.substr(runTime.size()))};
    }
    if (StartsWith(line, "dadaze-suggest: cannot open ")) {
        return CompanionStop{last, 3};
    }
    if (StartsWith(line, "dadaze-suggest: standard output ") ||
        StartsWith(line, "dadaze-suggest: the notes file ")) {
        return CompanionStop{last, 4};
    }
    // dadaze's own stops of the loader, as LF lines.
    std::string console = WithoutMissingImages([&] {
        std::string crlf;
        for (const char c : err) {
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
        return crlf;
    }());
    if (const std::optional<StopMessage> stop = FindStopMessage(console)) {
        std::size_t lines = 0;
        for (std::size_t i = 0; i < stop->start; ++i) {
            lines += console[i] == '\n' ? 1 : 0;
        }
        return CompanionStop{stop->start - lines, stop->number < 0 ? 1 : stop->number};
    }
    return std::nullopt;
}

// The comment lines that open a notes file.
std::string NotesHeader(const std::string& notes) {
    std::size_t end = 0;
    while (notes.compare(end, 2, "* ") == 0 && notes.find('\n', end) != std::string::npos) {
        end = notes.find('\n', end) + 1;
    }
    return notes.substr(0, end);
}

std::string JudgeCompanion(const CompanionScenario& scenario, const Injection& injection,
                           const FaultOutcome& clean, const FaultOutcome& run) {
    if (run.killed) {
        return "killed (a signal, or the time limit)";
    }
    for (const auto& [name, bytes] : scenario.job.files) {
        if (name != scenario.notes && run.files.at(name) != bytes) {
            return "changed the input " + name;
        }
    }
    const bool asClean = run.out == clean.out && run.err == clean.err && run.status == clean.status;
    if (!scenario.notes.empty()) {
        const std::optional<std::string>& notes = run.files.at(scenario.notes);
        const bool cleanNotes = notes == clean.files.at(scenario.notes);
        if (asClean && !cleanNotes) {
            return "a run that ended as a clean one left other notes";
        }
        if (!cleanNotes && notes != kOlderNotes && notes != "" &&
            notes != NotesHeader(*clean.files.at(scenario.notes))) {
            return "the notes file holds neither the older notes, nor none, nor the new ones";
        }
    }
    if (asClean) {
        return "";
    }
    if (IsRetryable(injection)) {
        return "a fault that a retry absorbs changed the outcome";
    }
    if (run.status == 0) {
        return "a run that went differently reported success";
    }
    if (!StartsWith(clean.out, run.out)) {
        return "standard output is not a prefix of the clean output";
    }
    // An image whose look-up failed is missing: the run goes on without it,
    // and its notes are those of a run that loads nothing, the header alone.
    if (scenario.job.program == FaultProgram::Suggest && run.status == 2 &&
        run.err.find(" Error - File missing or empty : ") != std::string::npos &&
        EndsWith(run.err, "loaded bytes traced as code\n")) {
        if (!scenario.notes.empty() &&
            run.files.at(scenario.notes) != NotesHeader(*clean.files.at(scenario.notes))) {
            return "a run that loaded nothing left other notes than the header";
        }
        return "";
    }
    const std::optional<CompanionStop> stop = FindCompanionStop(run.err, scenario.job.program);
    if (!stop) {
        return "no stop message at the end of standard error";
    }
    // The image that a failed look-up hides is reported missing before an
    // output that it might be is refused.
    if (!StartsWith(clean.err, WithoutMissingImages(run.err.substr(0, stop->start), "\n"))) {
        return "what standard error held before the stop is not a prefix of the clean one";
    }
    if (stop->status != run.status) {
        return "the message does not give the exit status";
    }
    return "";
}

TEST(FaultInjection, TheCompanionsLoseNoDataAndEndAsDocumented) {
    DADAZE_POSIX_SUGGEST_ONLY("strace");
    if (TestingWindowsCrasm()) {
        GTEST_SKIP() << "strace";
    }
    ASSERT_TRUE(StraceAvailable()) << "strace is needed (scripts/install-deps.sh installs it)";
    std::size_t total = 0;
    for (const CompanionScenario& scenario : CompanionScenarios()) {
        SCOPED_TRACE(scenario.name);
        const FaultOutcome clean = RunFaultJobs({scenario.job}, {}, 1).front();
        ASSERT_FALSE(clean.killed);
        ASSERT_EQ(clean.status, 0);
        ASSERT_FALSE(clean.out.empty());
        if (!scenario.notes.empty()) {
            ASSERT_NE(clean.files.at(scenario.notes), kOlderNotes);
            ASSERT_NE(clean.files.at(scenario.notes), "");
        }
        const std::vector<Injection> injections = InjectionsFor(scenario.job);
        ASSERT_FALSE(injections.empty());
        std::vector<FaultJob> jobs;
        for (const Injection& injection : injections) {
            FaultJob job = scenario.job;
            job.injections = {injection};
            jobs.push_back(job);
        }
        const std::vector<FaultOutcome> outcomes = RunFaultJobs(jobs, {}, Parallel());
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            const Injection& injection = injections[i];
            EXPECT_EQ(JudgeCompanion(scenario, injection, clean, outcomes[i]), "")
                << injection.syscall << " " << injection.fault << " when=" << injection.when
                << ": status " << outcomes[i].status << ", standard error:\n"
                << outcomes[i].err;
        }
        total += jobs.size();
    }
    std::cout << "[ fault injection ] " << total
              << " runs of the companions, one failing call each\n";
}

// The first call after main that satisfies `wanted`, or nothing.
std::optional<CallSeen> FindCall(const std::vector<CallSeen>& calls,
                                 const std::function<bool(const CallSeen&)>& wanted,
                                 std::size_t from = 0) {
    for (std::size_t i = from; i < calls.size(); ++i) {
        if (wanted(calls[i])) {
            return calls[i];
        }
    }
    return std::nullopt;
}

// The descriptor that the call on `line` returned.
std::string ResultOf(const std::string& line) {
    return line.substr(line.rfind("= ") + 2);
}

Injection At(const CallSeen& call, const std::string& fault) {
    return {call.syscall, fault, call.occurrence};
}

TEST(FaultInjection, ChosenFaultsEndAsTheyShould) {
    DADAZE_POSIX_PROGRAM_ONLY("strace");
    ASSERT_TRUE(StraceAvailable()) << "strace is needed (scripts/install-deps.sh installs it)";
    const std::string rom = Bytes({0x39, 0x01, 0x02});
    const std::string listing =
        "F000   RSTLOC   RTS  \r\n\r\nF001            FCB     $01,  $02\r\n\r\n";
    FaultJob job{{{"cmd", "RST F000\r\nLOAD ROM.BIN F000\r\n"}, {"rom.bin", rom}},
                 {},
                 {"cmd", "OUT.LST"},
                 {}};
    const std::vector<CallSeen> calls = CallsAfterMain(job);
    const auto listingOpen = FindCall(calls, [](const CallSeen& c) {
        return c.syscall == "openat" && c.line.find("\"OUT.LST\"") != std::string::npos;
    });
    ASSERT_TRUE(listingOpen);
    const std::string listingFd = ResultOf(listingOpen->line);
    const auto listingClose = FindCall(calls, [&](const CallSeen& c) {
        return c.syscall == "close" &&
               c.line.compare(0, 7 + listingFd.size(), "close(" + listingFd + ")") == 0;
    });
    const auto listingWrite = FindCall(calls, [&](const CallSeen& c) {
        return c.syscall == "write" &&
               c.line.compare(0, 7 + listingFd.size(), "write(" + listingFd + ",") == 0;
    });
    const auto imageOpen = FindCall(calls, [](const CallSeen& c) {
        return c.syscall == "openat" &&
               c.line.find("\"rom.bin\", O_RDONLY|O_NOCTTY|O_CLOEXEC") != std::string::npos;
    });
    ASSERT_TRUE(listingClose && listingWrite && imageOpen);
    const std::string imageFd = ResultOf(imageOpen->line);
    const auto imageRead = FindCall(calls, [&](const CallSeen& c) {
        return c.syscall == "read" &&
               c.line.compare(0, 6 + imageFd.size(), "read(" + imageFd + ",") == 0;
    });
    ASSERT_TRUE(imageRead);
    // A clean run writes only the listing, so the writes before it are the
    // runtime's; with the read failing, the console's writes come first: the
    // prompt, then the echo of the answer.
    const long echoWrite = listingWrite->occurrence + 1;

    struct Case {
        std::string name;
        std::vector<Injection> injections;
        std::string out;
        int status;
        std::string listing;
    };
    const std::vector<Case> cases = {
        {"the listing's close fails",
         {At(*listingClose, "error=EIO")},
         "Run-time error 5 : closing OUT.LST (Input/output error)\r\n",
         5,
         listing},
        {"a write of the listing that takes nothing",
         {At(*listingWrite, "retval=0")},
         "Run-time error 101 : writing OUT.LST (No space left on device)\r\n",
         101,
         ""},
        {"a full disk quota",
         {At(*listingWrite, "error=EDQUOT")},
         "Run-time error 101 : writing OUT.LST (Disk quota exceeded)\r\n",
         101,
         ""},
        {"the echo of the answer cannot be written: the stop starts its own line",
         {At(*imageRead, "error=EIO"), {"write", "error=ENOSPC", echoWrite}},
         "File Read Error code 5\r\nAbort, Retry or Ignore ? \r\n"
         "Run-time error 101 : writing standard output (No space left on device)\r\n",
         101,
         ""},
    };
    std::vector<FaultJob> jobs;
    for (const Case& c : cases) {
        FaultJob faulty = job;
        faulty.injections = c.injections;
        jobs.push_back(faulty);
    }
    const std::vector<FaultOutcome> outcomes = RunFaultJobs(jobs, {"OUT.LST"}, Parallel());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(outcomes[i].out, cases[i].out);
        EXPECT_EQ(outcomes[i].err, "");
        EXPECT_EQ(outcomes[i].status, cases[i].status);
        EXPECT_EQ(outcomes[i].files.at("OUT.LST"), cases[i].listing);
        EXPECT_EQ(outcomes[i].files.at("rom.bin"), rom);
    }
}

TEST(FaultInjection, AnOutputThatNamesAnInputSurvivesCallsThatKeepFailing) {
    DADAZE_POSIX_PROGRAM_ONLY("strace");
    // From its first call after main on, every call of one kind fails: no
    // look-up, identification or size query that fails may let the listing
    // be emptied over an input.
    ASSERT_TRUE(StraceAvailable()) << "strace is needed (scripts/install-deps.sh installs it)";
    std::vector<Scenario> guarded;
    for (const Scenario& s : Scenarios()) {
        if (s.job.arguments.size() > 1 && s.output.empty()) {
            guarded.push_back(s);
        }
    }
    ASSERT_FALSE(guarded.empty());
    for (const Scenario& scenario : guarded) {
        SCOPED_TRACE(scenario.name);
        std::map<std::string, long> firstOf;
        for (const CallSeen& call : CallsAfterMain(scenario.job)) {
            firstOf.emplace(call.syscall, call.occurrence);
        }
        std::vector<FaultJob> jobs;
        std::vector<std::string> what;
        for (const auto& [syscall, first] : firstOf) {
            for (const std::string& fault : FaultsFor(syscall)) {
                // Interruptions and a descriptor that is not ready yet are
                // waited out without end, by design.
                if (fault == "error=EINTR" || fault == "error=EAGAIN" || fault == "retval=0") {
                    continue;
                }
                FaultJob job = scenario.job;
                job.injections = {{syscall, fault, first, true}};
                jobs.push_back(job);
                what.push_back(syscall + " " + fault);
            }
        }
        const std::vector<FaultOutcome> outcomes = RunFaultJobs(jobs, {}, Parallel());
        std::cout << "[ fault injection ] " << jobs.size()
                  << " runs with every call of a kind failing (" << scenario.name << ")\n";
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            SCOPED_TRACE(what[i]);
            EXPECT_FALSE(outcomes[i].killed);
            EXPECT_EQ(outcomes[i].err, "");
            EXPECT_NE(outcomes[i].status, 0);
            for (const std::string& input : scenario.inputs) {
                EXPECT_EQ(outcomes[i].files.at(input), scenario.job.files.at(input)) << input;
            }
        }
    }
}

}  // namespace
}  // namespace dadaze::test
