// Arbitrary bytes as a command file, run in-process through the driver from
// the command line on, in a scratch tree on tmpfs (see SetUpTree) whose
// images LOAD lines can name in many ways. Each input picks, by a hash of its
// bytes, how the program is called: with no listing name (the listing goes
// to the console), a .LST-like name or an .ASM one in various letter cases,
// the listing file new or there before with older text; now and then a call
// that must only give the usage text or fail to open a file. A LOAD that
// names the listing file (or cannot tell whether it does, while the file
// holds text) must stop the run with status 4 and leave the file as it was.
//
// The oracle works everything out with the reference models, none of which
// uses the product's code: which bytes each LOAD brings in (its own name
// resolution), the messages of the command-file phase with their line
// numbers and names, the trace with its exact warnings, and the listing
// byte for byte. The console, the listing file, the exit status and the
// files left behind must equal what the models give; an .ASM listing must
// equal the address-column listing without its column.
//
// The inputs come from the seeds through a mutator that knows the command
// file (LLVMFuzzerCustomMutator below) and a dictionary of its words and
// the tree's names (command_file_fuzzer.dict).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver.h"
#include "harness.h"
#include "oracle.h"
#include "ref_commands.h"
#include "ref_listing.h"
#include "ref_names.h"
#include "ref_trace.h"
#include "support/run_stop.h"
#include "support/text_stream.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

using namespace dadaze;
using namespace dadaze::fuzz;

constexpr const char* kCommandName = "CMD";

std::string root;     // the confined root of every name
std::string runDir;   // the current folder of the runs, root/run
int homeFd = -1;      // the folder the fuzzer was started in
RefMachine* machine;  // the model's memory, reused from run to run
bool show = false;    // DADAZE_FUZZ_SHOW set: each run's console goes to standard error

std::string Pattern(std::size_t length, unsigned multiplier, unsigned offset) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<char>((i * multiplier + offset) & 0xFF);
    }
    return bytes;
}

