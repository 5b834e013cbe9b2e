#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/bin_file.h"
#include "support/posix/interrupted.h"

namespace dadaze {

bool FileSizeOf(const std::string& path, std::int64_t& size) {
    size = 0;
    if (path.empty()) {
        return false;
    }
    // Only a regular file is ever opened: opening a FIFO would wait for a
    // writer, and opening a device can act on it (a tape rewinds, a line
    // comes up).
    struct stat info {};
    if (RetryInterrupted([&] { return ::stat(path.c_str(), &info); }) != 0 ||
        !S_ISREG(info.st_mode)) {
        return false;
    }
    // Non-blocking all the same, in case the name now leads somewhere else.
    const int fd = RetryInterrupted(
        [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0) {
        return false;
    }
    const bool measured =
        RetryInterrupted([&] { return ::fstat(fd, &info); }) == 0 && S_ISREG(info.st_mode);
    const bool closed = CloseDescriptor(fd) == 0;
    if (!measured || !closed) {
        return false;
    }
    size = static_cast<std::int64_t>(info.st_size);
    return true;
}

}  // namespace dadaze
