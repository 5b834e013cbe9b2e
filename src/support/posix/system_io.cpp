#include "support/system_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/posix/interrupted.h"

namespace dadaze {

namespace {

// Blocks until the descriptor is ready for `events`; false when even waiting fails.
bool WaitUntilReady(int fd, short events) {
    pollfd request{fd, events, 0};
    return RetryInterrupted([&] { return ::poll(&request, 1, -1); }) >= 0;
}

bool NotReadyYet(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

// Makes the read or write `call` until it is not interrupted, waiting
// whenever a descriptor inherited in non-blocking mode (a pipe, a terminal)
// is momentarily full or empty: that is no failure. A failing wait gives
// the call's own error.
template <typename Call>
std::ptrdiff_t WhenReady(int handle, short events, Call call) {
    for (;;) {
        const ssize_t n = RetryInterrupted(call);
        if (n < 0 && NotReadyYet(errno)) {
            const int error = errno;
            if (WaitUntilReady(handle, events)) {
                continue;
            }
            errno = error;
        }
        return n;
    }
}

}  // namespace

int CloseDescriptor(int fd) {
    const int result = ::close(fd);
    return (result != 0 && errno == EINTR) ? 0 : result;
}

int StandardInputHandle() {
    return STDIN_FILENO;
}

int StandardOutputHandle() {
    return STDOUT_FILENO;
}

int StandardErrorHandle() {
    return STDERR_FILENO;
}

std::ptrdiff_t WriteSome(int handle, const char* data, std::size_t count) {
    return WhenReady(handle, POLLOUT, [&] { return ::write(handle, data, count); });
}

std::ptrdiff_t ReadSome(int handle, char* into, std::size_t count) {
    return WhenReady(handle, POLLIN, [&] { return ::read(handle, into, count); });
}

int OpenForReading(const char* path) {
    return RetryInterrupted([&] { return ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC); });
}

int OpenReadableFile(const char* path) {
    const int fd = OpenForReading(path);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (RetryInterrupted([&] { return ::fstat(fd, &info); }) != 0 || S_ISDIR(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        CloseDescriptor(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool SkipForward(int handle, long count) {
    return RetryInterrupted([&] { return ::lseek(handle, count, SEEK_CUR); }) >= 0;
}

int CloseFile(int handle) {
    return CloseDescriptor(handle);
}

bool IsMediumFull(int error) {
    // An exhausted disk quota is the same to the user as a full disk.
    return error == ENOSPC || error == EDQUOT;
}

int MediumFullError() {
    return ENOSPC;
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

}  // namespace dadaze
