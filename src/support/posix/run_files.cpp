/*
 * Opens and empties a run's two files through system calls that are made again when interrupted.
 */
#include "support/run_files.h"

#include <fcntl.h>
#include <unistd.h>

#include "support/posix/interrupted.h"
#include "support/system_io.h"

namespace dadaze {

int OpenCommandFile(const std::string& name) {
    return OpenReadableFile(name.c_str());
}

int CreateListingFile(const std::string& name) {
    return RetryInterrupted(
        [&] { return ::open(name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666); });
}

// The file position stays where it was; only the length becomes 0.
bool EmptyFile(int fd) {
    return RetryInterrupted([&] { return ::ftruncate(fd, 0); }) == 0;
}

}  // namespace dadaze
