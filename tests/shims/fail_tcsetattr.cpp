// Preloaded into the dadaze binary by end-to-end tests: tcsetattr() fails
// with DADAZE_FAIL_TCSETATTR_ERRNO (EIO when unset) from its
// DADAZE_FAIL_TCSETATTR_FROM-th call on (1 when unset), for
// DADAZE_FAIL_TCSETATTR_TIMES calls (every one when unset or negative).

#include <dlfcn.h>
#include <termios.h>

#include <cerrno>
#include <cstdlib>

namespace {

using SetFunction = int (*)(int, int, const struct termios*);

long NumberFrom(const char* name, long otherwise) {
    const char* text = std::getenv(name);
    return (text != nullptr && *text != '\0') ? std::strtol(text, nullptr, 10) : otherwise;
}

long calls = 0;

}  // namespace

extern "C" int tcsetattr(int fd, int when, const struct termios* mode) {
    static const auto real = reinterpret_cast<SetFunction>(dlsym(RTLD_NEXT, "tcsetattr"));
    static const long from = NumberFrom("DADAZE_FAIL_TCSETATTR_FROM", 1);
    static const long times = NumberFrom("DADAZE_FAIL_TCSETATTR_TIMES", -1);
    static const int error = static_cast<int>(NumberFrom("DADAZE_FAIL_TCSETATTR_ERRNO", EIO));
    ++calls;
    if (calls >= from && (times < 0 || calls < from + times)) {
        errno = error;
        return -1;
    }
    return real(fd, when, mode);
}
