#include "support/run_stop.h"

#include <cerrno>
#include <cstring>

namespace dadaze {

namespace {
constexpr int kMediumFull = 101;
}

void StopRun(int status, std::string message) {
    throw RunStop{status, std::move(message)};
}

void StopOnSystemError(int errorNumber, const std::string& what) {
    // An exhausted disk quota is the same to the user as a full disk.
    const bool full = errorNumber == ENOSPC || errorNumber == EDQUOT;
    const int status = full ? kMediumFull : errorNumber;
    StopRun(status, "Run-time error " + std::to_string(status) + " : " + what + " (" +
                        std::strerror(errorNumber) + ")");
}

}  // namespace dadaze