// Bytes that decode as random instructions, a good share of them branches and calls.
std::string RandomCode(std::size_t length) {
    std::string bytes(length, '\0');
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

// The scratch tree. Letter cases vary on purpose: several entries differ only
// in case (the first in byte order must be taken), one name exists exactly
// in upper case (it must win), two folders differ in case (a name goes on in
// the first of them only). No folder is a link, so ".." is the path's parent.
// lst.link leads to OUT.LST, which is there only when that is the listing.
void SetUpTree() {
    const std::string r = root + "/";
    WriteFileOrFail(r + "top.bin", std::string("\x20\xFE", 2));
    MakeFolderOrFail(runDir);
    const std::string d = runDir + "/";
    WriteFileOrFail(d + "code.bin", std::string("\x8E\x01\xFF\xCE\x10\x20\x96\x40\xA7\x00\xC6\x08"
                                                "\xBD\x10\x14\x5A\x26\xFA\x20\xFE\xB6\x10\x1C\x39"
                                                "\x00\x01\x02\x03\x41\x42\x43\x44\x45\x46\x47\x48"
                                                "\x49\x4A",
                                                38));
    WriteFileOrFail(d + "calls.bin", std::string("\x8D\x03\x7E\x00\x00\xBD\x00\x0A\x39\x00\x8D"
                                                 "\xFC\x39",
                                                 13));
    WriteFileOrFail(d + "ramp.bin", Pattern(256, 1, 0));
    WriteFileOrFail(d + "vectors.bin", std::string("\x10\x00\x10\x03\x10\x0C\x10\x12", 8));
    WriteFileOrFail(d + "one.bin", std::string("\x39", 1));
    WriteFileOrFail(d + "empty.bin", "");
    WriteFileOrFail(d + "Mixed.Bin", std::string("\x01\x01", 2));
    WriteFileOrFail(d + "mIxed.bin", std::string("\x02", 1));
    WriteFileOrFail(d + "mixed.bin", std::string("\x03\x03\x03", 3));
    // Every lower-case letter, and the characters next to the letters'
    // ranges, which must not fold: a name that folds one letter wrongly
    // misses a file or finds the wrong one.
    WriteFileOrFail(d + "abcdefghijklmnopqrstuvwxyz.bin", std::string("\x7E\x60\x00", 3));
    WriteFileOrFail(d + "at`.bin", std::string("\x08\x08", 2));
    WriteFileOrFail(d + "brace{.bin", std::string("\x09\x09\x09", 3));
    WriteFileOrFail(d + "UP.BIN", std::string("\x04", 1));
    WriteFileOrFail(d + "Up.bin", std::string("\x05\x05", 2));
    WriteFileOrFail(d + "up.bin", std::string("\x06\x06\x06", 3));
    MakeFolderOrFail(d + "Sub");
    WriteFileOrFail(d + "Sub/deep.BIN", std::string("\x7E\x00\x00", 3));
    MakeFolderOrFail(d + "Sub/Inner");
    WriteFileOrFail(d + "Sub/Inner/x.bin", std::string("\x86\x07\x97\x00\x20\xFE", 6));
    MakeFolderOrFail(d + "sub");
    WriteFileOrFail(d + "sub/Deep.bin", std::string("\xBD\x00\x00\x39", 4));
    WriteFileOrFail(d + "sub/only.bin", std::string("\x01", 1));
    // A chain of calls to the next instruction: the trace nests 32,768 deep.
    std::string chain;
    for (int i = 0; i < 32768; ++i) {
        chain += std::string("\x8D\x00", 2);
    }
    WriteFileOrFail(d + "full.bin", chain);
    WriteFileOrFail(d + "over.bin", Pattern(65537, 13, 7));
    WriteFileOrFail(d + "rand.bin", RandomCode(4096));
    WriteFileOrFail(d + "monitor.bin", ReadFileOrFail(DADAZE_SOURCE_DIR "/examples/monitor.bin"));
    MakeFolderOrFail(d + "dir.bin");
    if (::mkfifo((d + "pipe").c_str(), 0644) != 0 || ::symlink("loop", (d + "loop").c_str()) != 0 ||
        ::symlink("code.bin", (d + "link.bin").c_str()) != 0 ||
        ::symlink("nowhere", (d + "dangling").c_str()) != 0 ||
        ::symlink("OUT.LST", (d + "lst.link").c_str()) != 0) {
        HarnessFailure("cannot make the FIFO and links of the scratch tree");
    }
}

enum class Call { Listing, Usage, NoCommandFile, ListingRefused };

struct Shape {
    Call call = Call::Listing;
    std::vector<std::string> arguments;
    std::string listingFile;     // created in runDir; empty: the listing goes to the console
    bool listingExists = false;  // the listing file is there before the run, with old text
};

constexpr std::string_view kOldListing = "an older listing\r\n";
constexpr const char* kHardLink = "HARD.LNK";  // made to an existing listing file

// Listing names and how the program must be called; most inputs list.
Shape ShapeFor(std::string_view input) {
    std::uint32_t hash = 2166136261u;
    for (char c : input) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    static const char* const kListings[] = {"OUT.LST", "OUT.ASM",  "out.asm",     "x.Asm",
                                            ".ASM",    "OUT.ASMX", "Prog.asm.txt"};
    const unsigned pick = hash % 64;
    if (pick < 7) {
        return {Call::Listing, {kCommandName}, ""};
    }
    if (pick < 10) {
        return {Call::Listing, {kCommandName, ""}, ""};
    }
    if (pick < 56) {
        const char* name = kListings[pick % 7];
        return {Call::Listing, {kCommandName, name, "third", "fourth"}, name, (hash >> 8) % 4 == 0};
    }
    switch (pick) {
        case 56:
            return {Call::Usage, {"-?"}, ""};
        case 57:
            // An absolute path is a name, not a switch.
            return {Call::Listing, {runDir + "/" + kCommandName, "OUT.LST"}, "OUT.LST"};
        case 58:
            return {Call::Usage, {"", "OUT.LST"}, ""};
        case 59:
            return {Call::NoCommandFile, {"NOCMD", "OUT.LST"}, ""};
        case 60:
            return {Call::ListingRefused, {kCommandName, "sub"}, ""};
        case 61:
            return {Call::ListingRefused, {kCommandName, "nodir/OUT.LST"}, ""};
        case 62:
            return {Call::ListingRefused, {kCommandName, kCommandName}, ""};
        default:
            return {Call::Listing, {kCommandName, "OUT.LST"}, "OUT.LST"};
    }
}

bool ShowsAddresses(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2 || arguments[1].size() < 5) {
        return true;
    }
    std::string tail = arguments[1].substr(arguments[1].size() - 4);
    for (char& c : tail) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return tail != ".ASM";
}

