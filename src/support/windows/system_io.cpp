#include "support/system_io.h"

#include <algorithm>
#include <cerrno>

#include "support/windows/handles.h"

namespace dadaze {

namespace {

// One WriteFile or ReadFile takes a 32-bit count.
DWORD CountOf(std::size_t count) {
    return static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
}

}  // namespace

int StandardInputHandle() {
    return IntegerOf(GetStdHandle(STD_INPUT_HANDLE));
}

int StandardOutputHandle() {
    return IntegerOf(GetStdHandle(STD_OUTPUT_HANDLE));
}

int StandardErrorHandle() {
    return IntegerOf(GetStdHandle(STD_ERROR_HANDLE));
}

std::ptrdiff_t WriteSome(int handle, const char* data, std::size_t count) {
    DWORD written = 0;
    // The bytes go out as they are: no text mode stands between, so a line
    // ends with exactly the CR LF the program wrote.
    if (WriteFile(HandleOf(handle), data, CountOf(count), &written, nullptr) == 0) {
        return Failed();
    }
    return static_cast<std::ptrdiff_t>(written);
}

std::ptrdiff_t ReadSome(int handle, char* into, std::size_t count) {
    DWORD read = 0;
    if (ReadFile(HandleOf(handle), into, CountOf(count), &read, nullptr) == 0) {
        // A pipe whose writer has gone is at its end.
        if (GetLastError() == ERROR_BROKEN_PIPE) {
            return 0;
        }
        return Failed();
    }
    return static_cast<std::ptrdiff_t>(read);
}

int OpenForReading(const char* path) {
    const HANDLE file = OpenByName(path, GENERIC_READ, OPEN_EXISTING);
    return file == INVALID_HANDLE_VALUE ? Failed() : IntegerOf(file);
}

int OpenReadableFile(const char* path) {
    // A folder does not open for reading without backup semantics.
    return OpenForReading(path);
}

bool SkipForward(int handle, long count) {
    LARGE_INTEGER distance;
    distance.QuadPart = count;
    if (SetFilePointerEx(HandleOf(handle), distance, nullptr, FILE_CURRENT) == 0) {
        Failed();
        return false;
    }
    return true;
}

int CloseFile(int handle) {
    return CloseHandle(HandleOf(handle)) != 0 ? 0 : Failed();
}

bool IsMediumFull(int error) {
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

int MediumFullError() {
    return ERROR_DISK_FULL;
}

std::string ErrorText(int error) {
    char text[512];
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
    std::string words(text, length);
    // The system ends its sentences with a full stop and a line end; a
    // console message is one line.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                              words.back() == '.')) {
        words.pop_back();
    }
    return words.empty() ? "error " + std::to_string(error) : words;
}

}  // namespace dadaze
