// dadaze-crasm: rewrites a dadaze listing that has the address column as
// source for the crasm cross assembler, which assembles it to the listed
// bytes. main reads the listing, hands it to the rewrite and writes the
// source or the one message that tells why there is none.

#include <cerrno>
#include <new>
#include <string>
#include <string_view>

#include "crasm/source_text.h"
#include "support/process_start.h"
#include "support/run_stop.h"
#include "support/system_io.h"
#include "support/version.h"
#include "support/whole_file.h"

namespace {

using dadaze::ErrorText;
using dadaze::StandardErrorHandle;
using dadaze::WriteAll;

constexpr int kDone = dadaze::kCrasmExitDone;
constexpr int kBadListing = dadaze::kCrasmExitBadListing;
constexpr int kTrouble = dadaze::kCrasmExitTrouble;

constexpr std::string_view kUsage =
    "Usage: dadaze-crasm [--] LISTING > SOURCE\n"
    "Rewrites a dadaze listing that has the address column as source for the\n"
    "crasm assembler, which assembles it to the listed bytes. A LISTING of -\n"
    "is read from standard input.\n"
    "  -h, --help   this text\n"
    "  --version    the version\n";

// Far more than the listing of all 64 KB with every warning dadaze can give;
// it keeps a wrong name such as /dev/zero from filling the memory.
constexpr std::size_t kLongestListing = std::size_t{64} << 20;

// Messages go to standard error; if even that fails, the status still tells.
void Complain(const std::string& text) {
    static_cast<void>(WriteAll(StandardErrorHandle(), "dadaze-crasm: " + text + "\n"));
}

int ReadListingText(const std::string& name, std::string& text) {
    const dadaze::WholeRead read =
        name == "-" ? dadaze::ReadWholeHandle(dadaze::StandardInputHandle(), text, kLongestListing)
                    : dadaze::ReadWholeFile(name, text, kLongestListing);
    if (read.error != 0) {
        Complain("cannot read " + name + ": " + ErrorText(read.error));
        return kTrouble;
    }
    if (text.size() > kLongestListing) {
        Complain(name + ": longer than any dadaze listing");
        return kBadListing;
    }
    return kDone;
}

// Writes `text` and closes standard output, so that a failure that only
// shows at the close is reported too.
int WriteOutput(std::string_view text) {
    const int output = dadaze::StandardOutputHandle();
    int error = WriteAll(output, text);
    if (dadaze::CloseFile(output) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        Complain("cannot write the source: " + ErrorText(error));
        return kTrouble;
    }
    return kDone;
}

int Rewrite(const std::string& argument) {
    const std::string name = argument == "-" ? "(standard input)" : argument;
    std::string text;
    if (const int status = ReadListingText(argument, text); status != kDone) {
        return status;
    }
    const dadaze::crasm::Rewrite rewrite = dadaze::crasm::RewriteListing(text);
    if (rewrite.problem) {
        std::string where = name;
        if (rewrite.problem->line > 0) {
            where += ':';
            where += std::to_string(rewrite.problem->line);
        }
        Complain(where + ": " + rewrite.problem->reason);
        return kBadListing;
    }
    return WriteOutput(rewrite.source);
}

int Run(int argc, char** argv) {
    // "--" ends the switches: the name after it may begin with "-".
    if (argc == 3 && std::string_view(argv[1]) == "--" && argv[2][0] != '\0') {
        return Rewrite(argv[2]);
    }
    const std::string argument = argc == 2 ? argv[1] : "";
    if (argument == "-h" || argument == "--help") {
        return WriteOutput(kUsage);
    }
    if (argument == "--version") {
        return WriteOutput("dadaze-crasm " + std::string(dadaze::kVersion) + "\n");
    }
    if (argc == 2 && argument.size() > 1 && argument[0] == '-' && argument != "--") {
        Complain("unknown option " + argument);
    }
    if (argc != 2 || argument.empty() || (argument[0] == '-' && argument != "-")) {
        static_cast<void>(WriteAll(StandardErrorHandle(), kUsage));
        return kTrouble;
    }
    return Rewrite(argument);
}

}  // namespace

int main(int argc, char** argv) {
    dadaze::StartProcess();
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        static_cast<void>(WriteAll(StandardErrorHandle(), "dadaze-crasm: out of memory\n"));
        return kTrouble;
    }
}
