/*
 * Repeats the POSIX calls until the transfer is done, since one read or write may move only part
 * of the bytes or be interrupted by a signal.
 */
#include "crasm/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace dadaze::crasm {

int ReadAll(int fd, std::string& text, std::size_t limit) {
    char buffer[65536];
    // Bytes already in the text count too. With limit 10, a text of 10 bytes still reads on, so
    // only a size above 10 shows that the limit was passed; the result is 0 either way.
    while (text.size() <= limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            return 0;
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

int ReadWholeFile(const std::string& path, std::string& text, std::size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int readError = ReadAll(fd, text, limit);
    const int closeError = ::close(fd) == 0 ? 0 : errno;
    // The descriptor is closed even after a failed read, whose error then hides one from close.
    return readError != 0 ? readError : closeError;
}

int WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n >= 0) {
            text.remove_prefix(static_cast<std::size_t>(n));
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

}  // namespace dadaze::crasm