void CheckUsage(const std::string& console) {
    static const char* const kLines[] = {"",
                                         nullptr,
                                         "",
                                         "Usage :   DADAZE  Command_File  [Output_File]",
                                         "",
                                         "Command file example/format :",
                                         "",
                                         "* Load 0000-3FFF binary image",
                                         "LOAD  c:\\xyz\\image1.bin",
                                         "* Load A000-BFFF binary image",
                                         "LOAD  c:\\xyz\\image2.bin  A000",
                                         "* Explicitly define some special addresses",
                                         "RST  0000",
                                         "NMI  1F46",
                                         "SWI  A90C",
                                         "* Explicitly define some code & subr addresses",
                                         "CODE  08E7 09A3 118E",
                                         "SUBR  0344 08AA",
                                         "CODE  A204 A3F5"};
    std::size_t at = 0;
    for (const char* line : kLines) {
        const std::size_t end = console.find("\r\n", at);
        Require(end != std::string::npos, "the usage text has all its lines");
        const std::string_view shown(console.data() + at, end - at);
        if (line == nullptr) {
            const std::string_view title = "MC6800 Disassembler V2.0";
            Require(shown.substr(0, title.size()) == title, "the usage text's title line");
            Require(shown.find('\r') == std::string_view::npos, "a bare CR in the title line");
        } else {
            RequireEqual(shown, line, "a line of the usage text");
        }
        at = end + 2;
    }
    Require(at == console.size(), "nothing after the usage text");
}

// The listing files that any shape may leave; all are removed before a run.
void RemoveListings() {
    for (const char* name : {"OUT.LST", "OUT.ASM", "out.asm", "x.Asm", ".ASM", "OUT.ASMX",
                             "Prog.asm.txt", kHardLink}) {
        RemoveFileIfPresent(runDir + "/" + name);
    }
}

struct Snapshot {
    std::set<std::string> top;
    std::set<std::string> run;
    bool operator==(const Snapshot&) const = default;
};

Snapshot TakeSnapshot() {
    return {EntriesOf(root), EntriesOf(runDir)};
}

struct Outcome {
    int status = -1;
    bool stopped = false;  // the run ended early, as a platform failure does
    std::string console;
};

