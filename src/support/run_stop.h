#pragma once
// Orderly end of a run from anywhere inside it. A phase that meets a platform
// failure throws RunStop; main catches it, flushes what can still be flushed,
// writes the message (if any) and returns the status. No phase calls exit().

#include <string>

namespace dadaze {

struct RunStop {
    int status;
    std::string message;  // run-time message for the console; empty when already written
};

// Ends the run with `status`; `message` is written to the console by main.
[[noreturn]] void StopRun(int status, std::string message = {});

// Ends the run after a failed system call: the status is its error number,
// and a full medium (a full disk, or a full quota) is reported as 101.
[[noreturn]] void StopOnSystemError(int errorNumber, const std::string& what);
// Ends the run with status 101 after a write that the medium took only in part.
[[noreturn]] void StopRunMediumFull(const std::string& what);

}  // namespace dadaze
