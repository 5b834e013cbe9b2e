#include "support/run_files.h"

#include "support/windows/handles.h"

namespace dadaze {

int OpenCommandFile(const std::string& name) {
    if (name.find('\0') != std::string::npos) {
        errno = ERROR_INVALID_NAME;
        return -1;
    }
    // A folder does not open for reading without backup semantics, so it
    // counts as not opened.
    const HANDLE file = OpenByName(name.c_str(), GENERIC_READ, OPEN_EXISTING);
    return file == INVALID_HANDLE_VALUE ? Failed() : IntegerOf(file);
}

int CreateListingFile(const std::string& name) {
    if (name.find('\0') != std::string::npos) {
        errno = ERROR_INVALID_NAME;
        return -1;
    }
    // Created when missing, opened as it is when there: never emptied here.
    const HANDLE file = OpenByName(name.c_str(), GENERIC_WRITE, OPEN_ALWAYS);
    return file == INVALID_HANDLE_VALUE ? Failed() : IntegerOf(file);
}

bool EmptyFile(int fd) {
    LARGE_INTEGER start;
    start.QuadPart = 0;
    if (SetFilePointerEx(HandleOf(fd), start, nullptr, FILE_BEGIN) == 0 ||
        SetEndOfFile(HandleOf(fd)) == 0) {
        Failed();
        return false;
    }
    return true;
}

}  // namespace dadaze
