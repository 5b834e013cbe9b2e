#include "support/output_guard.h"

#include <cerrno>

#include "support/run_files.h"
#include "support/run_stop.h"

namespace dadaze {

namespace {

[[noreturn]] void StopOutputIsInput(const OutputGuard& guard, const std::string& input) {
    if (guard.what.empty()) {
        StopRun(kExitNoListing, std::string(kCouldNotOpenFile) + guard.name);
    }
    // An output that is empty and an input at once was emptied by whoever
    // opened it for writing, before the run began: say so, or the user is
    // left wondering where the file went.
    const std::string emptied = guard.openedByCaller && guard.identity.size == 0
                                    ? ", which is empty now (a shell's > empties the file"
                                      " before the program starts)"
                                    : "";
    StopRun(kExitNoListing,
            guard.what + " is " + input + ", one of the inputs" + emptied + ": nothing is written");
}

// Whether any guard of the chain has an output to protect: only then is an
// input worth identifying.
bool AnyActive(const OutputGuard* guard) {
    for (; guard != nullptr; guard = guard->next) {
        if (guard->active) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool ArmOutputGuard(OutputGuard& guard, int fd, const std::string& name) {
    guard.fd = fd;
    guard.name = name;
    guard.unidentifiedInput = false;
    if (!IdentityOfOpen(fd, guard.identity)) {
        guard.active = false;
        return false;
    }
    // Devices, pipes and terminals are never emptied and never inputs.
    guard.active = guard.identity.regular;
    return true;
}

void GuardInputIdentity(OutputGuard* guard, const FileIdentity& input, const std::string& name) {
    for (; guard != nullptr; guard = guard->next) {
        if (guard->active && SameFile(input, guard->identity)) {
            StopOutputIsInput(*guard, name);
        }
    }
}

void GuardInputFile(OutputGuard* guard, int fd, const std::string& name) {
    if (!AnyActive(guard)) {
        return;
    }
    FileIdentity input;
    if (!IdentityOfOpen(fd, input)) {
        NoteUnidentifiedInput(guard);
    } else {
        GuardInputIdentity(guard, input, name);
    }
}

void GuardInputName(OutputGuard* guard, const std::string& path, const std::string& name) {
    if (!AnyActive(guard)) {
        return;
    }
    FileIdentity input;
    if (!IdentityOfName(path, input)) {
        // The name was found a moment ago: unless it certainly leads
        // nowhere, the failure hides which file it is.
        if (!NameLeadsNowhere(path, errno)) {
            NoteUnidentifiedInput(guard);
        }
    } else {
        GuardInputIdentity(guard, input, name);
    }
}

void NoteUnidentifiedInput(OutputGuard* guard) {
    for (; guard != nullptr; guard = guard->next) {
        guard->unidentifiedInput = true;
    }
}

void ConfirmOutput(const OutputGuard& guard) {
    if (!guard.active || !guard.unidentifiedInput || guard.identity.size == 0) {
        return;
    }
    if (guard.what.empty()) {
        StopOutputIsInput(guard, guard.name);
    }
    StopRun(kExitNoListing,
            guard.what + " may be an image that could not be identified: nothing is written");
}

void ReleaseOutput(OutputGuard& guard) {
    if (!guard.active) {
        return;
    }
    ConfirmOutput(guard);
    if (!EmptyFile(guard.fd)) {
        StopOnSystemError(errno, "emptying " + guard.name);
    }
    guard.active = false;
}

}  // namespace dadaze
