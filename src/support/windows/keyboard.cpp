#include "support/keyboard.h"

#include <cerrno>

#include "support/windows/handles.h"

namespace dadaze {

namespace {

// What a console that has gone away answers: the prompt takes it as Abort.
constexpr std::uint8_t kConsoleGone = 'A';

// The one console of the process. It lives outside the Workspace because
// the handler of Ctrl-C, which runs on a thread of its own, must reach it.
struct Keyboard {
    HANDLE input = INVALID_HANDLE_VALUE;
    DWORD savedMode = 0;
};

Keyboard keyboard;

// Ctrl-C, Ctrl-Break or a closing window while the prompt waits: the
// console's own mode first, then what the event would have done without us.
BOOL WINAPI GiveTheConsoleBack(DWORD /*event*/) {
    if (keyboard.input != INVALID_HANDLE_VALUE) {
        SetConsoleMode(keyboard.input, keyboard.savedMode);
    }
    return FALSE;
}

// How often the console's own mode is put back before a failure is
// reported: a passing fault must not leave the console without echo.
constexpr int kRestoreAttempts = 3;

bool RestoreMode() {
    for (int attempt = 1; attempt < kRestoreAttempts; ++attempt) {
        if (SetConsoleMode(keyboard.input, keyboard.savedMode) != 0) {
            return true;
        }
    }
    return SetConsoleMode(keyboard.input, keyboard.savedMode) != 0;
}

// Closes the console's input without touching its mode.
void ReleaseConsole() {
    SetConsoleCtrlHandler(GiveTheConsoleBack, FALSE);
    CloseHandle(keyboard.input);
    keyboard.input = INVALID_HANDLE_VALUE;
}

bool IsKeyPress(const INPUT_RECORD& record) {
    return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown != 0;
}

}  // namespace

bool OpenKeyboard() {
    CloseKeyboard();
    // The keyboard itself, not standard input, which may be redirected.
    const HANDLE input =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode) == 0) {
        CloseHandle(input);
        return false;
    }
    keyboard.input = input;
    keyboard.savedMode = mode;
    SetConsoleCtrlHandler(GiveTheConsoleBack, TRUE);
    // One key at a time and no echo; Ctrl-C still interrupts.
    const DWORD singleKey = (mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) |
                            ENABLE_PROCESSED_INPUT;
    if (SetConsoleMode(input, singleKey) == 0) {
        // Nothing changed, and nothing is put back.
        ReleaseConsole();
        return false;
    }
    // Keys typed before the prompt are not answers to it.
    FlushConsoleInputBuffer(input);
    return true;
}

bool CloseKeyboard() {
    if (keyboard.input == INVALID_HANDLE_VALUE) {
        return true;
    }
    const bool restored = RestoreMode();
    const DWORD error = GetLastError();
    ReleaseConsole();
    errno = static_cast<int>(error);
    return restored;
}

bool KeyWaiting() {
    if (keyboard.input == INVALID_HANDLE_VALUE) {
        return false;
    }
    // Mouse, focus and key-release events are not keys: they are taken
    // away until a key press shows or nothing is left.
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        if (PeekConsoleInputA(keyboard.input, &record, 1, &count) == 0 || count == 0) {
            return false;
        }
        if (IsKeyPress(record)) {
            return true;
        }
        ReadConsoleInputA(keyboard.input, &record, 1, &count);
    }
}

std::uint8_t GetKey() {
    if (keyboard.input == INVALID_HANDLE_VALUE) {
        return kConsoleGone;
    }
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        if (ReadConsoleInputA(keyboard.input, &record, 1, &count) == 0) {
            return kConsoleGone;
        }
        if (count == 1 && IsKeyPress(record)) {
            // A function, cursor or shift key has no character: code 0.
            return static_cast<std::uint8_t>(record.Event.KeyEvent.uChar.AsciiChar);
        }
    }
}

}  // namespace dadaze
