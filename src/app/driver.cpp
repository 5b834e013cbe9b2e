#include "app/driver.h"

#include <array>
#include <memory>
#include <string_view>

#include "analysis/memory_model.h"
#include "analysis/tracer.h"
#include "commandfile/command_reader.h"
#include "lister/listing.h"
#include "support/command_line.h"
#include "support/file_identity.h"
#include "support/output_guard.h"
#include "support/run_files.h"
#include "support/run_stop.h"
#include "support/text_stream.h"
#include "support/version.h"

namespace dadaze {

namespace {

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

// What a first argument asks for, when it is a switch and not the command
// file's name. An empty argument names no file and gets the usage text.
enum class Switch { None, Help, Version, Unknown };

Switch SwitchOf(const std::string& argument) {
    if (argument == "--help" || argument == ShortHelpSwitch()) {
        return Switch::Help;
    }
    if (argument == "--version") {
        return Switch::Version;
    }
    if (argument.empty() || argument[0] == SwitchCharacter()) {
        return Switch::Unknown;
    }
    return Switch::None;
}

void ReportNotOpened(TextOut& console, const std::string& name) {
    Put(console, kCouldNotOpenFile);
    PutLine(console, name);
}

// The command-file, analysis and listing phases, with the listing file held
// back from being emptied until every input is known.
void RunPhases(Workspace& ws, OutputGuard& guard) {
    ReadCommandFile(ws);
    ReleaseOutput(guard);
    RunAnalysis(ws);
    // Messages and warnings reach the console, and their writes are tested,
    // before the listing takes its first byte, wherever the two lead.
    FlushTextOut(*ws.console);
    WriteListing(ws);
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
    switch (arguments.empty() ? Switch::Unknown : SwitchOf(arguments[0])) {
        case Switch::Help:
            WriteUsage(console);
            return kExitClean;
        case Switch::Version:
            PutLine(console, "dadaze " + std::string(kVersion));
            return kExitClean;
        case Switch::Unknown:
            WriteUsage(console);
            return kExitUsage;
        case Switch::None:
            break;
    }
    const std::string& commandName = arguments[0];
    const std::string outputName = arguments.size() > 1 ? arguments[1] : std::string();

    // Heap-held: the Workspace carries the listing buffer and the lists.
    auto ws = std::make_unique<Workspace>();
    SetUpRun(*ws, console);

    FileIdentity commandIdentity;
    const int commandFd = OpenCommandFile(commandName);
    if (commandFd < 0 || !IdentityOfOpen(commandFd, commandIdentity)) {
        ReportNotOpened(console, commandName);
        return kExitNoCommandFile;
    }
    // Default-initialised (not make_unique's value-initialisation, which
    // would clear the buffer).
    std::unique_ptr<TextIn> commandFile(new TextIn);
    OpenTextIn(*commandFile, commandFd, commandName, true);
    ws->commandFile = commandFile.get();

    // The listing file is created, but an existing one is not emptied yet:
    // it might be one of the inputs (the guard finds out).
    OutputGuard guard;
    std::unique_ptr<TextOut> listingFile;
    if (outputName.empty()) {
        ws->listing = &console;
    } else {
        const int listingFd = CreateListingFile(outputName);
        if (listingFd < 0) {
            ReportNotOpened(console, outputName);
            return kExitNoListing;
        }
        listingFile.reset(new TextOut);
        OpenTextOut(*listingFile, listingFd, outputName, true);
        ws->listing = listingFile.get();
        if (!ArmOutputGuard(guard, listingFd, outputName) ||
            SameFile(guard.identity, commandIdentity)) {
            ReportNotOpened(console, outputName);
            return kExitNoListing;
        }
        ws->outputGuard = &guard;
    }
    ws->showAddresses = ShowAddressesFor(outputName);

    RunPhases(*ws, guard);

    if (listingFile) {
        CloseTextOut(*listingFile);
    } else {
        FlushTextOut(console);
    }
    CloseTextIn(*commandFile);

    if (ws->sourceErrors) {
        PutLine(console, kSourceErrorNote);
        return kExitSourceErrors;
    }
    return kExitClean;
}

}  // namespace dadaze
