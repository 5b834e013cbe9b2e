#include "support/run_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/posix/interrupted.h"

namespace dadaze {

int OpenCommandFile(const std::string& name) {
    const int fd =
        RetryInterrupted([&] { return ::open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (RetryInterrupted([&] { return ::fstat(fd, &info); }) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int CreateListingFile(const std::string& name) {
    return RetryInterrupted(
        [&] { return ::open(name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666); });
}

bool EmptyFile(int fd) {
    return RetryInterrupted([&] { return ::ftruncate(fd, 0); }) == 0;
}

}  // namespace dadaze
