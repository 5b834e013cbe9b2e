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

// A terminal sends an escape sequence in one burst; a human needs far longer
// than this to press another key after Escape.
constexpr int kEscapeWaitMs = 100;
// What a vanished terminal answers: the prompt takes it as Abort and ends.
constexpr std::uint8_t kTerminalGone = 'A';

// Signals that end the run (or stop it for a while) and so must find the
// terminal in its own mode; SIGCONT brings the prompt's mode back.
constexpr std::array<int, 6> kHandledSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};

// The one terminal of the process. It lives outside the Workspace because the
// signal handlers must reach it.
struct Keyboard {
    int fd = -1;
    struct termios savedMode {};
    struct termios singleKeyMode {};
    bool gone = false;                       // a read found the terminal hung up
    std::array<std::uint8_t, 32> pending{};  // bytes read but not yet taken as keys
    std::size_t pendingCount = 0;
    std::array<struct sigaction, kHandledSignals.size()> previous{};
    std::array<bool, kHandledSignals.size()> handled{};
};

Keyboard keyboard;

// How often the terminal's own mode is put back before a failure is
// reported: a passing fault (an EIO while the line settles) must not leave
// the terminal without echo.
constexpr int kRestoreAttempts = 3;

bool SetMode(int fd, const struct termios& mode) {
    int result;
    do {
        result = ::tcsetattr(fd, TCSANOW, &mode);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool RestoreMode(int fd, const struct termios& mode) {
    for (int attempt = 1; attempt < kRestoreAttempts; ++attempt) {
        if (SetMode(fd, mode)) {
            return true;
        }
    }
    return SetMode(fd, mode);
}

void SetDefaultAction(int signalNumber) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signalNumber, &standard, nullptr);
}

// Takes effect with the signal's default action from inside its handler,
// where it is blocked: raised, then let through.
void RaiseWithDefaultAction(int signalNumber) {
    SetDefaultAction(signalNumber);
    ::raise(signalNumber);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

void InstallHandler(std::size_t index);

// The terminal's own mode back, then what the signal would have done
// without us. A stop (Ctrl-Z) comes back here when the run is continued:
// the prompt's mode is taken again and the prompt goes on taking keys.
extern "C" void OnSignal(int signalNumber) {
    const int savedErrno = errno;
    if (signalNumber == SIGCONT) {
        if (keyboard.fd >= 0) {
            SetMode(keyboard.fd, keyboard.singleKeyMode);
        }
        errno = savedErrno;
        return;
    }
    if (keyboard.fd >= 0) {
        SetMode(keyboard.fd, keyboard.savedMode);
    }
    RaiseWithDefaultAction(signalNumber);
    if (signalNumber == SIGTSTP) {
        InstallHandler(static_cast<std::size_t>(
            std::find(kHandledSignals.begin(), kHandledSignals.end(), SIGTSTP) -
            kHandledSignals.begin()));
        if (keyboard.fd >= 0) {
            SetMode(keyboard.fd, keyboard.singleKeyMode);
        }
    }
    errno = savedErrno;
}

void InstallHandler(std::size_t index) {
    struct sigaction handling {};
    handling.sa_handler = OnSignal;
    sigemptyset(&handling.sa_mask);
    for (int other : kHandledSignals) {
        sigaddset(&handling.sa_mask, other);
    }
    ::sigaction(kHandledSignals[index], &handling, nullptr);
}

void InstallSignalHandlers() {
    for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
        keyboard.handled[i] = false;
        struct sigaction current {};
        if (::sigaction(kHandledSignals[i], nullptr, &current) != 0 ||
            current.sa_handler == SIG_IGN) {
            continue;  // an ignored signal (nohup) stays ignored
        }
        keyboard.previous[i] = current;
        InstallHandler(i);
        keyboard.handled[i] = true;
    }
}

void RemoveSignalHandlers() {
    for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
        if (keyboard.handled[i]) {
            ::sigaction(kHandledSignals[i], &keyboard.previous[i], nullptr);
            keyboard.handled[i] = false;
        }
    }
}

// Closes the terminal without touching its mode.
void ReleaseTerminal() {
    RemoveSignalHandlers();
    ::close(keyboard.fd);
    keyboard.fd = -1;
    keyboard.pendingCount = 0;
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

}  // namespace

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
    keyboard.singleKeyMode = keyboard.savedMode;
    keyboard.singleKeyMode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    keyboard.singleKeyMode.c_cc[VMIN] = 1;
    keyboard.singleKeyMode.c_cc[VTIME] = 0;
    keyboard.fd = fd;
    InstallSignalHandlers();
    if (!SetMode(fd, keyboard.singleKeyMode)) {
        // Nothing changed, and nothing is put back: the terminal keeps the
        // mode it has, and the prompt goes on as without a terminal.
        const int error = errno;
        ReleaseTerminal();
        errno = error;
        return false;
    }
    // Keys typed before the prompt are not answers to it.
    ::tcflush(fd, TCIFLUSH);
    return true;
}

bool CloseKeyboard() {
    if (keyboard.fd < 0) {
        return true;
    }
    // The handlers go first, so that none puts the prompt's mode back after
    // the terminal's own mode was restored.
    RemoveSignalHandlers();
    // A terminal that has hung up has no mode left to restore, and no one
    // at it is left without echo.
    const bool restored = keyboard.gone || RestoreMode(keyboard.fd, keyboard.savedMode);
    const int error = errno;
    ::close(keyboard.fd);
    keyboard.fd = -1;
    keyboard.pendingCount = 0;
    errno = error;
    return restored;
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
            // A sequence longer than the buffer still counts as one key. Only
            // an opening ESC [ or ESC O and parameter bytes can fill the
            // buffer unfinished, so the middle is dropped and the opening
            // kept: the sequence's end, still to come, then ends the key.
            keyboard.pendingCount = 2;
        }
        if (!ReadMore()) {
            keyboard.gone = true;
            keyboard.pendingCount = 0;
            return kTerminalGone;
        }
    }
}

}  // namespace dadaze
