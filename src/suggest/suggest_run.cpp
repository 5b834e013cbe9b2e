// dadaze-suggest's run: read, load and trace, diagnose, search in rounds, write, report.

#include "suggest/suggest_run.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "analysis/tracer.h"
#include "commandfile/directives.h"
#include "suggest/finders/find_vectors.h"
#include "suggest/notes_file.h"
#include "suggest/notes_writer.h"
#include "suggest/rounds.h"
#include "suggest/text/diagnose.h"
#include "suggest/trace_report.h"
#include "suggest/write_command_file.h"
#include "support/command_line.h"
#include "support/file_identity.h"
#include "support/output_guard.h"
#include "support/run_stop.h"
#include "support/system_io.h"
#include "support/text_stream.h"
#include "support/version.h"
#include "support/whole_file.h"

namespace dadaze::suggest {

namespace {

constexpr std::string_view kUsage =
    "Usage: dadaze-suggest [--explain] [--notes Notes_File] [--] Command_File\n"
    "Reads a dadaze command file, loads and traces it as dadaze does, and writes it to\n"
    "standard output again with CODE and SUBR lines for the entry points that the trace\n"
    "cannot see, each after a comment with its evidence. Messages go to standard error.\n"
    "  --explain    also every address weighed, with its evidence, on standard error\n"
    "  --notes Notes_File\n"
    "               also a notes file for dadaze-crasm: the strings and tables found,\n"
    "               and the evidence of each suggestion\n"
    "  -h, --help   this text\n"
    "  --version    the version\n";

// Far more than any command file that a person or dadaze-suggest writes;
// a name such as /dev/zero must neither fill the memory nor keep the run
// going. Each line kept costs its text (at most 128 characters) and a
// little more, so the count of lines is bounded too.
constexpr std::size_t kLongestCommandFile = std::size_t{1} << 20;
constexpr std::string_view kLongestCommandFileText = "longer than 1 MB (1,048,576 bytes)";
constexpr std::size_t kMostCommandLines = 65536;
constexpr std::string_view kMostCommandLinesText = "more than 65,536 lines";

[[noreturn]] void StopTooLong(const std::string& name, std::string_view what) {
    StopRun(kExitNoCommandFile,
            name + ": " + std::string(what) +
                ", more than dadaze-suggest reads of a command file: nothing is written");
}

// The whole command file and its identity, or false when it cannot be opened
// (the message is written); a failed read stops the run, and so does
// standard output when it leads to the file.
bool ReadCommandFileText(const std::string& name, std::string& bytes, FileIdentity& identity,
                         OutputGuard& guard, TextOut& err) {
    const WholeRead read = ReadWholeFile(name, bytes, kLongestCommandFile, &identity);
    if (read.notOpened) {
        Put(err, "dadaze-suggest: cannot open " + name + ": " + ErrorText(read.error) + "\n");
        return false;
    }
    if (read.error != 0) {
        StopOnSystemError(read.error, "reading " + name);
    }
    GuardInputIdentity(&guard, identity, name);
    if (bytes.size() > kLongestCommandFile) {
        StopTooLong(name, kLongestCommandFileText);
    }
    return true;
}

// The product's console messages are written with CR LF, the DOS form of
// the command file and the listing. On standard error they become plain
// LF lines, as every other Unix tool writes its messages, so that they read
// cleanly in a terminal, a log or grep.
// While the command file is read, though, the console is standard error
// itself: a failed image read asks at the terminal, and its message and
// prompt must show before the key is read, and stay when the run stops.
struct Console {
    std::string captured;
    TextOut out;
};

// Whether a console line is the trace's warning about an address that no
// image loads: the calls and entry points there have a message of their own.
bool WarnsOfUnloaded(const Workspace& ws, std::string_view line) {
    if (line.size() != kBadOpcodeWarning.size() + 4 ||
        line.substr(0, kBadOpcodeWarning.size()) != kBadOpcodeWarning) {
        return false;
    }
    std::uint16_t address = 0;
    return ParseHexAddress(line.substr(kBadOpcodeWarning.size()), address) &&
           StateAt(ws, address) == AddressState::Unloaded;
}

void Forward(Console& console, const Workspace& ws, TextOut& err) {
    FlushTextOut(console.out);
    std::string& text = console.captured;
    std::size_t from = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", from)) {
        const std::string_view line = std::string_view(text).substr(from, at - from);
        if (!WarnsOfUnloaded(ws, line)) {
            Put(err, line);
            Put(err, "\n");
        }
        from = at + 2;
    }
    Put(err, std::string_view(text).substr(from));
    text.clear();
}

std::unique_ptr<Workspace> NewWorkspace(Console& console) {
    auto ws = std::make_unique<Workspace>();
    OpenTextOutCapture(console.out, console.captured);
    SetUpRun(*ws, console.out);
    return ws;
}

// Loads and interprets every line with standard error as the console.
void ProcessLines(Workspace& ws, const CommandText& text, Console& console, TextOut& err) {
    ws.console = &err;
    for (const std::string& line : text.lines) {
        ++ws.lineNumber;
        ProcessLine(ws, line, ws.lineNumber);
    }
    ws.console = &console.out;
}

// When nothing is traced, the vectors that the image's end may hold: their
// slots are defined and traced as the written RST, NMI, SWI and IRQ lines
// will have dadaze do it.
bool TakeImageEndVectors(Workspace& ws, ImageEndVectors& vectors) {
    if (!FindVectorsAtImageEnd(ws, vectors)) {
        return false;
    }
    for (const Vector vector : kVectors) {
        if (vectors.suggested[IndexOf(vector)]) {
            SlotOf(ws, vector) = VectorSlot{vectors.words[IndexOf(vector)], VectorState::Defined};
        }
    }
    for (const Vector vector : kVectors) {
        if (vectors.suggested[IndexOf(vector)]) {
            TraceVectorEntries(ws, SlotOf(ws, vector));
        }
    }
    return true;
}

void ReportLeftOut(TextOut& err, const std::string& name, const RoundsResult& rounds) {
    const auto report = [&](const std::set<std::uint16_t>& left, const char* directive,
                            std::size_t limit) {
        if (!left.empty()) {
            Put(err, "dadaze-suggest: " + name + ": dadaze takes at most " + std::to_string(limit) +
                         " " + directive + " addresses, so " + std::to_string(left.size()) +
                         " more " + directive +
                         (left.size() == 1 ? " suggestion is" : " suggestions are") +
                         " left out.\n");
        }
    };
    report(rounds.leftOutCode, "CODE", kCodeListLimit);
    report(rounds.leftOutSubr, "SUBR", kSubrListLimit);
}

struct Options {
    bool explain = false;  // every candidate weighed, on standard error
    std::string notes;     // the notes file to write, or ""
};

constexpr std::string_view kNotesSwitch = "--notes";

// Takes the switches that change the run from `first` on; false when one
// of them is incomplete (the message is written).
bool TakeSwitches(const std::vector<std::string>& arguments, std::size_t& first, TextOut& err,
                  Options& options) {
    for (; first < arguments.size(); ++first) {
        if (arguments[first] == "--explain") {
            options.explain = true;
        } else if (arguments[first] == kNotesSwitch) {
            if (first + 1 == arguments.size() || arguments[first + 1].empty()) {
                Put(err, "dadaze-suggest: --notes needs the name of the notes file to write\n");
                return false;
            }
            options.notes = arguments[++first];
        } else {
            break;
        }
    }
    return true;
}

// The command file's name, or "" when the arguments are answered here: the
// usage or the version, with `status`. The switches that change the run
// come first.
std::string CommandFileName(const std::vector<std::string>& arguments, TextOut& out, TextOut& err,
                            int& status, Options& options) {
    std::size_t first = 0;
    if (!TakeSwitches(arguments, first, err, options)) {
        Put(err, kUsage);
        status = kExitUsage;
        return "";
    }
    const std::size_t left = arguments.size() - first;
    // "--" ends the switches: the name after it may begin with "-".
    if (left == 2 && arguments[first] == "--" && !arguments[first + 1].empty()) {
        return arguments[first + 1];
    }
    std::string argument = left == 1 ? arguments[first] : "";
    status = kExitClean;
    if (argument == "-h" || argument == "--help") {
        Put(out, kUsage);
        return "";
    }
    if (argument == "--version") {
        Put(out, "dadaze-suggest " + std::string(kVersion) + "\n");
        return "";
    }
    if (!argument.empty() && argument[0] != '-') {
        return argument;
    }
    if (argument.size() > 1 && argument != "--") {
        Put(err, "dadaze-suggest: unknown option " + argument + "\n");
    }
    Put(err, kUsage);
    status = kExitUsage;
    return "";
}

std::size_t VectorLines(const ImageEndVectors* vectors) {
    return vectors == nullptr ? 0
                              : static_cast<std::size_t>(std::count(
                                    vectors->suggested.begin(), vectors->suggested.end(), true));
}

}  // namespace