// The run as the program's main makes it: an early stop shows the console
// text that waits, then the stop's message on a line of its own.
Outcome RunProgram(const std::vector<std::string>& arguments) {
    Outcome outcome;
    auto console = std::make_unique<TextOut>();
    OpenTextOutCapture(*console, outcome.console);
    const std::set<int> descriptors = OpenDescriptors();
    try {
        outcome.status = RunDadaze(arguments, *console);
        FlushTextOut(*console);
        if (outcome.status == 0 || outcome.status == 2) {
            Require(OpenDescriptors() == descriptors, "a finished run leaves no file open");
        } else {
            CloseDescriptorsBut(descriptors);  // a run that did not start: the process ends
        }
    } catch (const RunStop& stop) {
        // The program would end here, and the system close its files.
        CloseDescriptorsBut(descriptors);
        FlushTextOut(*console);
        if (MediumNearlyFull(root)) {
            errno = ENOSPC;
            HarnessFailure("the scratch medium is full (the run stopped with " +
                           std::to_string(stop.status) + ")");
        }
        if (!stop.message.empty()) {
            if (!outcome.console.empty() && outcome.console.back() != '\n') {
                outcome.console += "\r\n";
            }
            outcome.console += stop.message + "\r\n";
        }
        outcome.status = stop.status;
        outcome.stopped = true;
    }
    return outcome;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void Leave() {
    if (::fchdir(homeFd) != 0) {
        HarnessFailure("cannot go back to the starting folder");
    }
}

// False when the input names a file outside the confined root and is not run.
bool CheckListingRun(const std::string& input, const Shape& shape) {
    const bool toFile = !shape.listingFile.empty();
    const std::string listingPath = toFile ? runDir + "/" + shape.listingFile : "";
    const std::string before = shape.listingExists ? std::string(kOldListing) : "";
    // The listing file is created (not yet emptied) before the command file
    // is read, so a LOAD may name it; the model looks the names up in that
    // state, and a name that leads to it stops the run.
    if (toFile) {
        WriteFileOrFail(listingPath, before);
        if (shape.listingExists &&
            ::link(listingPath.c_str(), (runDir + "/" + kHardLink).c_str())) {
            HarnessFailure("cannot link to the listing file");
        }
    }
    ResetMachine(*machine);
    const RefCommandRun commands = RefReadCommandFile(
        input,
        [&listingPath](std::string_view name) {
            ImageLookup image = LookUpImage(name, runDir, root);
            if (!listingPath.empty() && !image.path.empty() && SameFile(image.path, listingPath)) {
                image.found = NameFound::Output;
            }
            return image;
        },
        *machine);
    if (toFile && !shape.listingExists) {
        RemoveFileIfPresent(listingPath);
    }
    if (commands.outside) {
        if (show) {
            std::fprintf(stderr, "== not run: a LOAD name leads outside %s\n", root.c_str());
        }
        return false;
    }
    Snapshot expectedFiles = TakeSnapshot();
    if (toFile) {
        expectedFiles.run.insert(shape.listingFile);
    }

    const Outcome outcome = RunProgram(shape.arguments);
    if (show) {
        std::fprintf(stderr, "== %s %s%s: status %d\n%s", kCommandName,
                     toFile ? shape.listingFile.c_str() : "(console)",
                     shape.listingExists ? " (there before)" : "", outcome.status,
                     outcome.console.c_str());
    }
    std::string listing;
    if (toFile) {
        Require(ReadFileIfPresent(listingPath, listing), "the listing file was created");
    }
    Require(TakeSnapshot() == expectedFiles, "the run made or removed a file");
    RequireEqual(ReadFileOrFail(runDir + "/" + kCommandName), input,
                 "the command file is left as it was");

    // An input that is the listing file, or one that cannot be told apart
    // from a listing that holds data, keeps the listing from being written.
    if (commands.listingIsInput || (!before.empty() && commands.undecidedLookup)) {
        Require(outcome.stopped, "the run stops when the listing file may be an input");
        RequireSameText(
            outcome.console,
            commands.console + " Error - Could not open file : " + shape.listingFile + "\r\n",
            "the console of a run whose listing may be an input");
        Require(outcome.status == 4, "exit status 4 when the listing may be an input");
        RequireEqual(listing, before, "a listing file that may be an input is left as it was");
        return true;
    }
    Require(!outcome.stopped, "the run stopped");

    RefAnalyse(*machine);
    const std::string withColumn = ExpectedListing(*machine, true);
    std::string expectedListing = withColumn;
    if (!ShowsAddresses(shape.arguments)) {
        const std::optional<std::string> stripped = StripAddressColumn(withColumn);
        Require(stripped.has_value(), "the model's listing has its address column");
        RequireSameText(ExpectedListing(*machine, false), *stripped,
                        "the model's two listings agree");
        expectedListing = *stripped;
    }
    const std::string messages = commands.console + WarningLines(*machine);
    const std::string note = commands.sourceErrors ? "NB. Source error(s) detected.\r\n" : "";
    RequireSameText(outcome.console, messages + (toFile ? "" : expectedListing) + note,
                    "the console against the models");
    if (toFile) {
        RequireSameText(listing, expectedListing, "the listing file against the models");
    }
    Require(outcome.status == (commands.sourceErrors ? 2 : 0),
            "exit status 0 or 2 as the models say");
    const ConsoleSummary summary = CheckConsole(messages + note);
    Require(summary.sawError == commands.sourceErrors, "errors on the console");
    CheckListing(withColumn, *machine, true);
    return true;
}

void CheckRefusedRun(const std::string& input, const Shape& shape) {
    const Snapshot before = TakeSnapshot();
    const Outcome outcome = RunProgram(shape.arguments);
    Require(!outcome.stopped, "the run stopped");
    Require(TakeSnapshot() == before, "a run that fails to start makes no file");
    RequireEqual(ReadFileOrFail(runDir + "/" + kCommandName), input,
                 "the command file is left as it was");
    switch (shape.call) {
        case Call::Usage:
            CheckUsage(outcome.console);
            Require(outcome.status == 1, "exit status 1 with the usage text");
            break;
        case Call::NoCommandFile:
            RequireSameText(outcome.console, " Error - Could not open file : NOCMD\r\n",
                            "the message of a missing command file");
            Require(outcome.status == 3, "exit status 3 without a command file");
            break;
        case Call::ListingRefused:
            RequireSameText(outcome.console,
                            " Error - Could not open file : " + shape.arguments[1] + "\r\n",
                            "the message of a listing that cannot be created");
            Require(outcome.status == 4, "exit status 4 without a listing file");
            break;
        case Call::Listing:
            break;
    }
}

// What the mutator puts in: every character that the reader gives a
// meaning to, and the names and words of the command file.
constexpr std::string_view kCharacters =
    "0123456789ABCDEFabcdefGHIJKLMNOPQRSTUVWXYZghijklmnopqrstuvwxyz@[`{:\\/. ,\t*;";
constexpr std::string_view kHexDigits = "0123456789ABCDEFabcdef";
// The ends of the drive letters' ranges and the characters next to them.
constexpr std::string_view kDriveCharacters = "@AZ[`az{C1";
constexpr const char* kNames[] = {
    "CODE.BIN",
    "CALLS.BIN",
    "RAMP.BIN",
    "VECTORS.BIN",
    "ONE.BIN",
    "MIXED.BIN",
    "UP.BIN",
    "SUB\\DEEP.BIN",
    "SUB\\INNER\\X.BIN",
    "MONITOR.BIN",
    "RAND.BIN",
    "EMPTY.BIN",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ.BIN",
    "AT`.BIN",
    "AT@.BIN",
    "BRACE{.BIN",
    "BRACE[.BIN",
    "C:..\\RUN\\CODE.BIN",
    "LINK.BIN",
    "OUT.LST",
};
constexpr const char* kDirectives[] = {"CODE", "SUBR", "RST", "NMI", "SWI", "IRQ"};

std::string RandomCase(std::string text, std::minstd_rand& random) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z' && random() % 2 == 0) {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string RandomAddress(std::minstd_rand& random) {
    std::string digits;
    for (unsigned n = 1 + random() % 4; n > 0; --n) {
        digits += kHexDigits[random() % kHexDigits.size()];
    }
    return digits;
}

