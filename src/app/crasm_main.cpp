// dadaze-crasm: rewrites a dadaze listing that has the address column as
// source for the crasm cross assembler, which assembles it to the listed
// bytes. main reads the listing, hands it to the rewrite and writes the
// source or the one message that tells why there is none.

#include <cerrno>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "crasm/source_text.h"
#include "support/file_identity.h"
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
    "Usage: dadaze-crasm [--] LISTING [NOTES] > SOURCE\n"
    "Rewrites a dadaze listing that has the address column as source for the\n"
    "crasm assembler, which assembles it to the listed bytes. A LISTING of -\n"
    "is read from standard input. A NOTES file names addresses, adds comments\n"
    "and shows data as text or words, in lines of NAME addr name [comment],\n"
    "NOTE addr [text], TEXT first last and WORDS first last.\n"
    "  -h, --help   this text\n"
    "  --version    the version\n";

// Far more than the listing of all 64 KB with every warning dadaze can give,
// and than notes on every address of it; they keep a wrong name such as
// /dev/zero from filling the memory.
constexpr std::size_t kLongestListing = std::size_t{64} << 20;
constexpr std::size_t kLongestNotes = std::size_t{4} << 20;

// Messages go to standard error; if even that fails, the status still tells.
void Complain(const std::string& text) {
    static_cast<void>(WriteAll(StandardErrorHandle(), "dadaze-crasm: " + text + "\n"));
}

int Usage() {
    static_cast<void>(WriteAll(StandardErrorHandle(), kUsage));
    return kTrouble;
}

std::string Shown(const std::string& name) {
    return name == "-" ? "(standard input)" : name;
}

// What standard output is, when it is a regular file: the one kind of output
// that can be one of the inputs.
struct Output {
    bool regular = false;
    dadaze::FileIdentity identity;
};

// Whether the input identified as `input` is standard output, which would
// then lose what it holds; if so, says so.
bool OutputIsInput(const Output& output, const dadaze::FileIdentity& input,
                   const std::string& name) {
    if (!output.regular || !dadaze::SameFile(output.identity, input)) {
        return false;
    }
    // Emptied by whoever opened it for writing, before the run began.
    const std::string emptied = output.identity.size == 0
                                    ? ", which is empty now (a shell's > empties the file"
                                      " before the program starts)"
                                    : "";
    const std::string file = name == "-" ? "the file of standard input" : name;
    Complain("standard output is " + file + ", one of the inputs" + emptied +
             ": nothing is written");
    return true;
}

// Reads the named input, or standard input for "-"; `identified` tells
// whether `identity` was had. Standard input that the system cannot
// identify (as wine shows a redirected file) is taken as a pipe would be.
dadaze::WholeRead ReadNamed(const std::string& name, std::string& text, std::size_t longest,
                            dadaze::FileIdentity& identity, bool& identified) {
    identified = true;
    if (name != "-") {
        return dadaze::ReadWholeFile(name, text, longest, &identity);
    }
    const int input = dadaze::StandardInputHandle();
    identified = dadaze::IdentityOfOpen(input, identity);
    return dadaze::ReadWholeHandle(input, text, longest);
}

int ReadInput(const std::string& name, std::string& text, std::size_t longest,
              std::string_view tooLong, const Output& output) {
    dadaze::FileIdentity identity;
    bool identified = false;
    const dadaze::WholeRead read = ReadNamed(name, text, longest, identity, identified);
    if (read.error != 0) {
        Complain("cannot read " + Shown(name) + ": " + ErrorText(read.error));
        return kTrouble;
    }
    if (identified && OutputIsInput(output, identity, name)) {
        return kTrouble;
    }
    if (text.size() > longest) {
        Complain(Shown(name) + ": " + std::string(tooLong));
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

std::string Where(const std::string& name, int line) {
    return line > 0 ? Shown(name) + ":" + std::to_string(line) : Shown(name);
}

int Rewrite(const std::string& listingName, const std::string& notesName) {
    // Standard output that the system cannot identify (wine's view of a
    // redirected file, say) is taken as a pipe: nothing to compare it with.
    Output output;
    output.regular = dadaze::IdentityOfOpen(dadaze::StandardOutputHandle(), output.identity) &&
                     output.identity.regular;
    std::string text;
    if (const int status =
            ReadInput(listingName, text, kLongestListing, "longer than any dadaze listing", output);
        status != kDone) {
        return status;
    }
    std::string notes;
    if (!notesName.empty()) {
        if (const int status =
                ReadInput(notesName, notes, kLongestNotes, "longer than any notes file", output);
            status != kDone) {
            return status;
        }
    }
    const dadaze::crasm::Rewrite rewrite = dadaze::crasm::RewriteListing(text, notes);
    if (rewrite.problem) {
        Complain(Where(listingName, rewrite.problem->line) + ": " + rewrite.problem->reason);
        return kBadListing;
    }
    if (rewrite.notesProblem) {
        Complain(Where(notesName, rewrite.notesProblem->line) + ": " +
                 rewrite.notesProblem->reason);
        return kBadListing;
    }
    return WriteOutput(rewrite.source);
}

int Run(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "-h" || first == "--help")) {
        return WriteOutput(kUsage);
    }
    if (argc == 2 && first == "--version") {
        return WriteOutput("dadaze-crasm " + std::string(dadaze::kVersion) + "\n");
    }
    // "--" ends the switches: the names after it may begin with "-".
    const bool ended = first == "--";
    std::vector<std::string> names(argv + (ended ? 2 : 1), argv + argc);
    for (const std::string& name : names) {
        const bool known = name == "-h" || name == "--help" || name == "--version" || name == "--";
        if (!ended && name.size() > 1 && name[0] == '-') {
            if (!known) {
                Complain("unknown option " + name);
            }
            return Usage();
        }
        if (name.empty()) {
            return Usage();
        }
    }
    if (names.empty() || names.size() > 2) {
        return Usage();
    }
    if (names.size() == 2 && names[0] == "-" && names[1] == "-") {
        Complain("the listing and the notes cannot both come from standard input");
        return Usage();
    }
    return Rewrite(names[0], names.size() == 2 ? names[1] : "");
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
