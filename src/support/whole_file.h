#pragma once
// Whole texts through the system interface, for programs that read their
// input at once and write their output at once: a whole file or handle read
// with a limit, and everything written to a handle. Each gives the system's
// error number of the step that failed, never a signal or a short count.

#include <cstddef>
#include <string>
#include <string_view>

#include "support/file_identity.h"

namespace dadaze {

struct WholeRead {
    int error = 0;           // 0, or the system's error number
    bool notOpened = false;  // the error is the open's: missing, a folder, not allowed
};

// Reads everything from `handle` into `text`, but stops once it holds more
// than `limit` bytes, so that an endless source (a device, a wrong name)
// cannot fill the memory; a text longer than `limit` is one that was cut.
WholeRead ReadWholeHandle(int handle, std::string& text, std::size_t limit);
// Opens the named file (a folder counts as not opened), reads it as
// ReadWholeHandle does and closes it; a failed close is a failed read.
// With `identity`, the open file's identity is taken before anything is read.
WholeRead ReadWholeFile(const std::string& path, std::string& text, std::size_t limit,
                        FileIdentity* identity = nullptr);
// Writes all of `text` to `handle`; 0, or the system's error number. A
// handle that takes nothing without an error is a full medium.
int WriteAll(int handle, std::string_view text);

}  // namespace dadaze
