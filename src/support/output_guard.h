#pragma once
// The listing file is never emptied or written while it is one of the run's
// inputs. The command file is compared with it at set-up; every image file is
// compared with it as the loader meets it, by name and by the open
// descriptor. The file is emptied once the whole command file has been read:
// only then is it certain that no input is still to come. An image that
// could not be told apart from it (a look-up failed) keeps it from being
// emptied at all, should it hold anything. The companions guard their
// standard output the same way, but never empty it: it is the shell's;
// dadaze-suggest's notes file is guarded alike, chained after it.

#include <string>

#include "support/file_identity.h"

namespace dadaze {

struct TextOut;

struct OutputGuard {
    bool active = false;  // the listing is a regular file of its own
    int fd = -1;
    std::string name;  // the output argument as given, for the message
    FileIdentity identity;
    bool unidentifiedInput = false;  // an image could not be told apart from the listing
    // How a companion's refusal names the output ("standard output"); empty
    // for dadaze's listing, which is refused as a file that cannot be opened.
    std::string what;
    // Opened by whoever started the run (standard output): when empty, it may
    // have been emptied by that opening, and the refusal says so.
    bool openedByCaller = false;
    OutputGuard* next = nullptr;  // a further output of the run, guarded alike
};

// Arms the guard for the listing file open on `fd`; false (errno set) when
// the file cannot be identified.
bool ArmOutputGuard(OutputGuard& guard, int fd, const std::string& name);
// Stops the run with status 4 when the file behind `fd` is a guarded output;
// `name` is the input as the run's messages name it.
void GuardInputFile(OutputGuard* guard, int fd, const std::string& name);
// The same for a name about to be opened, links followed.
void GuardInputName(OutputGuard* guard, const std::string& path, const std::string& name);
// The same for an input already identified.
void GuardInputIdentity(OutputGuard* guard, const FileIdentity& input, const std::string& name);
// An image whose look-up failed may be a guarded output: remember that.
void NoteUnidentifiedInput(OutputGuard* guard);
// Now that every input is known: an unidentified input keeps an output that
// holds data from being written, and the run stops with status 4.
void ConfirmOutput(const OutputGuard& guard);
// Confirms the listing file and empties it. A failure to empty it stops the
// run with the system's error number.
void ReleaseOutput(OutputGuard& guard);

}  // namespace dadaze
