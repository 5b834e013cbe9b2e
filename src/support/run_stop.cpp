#include "support/run_stop.h"

#include "support/system_io.h"

namespace dadaze {

namespace {
constexpr int kMediumFull = 101;
// What a write that the medium took only in part is called.
constexpr const char* kFullText = "No space left on device";
}  // namespace

void StopRun(int status, std::string message) {
    throw RunStop{status, std::move(message)};
}

void StopOnSystemError(int errorNumber, const std::string& what) {
    const int status = IsMediumFull(errorNumber) ? kMediumFull : errorNumber;
    StopRun(status, "Run-time error " + std::to_string(status) + " : " + what + " (" +
                        ErrorText(errorNumber) + ")");
}

void StopRunMediumFull(const std::string& what) {
    StopRun(kMediumFull, "Run-time error " + std::to_string(kMediumFull) + " : " + what + " (" +
                             kFullText + ")");
}

}  // namespace dadaze