void ArmStandardOutputGuard(OutputGuard& guard) {
    // Standard output that the system cannot identify (wine's view of a
    // redirected file, say) is taken as a terminal or a pipe would be: the
    // shell made it, and without its identity there is nothing to compare.
    if (!ArmOutputGuard(guard, StandardOutputHandle(), "standard output")) {
        guard.active = false;
    }
    guard.what = "standard output";
    guard.openedByCaller = true;
}

int RunSuggest(const std::vector<std::string>& arguments, TextOut& out, TextOut& err) {
    // dadaze's console lines, CR LF, reach standard error as plain LF lines.
    err.plainLines = true;
    int status = kExitClean;
    Options options;
    const std::string name = CommandFileName(arguments, out, err, status, options);
    if (name.empty()) {
        return status;
    }
    OutputGuard guard;
    ArmStandardOutputGuard(guard);
    std::string bytes;
    FileIdentity commandIdentity;
    if (!ReadCommandFileText(name, bytes, commandIdentity, guard, err)) {
        return kExitNoCommandFile;
    }
    const CommandText text = SplitCommandText(bytes, kMostCommandLines);
    if (text.lines.size() > kMostCommandLines) {
        StopTooLong(name, kMostCommandLinesText);
    }
    // The notes file is created once the command file is known to be one
    // that the run reads, and before anything is written.
    OutputGuard notesGuard;
    if (!options.notes.empty()) {
        OpenNotesFile(options.notes, guard, notesGuard);
        GuardInputIdentity(&notesGuard, commandIdentity, name);
    }
    if (name[0] == SwitchCharacter()) {
        DiagnoseDashName(err, name);
    }
    DiagnoseLostText(err, name, text);

    auto console = std::make_unique<Console>();
    std::unique_ptr<Workspace> ws = NewWorkspace(*console);
    ws->outputGuard = &guard;
    ProcessLines(*ws, text, *console, err);
    ConfirmOutput(guard);
    ConfirmOutput(notesGuard);
    ws->outputGuard = nullptr;
    DiagnoseLines(err, name, text);
    RunAnalysis(*ws);
    Forward(*console, *ws, err);
    DiagnoseUnloadedEntries(err, name, *ws);
    const CodeCount before = CountCode(*ws);

    ImageEndVectors vectors;
    bool tookVectors = false;
    if (NothingTraced(*ws)) {
        DiagnoseNothingTraced(err, name, *ws);
        tookVectors = TakeImageEndVectors(*ws, vectors);
        if (tookVectors) {
            OfferImageEndVectors(err, name, text, vectors);
        }
    }
    // What the suggestions' own traces warn about, dadaze says when it runs.
    const RoundsResult rounds = RunRounds(*ws, options.explain);
    console->captured.clear();
    for (const std::string& line : rounds.explained) {
        Say(err, AtFile(name) + line);
    }

    const ImageEndVectors* const vectorLines = tookVectors ? &vectors : nullptr;
    WriteCommandFile(out, text, vectorLines, rounds.accepted);
    if (!options.notes.empty()) {
        WriteNotesFile(notesGuard, NotesText(*ws, name, vectorLines, rounds.accepted));
    }
    DiagnoseUnloadedCalls(err, name, *ws);
    ReportLeftOut(err, name, rounds);
    ReportTotals(err, name, rounds.accepted.size() + VectorLines(vectorLines), before,
                 CountCode(*ws));
    return ws->sourceErrors ? kExitSourceErrors : kExitClean;
}

}  // namespace dadaze::suggest
