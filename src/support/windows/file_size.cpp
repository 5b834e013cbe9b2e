#include "support/bin_file.h"
#include "support/windows/handles.h"

namespace dadaze {

bool FileSizeOf(const std::string& path, std::int64_t& size) {
    size = 0;
    if (path.empty() || path.find('\0') != std::string::npos) {
        return false;
    }
    // Only a file on a disk counts; a folder, a device (CON, NUL, COM1) or
    // a pipe has no size to load.
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &attributes) == 0 ||
        (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    const HANDLE file = OpenByName(path.c_str(), GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER length;
    const bool measured = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &length) != 0;
    const bool closed = CloseHandle(file) != 0;
    if (!measured || !closed) {
        return false;
    }
    size = length.QuadPart;
    return true;
}

}  // namespace dadaze
