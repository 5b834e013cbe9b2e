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
    const int status = (errorNumber == ENOSPC) ? kMediumFull : errorNumber;
    StopRun(status, "Run-time error " + std::to_string(status) + " : " + what + " (" +
                        std::strerror(errorNumber) + ")");
}

}  // namespace dadaze
