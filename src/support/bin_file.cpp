#include "support/bin_file.h"

#include <cerrno>

#include "support/keyboard.h"
#include "support/run_stop.h"
#include "support/system_io.h"
#include "support/text_stream.h"

namespace dadaze {

namespace {

int SystemOpen(const char* path) {
    return OpenForReading(path);
}

std::ptrdiff_t SystemRead(int handle, void* into, std::size_t count) {
    return ReadSome(handle, static_cast<char*>(into), count);
}

// Writes a message of the reader and ends the run; the message stands on the
// console already, so the stop carries none.
[[noreturn]] void StopWithLine(TextOut& console, const std::string& line, int status) {
    PutLine(console, line);
    StopRun(status);
}

}  // namespace

const BinPlatform kSystemBinPlatform = {
    SystemOpen, SystemRead, SkipForward, CloseFile, OpenKeyboard, CloseKeyboard, KeyWaiting, GetKey,
};

void BinOpen(BinFile& file, const std::string& path, TextOut& console,
             const BinPlatform& platform) {
    file.console = &console;
    file.platform = &platform;
    file.blockLength = 0;
    file.nextIndex = 1;
    file.handle = platform.open(path.c_str());
    if (file.handle < 0) {
        const int error = errno;
        StopWithLine(console, "File Open/Create Error code " + std::to_string(error), error);
    }
}

void StopAtEndOfFile(BinFile& file) {
    StopWithLine(*file.console, "File Error - EOF encountered while reading.", 1);
}

void BinClose(BinFile& file) {
    const int handle = file.handle;
    file.handle = -1;
    if (file.platform->close(handle) != 0) {
        const int error = errno;
        StopWithLine(*file.console, "File Close Error code " + std::to_string(error), error);
    }
}

void FillBuffer(BinFile& file) {
    for (;;) {
        const ssize_t n = file.platform->read(file.handle, file.block.data(), kBinBlockSize);
        if (n >= 0) {
            file.blockLength = static_cast<std::int16_t>(n);
            file.nextIndex = 1;
            return;
        }
        const int error = errno;
        Put(*file.console, kReadErrorMessage);
        PutLine(*file.console, std::to_string(error));
        if (AskAbortRetryIgnore(error, *file.console, *file.platform)) {
            SkipBlock(file);
            return;
        }
    }
}

void SkipBlock(BinFile& file) {
    if (!file.platform->skip(file.handle, static_cast<long>(kBinBlockSize))) {
        const int error = errno;
        StopWithLine(*file.console, "File Seek Error code " + std::to_string(error), error);
    }
    file.block.fill(0);
    file.blockLength = static_cast<std::int16_t>(kBinBlockSize);
    file.nextIndex = 1;
}

namespace {

// Keeps the terminal in single-key mode only while the prompt waits: it is
// handed back however the prompt ends, also when a console write stops the run.
struct KeyboardSession {
    const BinPlatform& platform;
    bool open;
    explicit KeyboardSession(const BinPlatform& p) : platform(p), open(p.openKeyboard()) {}
    ~KeyboardSession() { Close(); }
    KeyboardSession(const KeyboardSession&) = delete;
    KeyboardSession& operator=(const KeyboardSession&) = delete;
    // The error number when the terminal's mode could not be restored, else 0.
    int Close() {
        if (!open) {
            return 0;
        }
        open = false;
        return platform.closeKeyboard() ? 0 : errno;
    }
};

char UpperCase(std::uint8_t key) {
    return (key >= 'a' && key <= 'z') ? static_cast<char>(key - 'a' + 'A') : static_cast<char>(key);
}

}  // namespace

bool AskAbortRetryIgnore(int errorNumber, TextOut& console, const BinPlatform& platform) {
    // The keyboard is taken, and what was typed ahead thrown away, before the
    // prompt shows: a key pressed once the prompt is visible is never lost.
    KeyboardSession keyboard(platform);
    if (keyboard.open) {
        while (platform.keyWaiting()) {
            platform.getKey();
        }
    }
    Put(console, kReadErrorPrompt);
    FlushTextOut(console);
    // With no terminal to ask there is no one to answer: as if Abort.
    char answer = 'A';
    while (keyboard.open) {
        const char letter = UpperCase(platform.getKey());
        if (letter == 'A' || letter == 'R' || letter == 'I') {
            answer = letter;
            break;
        }
    }
    const int restoreError = keyboard.Close();
    PutChar(console, answer);
    EndLine(console);
    // A terminal left without echo is a failure the operator must hear of,
    // whatever the answer was.
    if (restoreError != 0) {
        StopOnSystemError(restoreError, "restoring the terminal's mode");
    }
    if (answer == 'A') {
        StopRun(errorNumber);
    }
    return answer == 'I';
}

}  // namespace dadaze
