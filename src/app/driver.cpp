#include "app/driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <string_view>

#include "analysis/memory_model.h"
#include "analysis/tracer.h"
#include "commandfile/command_reader.h"
#include "lister/listing.h"
#include "support/text_stream.h"

namespace dadaze {

namespace {

constexpr int kExitClean = 0;
constexpr int kExitUsage = 1;
constexpr int kExitSourceErrors = 2;
constexpr int kExitNoCommandFile = 3;
constexpr int kExitNoListing = 4;

constexpr std::array<std::string_view, 19> kUsageText = {
    "",
    "MC6800 Disassembler V2.0 - dadaze, traces code from its entry points",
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
    "CODE  A204 A3F5",
};

void WriteUsage(TextOut& console) {
    for (std::string_view line : kUsageText) {
        PutLine(console, line);
    }
}

void ReportNotOpened(TextOut& console, const std::string& name) {
    PutLine(console, " Error - Could not open file : " + name);
}

// The command file, or -1. A directory opens on POSIX but holds no text.
int OpenCommandFile(const std::string& name, struct stat& info) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The listing file, created or emptied, or -1. A name that leads to the
// command file itself is refused, so that the input is never emptied.
int CreateListing(const std::string& name, const struct stat& commandInfo) {
    struct stat existing {};
    if (::stat(name.c_str(), &existing) == 0 && existing.st_dev == commandInfo.st_dev &&
        existing.st_ino == commandInfo.st_ino) {
        return -1;
    }
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

}  // namespace

bool ShowAddressesFor(const std::string& outputName) {
    if (outputName.size() < 5) {
        return true;
    }
    std::string tail = outputName.substr(outputName.size() - 4);
    for (char& c : tail) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return tail != ".ASM";
}

int RunDadaze(const std::vector<std::string>& arguments, TextOut& console) {
    if (arguments.empty() || arguments[0].empty() || arguments[0][0] == '/') {
        WriteUsage(console);
        return kExitUsage;
    }
    const std::string& commandName = arguments[0];
    const std::string outputName = arguments.size() > 1 ? arguments[1] : std::string();

    // Heap-held: the Workspace carries the listing buffer and the lists.
    auto ws = std::make_unique<Workspace>();
    ws->console = &console;
    SetUpMemory(*ws);

    struct stat commandInfo {};
    const int commandFd = OpenCommandFile(commandName, commandInfo);
    if (commandFd < 0) {
        ReportNotOpened(console, commandName);
        return kExitNoCommandFile;
    }
    auto commandFile = std::make_unique<TextIn>();
    OpenTextIn(*commandFile, commandFd, commandName, true);
    ws->commandFile = commandFile.get();

    std::unique_ptr<TextOut> listingFile;
    if (outputName.empty()) {
        ws->listing = &console;
    } else {
        const int listingFd = CreateListing(outputName, commandInfo);
        if (listingFd < 0) {
            ReportNotOpened(console, outputName);
            return kExitNoListing;
        }
        listingFile = std::make_unique<TextOut>();
        OpenTextOut(*listingFile, listingFd, outputName, true);
        ws->listing = listingFile.get();
    }
    ws->showAddresses = ShowAddressesFor(outputName);

    ws->lineNumber = 0;
    ws->codeCount = 0;
    ws->subrCount = 0;
    for (VectorSlot* slot : {&ws->rstSlot, &ws->nmiSlot, &ws->swiSlot, &ws->irqSlot}) {
        *slot = VectorSlot{0, VectorState::FromImage};
    }
    ws->sourceErrors = false;

    ReadCommandFile(*ws);
    RunAnalysis(*ws);
    WriteListing(*ws);

    if (listingFile) {
        CloseTextOut(*listingFile);
    } else {
        FlushTextOut(console);
    }
    CloseTextIn(*commandFile);

    if (ws->sourceErrors) {
        PutLine(console, "NB. Source error(s) detected.");
        return kExitSourceErrors;
    }
    return kExitClean;
}

}  // namespace dadaze
