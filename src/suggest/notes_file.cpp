// The notes file created and guarded at the start, and written at the end.

#include "suggest/notes_file.h"

#include <cerrno>

#include "support/file_identity.h"
#include "support/output_guard.h"
#include "support/run_files.h"
#include "support/run_stop.h"
#include "support/system_io.h"
#include "support/whole_file.h"

namespace dadaze::suggest {

void OpenNotesFile(const std::string& name, OutputGuard& standardOutput, OutputGuard& guard) {
    // An existing file is left as it is until the run knows that it is none
    // of the inputs, as dadaze does with its listing.
    const int fd = CreateListingFile(name);
    if (fd < 0) {
        StopOnSystemError(errno, "creating " + name);
    }
    if (!ArmOutputGuard(guard, fd, name)) {
        StopOnSystemError(errno, "identifying " + name);
    }
    guard.what = "the notes file " + name;
    if (guard.active && standardOutput.active &&
        SameFile(guard.identity, standardOutput.identity)) {
        StopRun(kExitNoListing, "standard output and the notes file " + name +
                                    " are the same file: nothing is written");
    }
    standardOutput.next = &guard;
}

void WriteNotesFile(OutputGuard& guard, std::string_view text) {
    // A device or a pipe is written to, never emptied.
    const bool regular = guard.identity.regular;
    int error = !regular || EmptyFile(guard.fd) ? 0 : errno;
    if (error == 0) {
        error = WriteAll(guard.fd, text);
        if (error != 0 && regular) {
            // Half a notes file would say less than it seems to: none at all.
            static_cast<void>(EmptyFile(guard.fd));
        }
    }
    if (CloseFile(guard.fd) != 0 && error == 0) {
        error = errno;
    }
    guard.fd = -1;
    guard.active = false;
    if (error != 0) {
        StopOnSystemError(error, "writing " + guard.name);
    }
}

}  // namespace dadaze::suggest
