/*
 * Turns failures into a thrown RunStop: both system-error stops build their text with RunTimeError
 * and leave through StopRun, so the status and the number in the message agree.
 */
#include "support/run_stop.h"

#include "support/system_io.h"

namespace dadaze {

namespace {
// What a write that the medium took only in part is called.
constexpr const char* kFullText = "No space left on device";

static_assert(kOutOfMemoryMessage.View() == "Run-time error 203 : out of memory");
}  // namespace

std::string RunTimeError(int status, std::string_view what) {
    std::string message(kRunTimeErrorLead);
    message += std::to_string(status);
    message += kRunTimeErrorSeparator;
    message += what;
    return message;
}

void StopRun(int status, std::string message) {
    throw RunStop{status, std::move(message)};
}

// ENOSPC gives status 101 and "Run-time error 101 : ...", while the bracketed words still describe
// the original error number.
void StopOnSystemError(int errorNumber, const std::string& what) {
    const int status = IsMediumFull(errorNumber) ? kExitMediumFull : errorNumber;
    StopRun(status, RunTimeError(status, what + " (" + ErrorText(errorNumber) + ")"));
}

void StopRunMediumFull(const std::string& what) {
    StopRun(kExitMediumFull, RunTimeError(kExitMediumFull, what + " (" + kFullText + ")"));
}

}  // namespace dadaze
