#pragma once
// System calls that a signal may interrupt are made again until they give a
// real answer: an interruption is never the outcome of an operation.

#include <cerrno>

namespace dadaze {

// Calls `call` until it returns something other than -1 with errno EINTR.
template <typename Call>
auto RetryInterrupted(Call call) {
    for (;;) {
        const auto result = call();
        if (!(result == -1 && errno == EINTR)) {
            return result;
        }
    }
}

// Closes a descriptor. On Linux a close interrupted by a signal has closed
// the descriptor all the same (and a second close could close another file
// opened meanwhile), so the interruption counts as success.
int CloseDescriptor(int fd);

}  // namespace dadaze