// A whole directive line: a LOAD of one of the tree's names (perhaps after
// a drive) at an address, or another directive with addresses, in random
// letter case.
std::string RandomLine(std::minstd_rand& random) {
    std::string line;
    if (random() % 2 == 0) {
        // Now and then behind a drive letter, or a character next to the
        // letters that makes none.
        std::string drive;
        if (random() % 2 == 0) {
            drive = {kDriveCharacters[random() % kDriveCharacters.size()], ':'};
        }
        line = "LOAD " + drive + kNames[random() % std::size(kNames)] + " " + RandomAddress(random);
    } else {
        line = kDirectives[random() % std::size(kDirectives)];
        for (unsigned n = random() % 3; n > 0; --n) {
            line += " " + RandomAddress(random);
        }
    }
    return RandomCase(line, random) + "\r\n";
}

}  // namespace

// A third of the mutations are libFuzzer's own (with the dictionary of
// fuzz/command_file_fuzzer.dict); the others know the command file: one
// character anywhere becomes any character the reader gives a meaning to,
// so that every digit and letter, in both cases, is tried at every position
// of every token, or a whole directive line goes in at a line's start.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned seed) {
    std::minstd_rand random(seed);
    const unsigned choice = static_cast<unsigned>(random() % 3);
    if (choice == 0 || (choice == 1 && size == 0)) {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    if (choice == 1) {
        data[random() % size] =
            static_cast<std::uint8_t>(kCharacters[random() % kCharacters.size()]);
        return size;
    }
    const std::string line = RandomLine(random);
    if (size + line.size() > maxSize) {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    // The start of a line: the input's start or just after a line end.
    std::size_t at = size == 0 ? 0 : random() % (size + 1);
    while (at > 0 && data[at - 1] != '\n' && data[at - 1] != '\r') {
        --at;
    }
    std::memmove(data + at + line.size(), data + at, size - at);
    std::memcpy(data + at, line.data(), line.size());
    return size + line.size();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    root = MakeScratchRoot().path;
    runDir = root + "/run";
    SetUpTree();
    machine = new RefMachine;
    show = std::getenv("DADAZE_FUZZ_SHOW") != nullptr;
    homeFd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (homeFd < 0) {
        HarnessFailure("cannot hold the starting folder");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const Shape shape = ShapeFor(input);
    if (::chdir(runDir.c_str()) != 0) {
        HarnessFailure("cannot enter the scratch folder");
    }
    RemoveListings();
    WriteFileOrFail(runDir + "/" + kCommandName, input);
    bool run = true;
    if (shape.call == Call::Listing) {
        run = CheckListingRun(input, shape);
    } else {
        CheckRefusedRun(input, shape);
    }
    Leave();
    return run ? 0 : -1;
}
