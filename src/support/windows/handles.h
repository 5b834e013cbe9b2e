#pragma once
// Windows handles carried in the integers that the rest of the program uses
// for files. Windows keeps handle values within 32 bits so that they can be
// passed between 32- and 64-bit code; the conversions are the system's own.

#include <windows.h>

#include <cerrno>

namespace dadaze {

inline HANDLE HandleOf(int handle) {
    return LongToHandle(handle);
}

inline int IntegerOf(HANDLE handle) {
    return HandleToLong(handle);
}

// A failed call: the system's error code goes where the rest of the
// program looks for error numbers, and -1 is the result.
inline int Failed() {
    errno = static_cast<int>(GetLastError());
    return -1;
}

// Opens a file by name with the sharing that lets another handle of the
// run (the listing, an image) reach the same file, so that the same-file
// test can find out.
inline HANDLE OpenByName(const char* path, DWORD access, DWORD disposition, DWORD flags = 0) {
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

}  // namespace dadaze
