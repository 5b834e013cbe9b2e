#include "support/output_guard.h"

#include <cerrno>

#include "support/run_files.h"
#include "support/run_stop.h"

namespace dadaze {

namespace {

[[noreturn]] void StopListingIsInput(const OutputGuard& guard) {
    StopRun(kExitNoListing, std::string(kCouldNotOpenFile) + guard.name);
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

void GuardInputFile(OutputGuard* guard, int fd) {
    if (guard == nullptr || !guard->active) {
        return;
    }
    FileIdentity input;
    if (!IdentityOfOpen(fd, input)) {
        guard->unidentifiedInput = true;
    } else if (SameFile(input, guard->identity)) {
        StopListingIsInput(*guard);
    }
}

void GuardInputName(OutputGuard* guard, const std::string& path) {
    if (guard == nullptr || !guard->active) {
        return;
    }
    FileIdentity input;
    if (!IdentityOfName(path, input)) {
        // The name was found a moment ago: unless it certainly leads
        // nowhere, the failure hides which file it is.
        if (!NameLeadsNowhere(path, errno)) {
            guard->unidentifiedInput = true;
        }
    } else if (SameFile(input, guard->identity)) {
        StopListingIsInput(*guard);
    }
}

void NoteUnidentifiedInput(OutputGuard* guard) {
    if (guard != nullptr) {
        guard->unidentifiedInput = true;
    }
}

void ReleaseOutput(OutputGuard& guard) {
    if (!guard.active) {
        return;
    }
    if (guard.unidentifiedInput && guard.identity.size > 0) {
        StopListingIsInput(guard);
    }
    if (!EmptyFile(guard.fd)) {
        StopOnSystemError(errno, "emptying " + guard.name);
    }
    guard.active = false;
}

}  // namespace dadaze
