#include "support/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

namespace dadaze {

namespace {

constexpr std::uint8_t kEscape = 0x1B;
// A terminal sends an escape sequence in one burst; a human needs far longer
// than this to press another key after Escape.
constexpr int kEscapeWaitMs = 100;
// What a vanished terminal answers: the prompt takes it as Abort and ends.
constexpr std::uint8_t kTerminalGone = 'A';

constexpr std::array<int, 4> kRestoringSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The one terminal of the process. It lives outside the Workspace because the
// signal handler must reach it.
struct Keyboard {
    int fd = -1;
    struct termios savedMode {};
    bool gone = false;                       // a read found the terminal hung up
    std::array<std::uint8_t, 32> pending{};  // bytes read but not yet taken as keys
    std::size_t pendingCount = 0;
    std::array<struct sigaction, kRestoringSignals.size()> previous{};
    std::array<bool, kRestoringSignals.size()> handled{};
};

Keyboard keyboard;

bool SetMode(int fd, const struct termios& mode) {
    int result;
    do {
        result = ::tcsetattr(fd, TCSANOW, &mode);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Gives the terminal its mode back, then lets the signal do what it would
// have done without us: the handler runs with the signal blocked, so the
// raised one arrives, with the default action, as soon as it returns.
extern "C" void RestoreAndRedeliver(int signalNumber) {
    const int savedErrno = errno;
    if (keyboard.fd >= 0) {
        ::tcsetattr(keyboard.fd, TCSANOW, &keyboard.savedMode);
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signalNumber, &standard, nullptr);
    ::raise(signalNumber);
    errno = savedErrno;
}

void InstallSignalHandlers() {
    for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
        keyboard.handled[i] = false;
        struct sigaction current {};
        if (::sigaction(kRestoringSignals[i], nullptr, &current) != 0 ||
            current.sa_handler == SIG_IGN) {
            continue;  // an ignored signal (nohup) stays ignored
        }
        struct sigaction restoring {};
        restoring.sa_handler = RestoreAndRedeliver;
        sigemptyset(&restoring.sa_mask);
        for (int other : kRestoringSignals) {
            sigaddset(&restoring.sa_mask, other);
        }
        keyboard.handled[i] =
            ::sigaction(kRestoringSignals[i], &restoring, &keyboard.previous[i]) == 0;
    }
}

void RemoveSignalHandlers() {
    for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
        if (keyboard.handled[i]) {
            ::sigaction(kRestoringSignals[i], &keyboard.previous[i], nullptr);
            keyboard.handled[i] = false;
        }
    }
}

// Whether a byte (or the hang-up) arrives within `waitMs`.
bool MoreWithin(int waitMs) {
    struct pollfd request {
        keyboard.fd, POLLIN, 0
    };
    int ready;
    do {
        ready = ::poll(&request, 1, waitMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// Appends what the terminal has, waiting for at least one byte; false when the
// terminal has gone away (end of file or an error such as EIO).
bool ReadMore() {
    ssize_t n;
    do {
        n = ::read(keyboard.fd, keyboard.pending.data() + keyboard.pendingCount,
                   keyboard.pending.size() - keyboard.pendingCount);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        return false;
    }
    keyboard.pendingCount += static_cast<std::size_t>(n);
    return true;
}

std::uint8_t Take(const KeyScan& scan) {
    auto& bytes = keyboard.pending;
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(scan.length),
              bytes.begin() + static_cast<std::ptrdiff_t>(keyboard.pendingCount), bytes.begin());
    keyboard.pendingCount -= scan.length;
    return scan.code;
}

bool IsParameterOrIntermediate(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x3F;
}
bool IsFinal(std::uint8_t byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

}  // namespace

KeyScan ScanKey(std::span<const std::uint8_t> bytes, bool escapeStandsAlone) {
    constexpr KeyScan kIncomplete{0, 0};
    if (bytes.empty()) {
        return kIncomplete;
    }
    if (bytes[0] != kEscape) {
        return {1, bytes[0]};
    }
    if (bytes.size() == 1) {
        return escapeStandsAlone ? KeyScan{1, kEscape} : kIncomplete;
    }
    // ESC [ opens a control sequence, ESC O a single-shift one; ESC before
    // anything else is the Escape key, and the byte after it is a key of its own.
    if (bytes[1] != '[' && bytes[1] != 'O') {
        return {1, kEscape};
    }
    std::size_t at = 2;
    // The Linux console sends F1 to F5 as ESC [ [ and one more letter.
    if (bytes[1] == '[' && at < bytes.size() && bytes[at] == '[') {
        return bytes.size() > 3 ? KeyScan{4, 0} : kIncomplete;
    }
    while (at < bytes.size() && IsParameterOrIntermediate(bytes[at])) {
        ++at;
    }
    if (at == bytes.size()) {
        return kIncomplete;
    }
    // A sequence broken off by a byte that cannot belong to it ends before
    // that byte, which then starts the next key.
    return {IsFinal(bytes[at]) ? at + 1 : at, 0};
}

bool OpenKeyboard() {
    CloseKeyboard();
    int fd;
    do {
        fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return false;
    }
    if (::tcgetattr(fd, &keyboard.savedMode) != 0) {
        ::close(fd);
        return false;
    }
    keyboard.gone = false;
    keyboard.pendingCount = 0;
    // The handlers see the terminal and its saved mode before the mode changes,
    // so that a signal at any moment from here on finds something to restore.
    keyboard.fd = fd;
    InstallSignalHandlers();
    struct termios single = keyboard.savedMode;
    single.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    single.c_cc[VMIN] = 1;
    single.c_cc[VTIME] = 0;
    if (!SetMode(fd, single)) {
        CloseKeyboard();
        return false;
    }
    // Keys typed before the prompt are not answers to it.
    ::tcflush(fd, TCIFLUSH);
    return true;
}

void CloseKeyboard() {
    if (keyboard.fd < 0) {
        return;
    }
    // The mode first: a signal that comes after it but before the handlers are
    // gone only restores the same mode again.
    SetMode(keyboard.fd, keyboard.savedMode);
    RemoveSignalHandlers();
    ::close(keyboard.fd);
    keyboard.fd = -1;
    keyboard.pendingCount = 0;
}

bool KeyWaiting() {
    if (keyboard.fd < 0 || keyboard.gone) {
        return false;
    }
    if (keyboard.pendingCount > 0) {
        return true;
    }
    struct pollfd request {
        keyboard.fd, POLLIN, 0
    };
    int ready;
    do {
        ready = ::poll(&request, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready > 0 && (request.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        keyboard.gone = true;
        return false;
    }
    return ready > 0 && (request.revents & POLLIN) != 0;
}

std::uint8_t GetKey() {
    if (keyboard.fd < 0 || keyboard.gone) {
        return kTerminalGone;
    }
    const auto pending = [] {
        return std::span<const std::uint8_t>(keyboard.pending.data(), keyboard.pendingCount);
    };
    for (;;) {
        const KeyScan scan = ScanKey(pending(), false);
        if (scan.length > 0) {
            return Take(scan);
        }
        if (keyboard.pendingCount == 1 && !MoreWithin(kEscapeWaitMs)) {
            return Take(ScanKey(pending(), true));
        }
        if (keyboard.pendingCount == keyboard.pending.size()) {
            // A sequence longer than any key's: all of it counts as one key.
            keyboard.pendingCount = 0;
            return 0;
        }
        if (!ReadMore()) {
            keyboard.gone = true;
            keyboard.pendingCount = 0;
            return kTerminalGone;
        }
    }
}

}  // namespace dadaze
