// Preloaded into the dadaze binary by end-to-end tests: read() on the file
// named by DADAZE_FAIL_READ_FILE fails with the error number in
// DADAZE_FAIL_READ_ERRNO (EIO when unset), the first DADAZE_FAIL_READ_TIMES
// times (every time when unset). Every other read goes through untouched.
// The file is known by its device and inode, so any path or descriptor to
// it counts.

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace {

using ReadFunction = ssize_t (*)(int, void*, std::size_t);

struct Target {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    int errorNumber = EIO;
    long failuresLeft = -1;  // -1: fail every time
};

Target target;
ReadFunction realRead = nullptr;

long NumberFrom(const char* name, long otherwise) {
    const char* text = std::getenv(name);
    return (text != nullptr && *text != '\0') ? std::strtol(text, nullptr, 10) : otherwise;
}

__attribute__((constructor)) void FindTarget() {
    realRead = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    const char* path = std::getenv("DADAZE_FAIL_READ_FILE");
    struct stat info {};
    if (path != nullptr && ::stat(path, &info) == 0) {
        target.known = true;
        target.device = info.st_dev;
        target.inode = info.st_ino;
    }
    target.errorNumber = static_cast<int>(NumberFrom("DADAZE_FAIL_READ_ERRNO", EIO));
    target.failuresLeft = NumberFrom("DADAZE_FAIL_READ_TIMES", -1);
}

bool IsTarget(int fd) {
    struct stat info {};
    return target.known && ::fstat(fd, &info) == 0 && info.st_dev == target.device &&
           info.st_ino == target.inode;
}

}  // namespace

extern "C" ssize_t read(int fd, void* into, std::size_t count) {
    if (realRead == nullptr) {
        realRead = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    }
    if (target.failuresLeft != 0 && IsTarget(fd)) {
        if (target.failuresLeft > 0) {
            --target.failuresLeft;
        }
        errno = target.errorNumber;
        return -1;
    }
    return realRead(fd, into, count);
}
