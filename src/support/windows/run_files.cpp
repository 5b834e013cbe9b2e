#include "support/run_files.h"

#include "support/windows/handles.h"

namespace dadaze {

namespace {

// A name with a NUL in it would be cut short by the system: it names no file.
int OpenNamed(const std::string& name, DWORD access, DWORD disposition) {
    if (name.find('\0') != std::string::npos) {
        errno = ERROR_INVALID_NAME;
        return -1;
    }
    const HANDLE file = OpenByName(name.c_str(), access, disposition);
    return file == INVALID_HANDLE_VALUE ? Failed() : IntegerOf(file);
}

}  // namespace

int OpenCommandFile(const std::string& name) {
    // A folder does not open for reading without backup semantics, so it
    // counts as not opened.
    return OpenNamed(name, GENERIC_READ, OPEN_EXISTING);
}

int CreateListingFile(const std::string& name) {
    // Created when missing, opened as it is when there: never emptied here.
    return OpenNamed(name, GENERIC_WRITE, OPEN_ALWAYS);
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
