// dadaze-suggest in-process on arbitrary input: with the first byte even,
// the rest is an image loaded at an address taken from it, under a command
// file of LOAD and vectors; odd, the rest is the command file itself, beside
// the example monitor image. Whatever the input: no crash, exit status 0 or
// 2, every line written ends with CR LF and holds at most 128 characters,
// the lines after the input's are comments or directives that dadaze's
// reader accepts without an error, each comment tells the truth about the
// bytes and its points add up (ref_suggestions.h), the closing line counts
// the lines added and the code bytes that the reference trace of the input
// and of the written file shows, and a second run on the command file
// written writes it again unchanged.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/memory_model.h"
#include "commandfile/directives.h"
#include "oracle.h"
#include "ref_suggestions.h"
#include "ref_trace.h"
#include "suggest/suggest_run.h"
#include "suggest/text/command_text.h"
#include "support/run_stop.h"
#include "support/text_stream.h"

namespace {

using namespace dadaze;

std::string scratch;
int homeFd = -1;

void WriteBytes(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    fuzz::Require(fd >= 0, "cannot create a scratch file");
    fuzz::Require(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
                  "cannot write a scratch file");
    ::close(fd);
}

void RemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

struct Run {
    std::string out;
    std::string err;
    int status = -1;
};

Run Suggest(const std::string& commands) {
    WriteBytes("C.CMD", commands);
    Run run;
    auto out = std::make_unique<TextOut>();
    auto err = std::make_unique<TextOut>();
    OpenTextOutCapture(*out, run.out);
    OpenTextOutCapture(*err, run.err);
    try {
        run.status = suggest::RunSuggest({"C.CMD"}, *out, *err);
        FlushTextOut(*out);
        FlushTextOut(*err);
    } catch (const RunStop& stop) {
        std::fprintf(stderr, "%s\n", stop.message.c_str());
        fuzz::Require(false, "the run stopped");
    }
    return run;
}

// Every line CR LF and at most 128 characters; the lines after the input's
// are comments, or directives that the reader takes without an error.
void CheckWritten(const std::string& written, std::size_t inputLines) {
    std::size_t at = 0;
    std::size_t number = 0;
    auto ws = std::make_unique<Workspace>();
    std::string console;
    TextOut consoleOut;
    OpenTextOutCapture(consoleOut, console);
    SetUpRun(*ws, consoleOut);
    while (at < written.size()) {
        const std::size_t end = written.find("\r\n", at);
        fuzz::Require(end != std::string::npos, "a line without CR LF");
        const std::string line = written.substr(at, end - at);
        fuzz::Require(line.size() <= kLineTextLimit, "a line longer than 128 characters");
        fuzz::Require(
            line.find('\r') == std::string::npos && line.find('\x1A') == std::string::npos,
            "a CR or Ctrl-Z inside a line");
        if (++number > inputLines) {
            fuzz::Require(!line.empty(), "an empty line added");
            if (line[0] != '*') {
                ProcessLine(*ws, line, number);
            }
        }
        at = end + 2;
    }
    FlushTextOut(consoleOut);
    fuzz::Require(!ws->sourceErrors && console.empty(), "an added line is not accepted");
}

// The memory, slots and entry lists that a command file loads, before any
// trace, for the reference models.
std::unique_ptr<fuzz::RefMachine> LoadedBy(const std::string& commands) {
    auto ws = std::make_unique<Workspace>();
    std::string console;
    TextOut consoleOut;
    OpenTextOutCapture(consoleOut, console);
    SetUpRun(*ws, consoleOut);
    for (const std::string& line : suggest::SplitCommandText(commands).lines) {
        ++ws->lineNumber;
        ProcessLine(*ws, line, ws->lineNumber);
    }
    auto machine = std::make_unique<fuzz::RefMachine>();
    fuzz::ResetMachine(*machine);
    for (std::size_t a = 0; a < 0x10000; ++a) {
        const auto address = static_cast<std::uint16_t>(a);
        machine->bytes[a] = ByteAt(*ws, address);
        machine->states[a] = StateAt(*ws, address) == AddressState::Unloaded
                                 ? fuzz::RefState::Unloaded
                                 : fuzz::RefState::Loaded;
    }
    for (std::size_t slot = 0; slot < kVectorCount; ++slot) {
        machine->slots[slot] = {ws->vectorSlots[slot].address,
                                static_cast<fuzz::RefSlotState>(ws->vectorSlots[slot].state)};
    }
    machine->codeList.assign(ws->codeList.begin(), ws->codeList.begin() + ws->codeCount);
    machine->subrList.assign(ws->subrList.begin(), ws->subrList.begin() + ws->subrCount);
    return machine;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/dadaze-suggest-XXXXXX";
    fuzz::Require(::mkdtemp(pattern.data()) != nullptr, "cannot make the scratch folder");
    scratch = pattern;
    std::atexit(RemoveScratch);
    homeFd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fuzz::Require(homeFd >= 0, "cannot hold the starting folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return -1;
    }
    fuzz::Require(::chdir(scratch.c_str()) == 0, "cannot enter the scratch folder");
    const std::string rest(reinterpret_cast<const char*>(data) + 3, size - 3);
    std::string commands;
    if ((data[0] & 1) == 0) {
        char load[64];
        std::snprintf(load, sizeof load, "LOAD I.BIN %02X%02X\r\n", data[1], data[2]);
        WriteBytes("I.BIN", rest);
        commands = std::string(load) + ((data[0] & 2) != 0 ? "RST\r\n" : "");
    } else {
        // A small image for the LOAD lines that the fuzzer finds.
        WriteBytes("I.BIN", std::string("\xCE\xF0\x10\x6E\x00\x39\x01\x7E\xF0\x00\x20\xFE", 12));
        commands = rest;
    }
    const Run first = Suggest(commands);
    fuzz::Require(first.status == 0 || first.status == 2, "exit status 0 or 2");
    const std::size_t inputLines = suggest::SplitCommandText(commands).lines.size();
    CheckWritten(first.out, inputLines);
    const std::unique_ptr<fuzz::RefMachine> written = LoadedBy(first.out);
    const std::size_t added = fuzz::CheckSuggestions(first.out, inputLines, *written);
    fuzz::CheckClosingCount(first.err, "C.CMD", added, *LoadedBy(commands), *written);
    const Run second = Suggest(first.out);
    fuzz::RequireEqual(second.out, first.out, "a second run changed the command file");
    fuzz::Require(::fchdir(homeFd) == 0, "cannot leave the scratch folder");
    return 0;
}
