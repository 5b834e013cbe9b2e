#include "support/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace dadaze {

namespace {
int ttyFd = -1;
struct termios savedMode {};
}  // namespace

bool OpenKeyboard() {
    ttyFd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (ttyFd < 0) {
        return false;
    }
    if (::tcgetattr(ttyFd, &savedMode) != 0) {
        ::close(ttyFd);
        ttyFd = -1;
        return false;
    }
    struct termios raw = savedMode;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(ttyFd, TCSANOW, &raw);
    return true;
}

void CloseKeyboard() {
    if (ttyFd >= 0) {
        ::tcsetattr(ttyFd, TCSANOW, &savedMode);
        ::close(ttyFd);
        ttyFd = -1;
    }
}

bool KeyWaiting() {
    struct pollfd p {ttyFd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

std::uint8_t GetKey() {
    unsigned char c = 0;
    for (;;) {
        const ssize_t n = ::read(ttyFd, &c, 1);
        if (n == 1) {
            return c;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return 'A';
    }
}

}  // namespace dadaze
