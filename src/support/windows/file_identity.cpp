#include "support/file_identity.h"

#include "support/windows/handles.h"

namespace dadaze {

bool IdentityOfOpen(int fd, FileIdentity& identity) {
    const HANDLE file = HandleOf(fd);
    if (GetFileType(file) != FILE_TYPE_DISK) {
        // A console, a pipe or a device: never emptied and never an input,
        // so it only has to differ from every file on a disk.
        identity.device = ~std::uint64_t{0};
        identity.inode = static_cast<std::uint64_t>(static_cast<std::uint32_t>(fd));
        identity.regular = false;
        identity.size = 0;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info) == 0) {
        Failed();
        return false;
    }
    // The volume's serial number and the file's index on it name the file,
    // whatever path, link or spelling led to it.
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    identity.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    identity.size =
        static_cast<std::int64_t>(std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
    return true;
}

bool IdentityOfName(const std::string& path, FileIdentity& identity) {
    if (path.find('\0') != std::string::npos) {
        errno = ERROR_INVALID_NAME;
        return false;
    }
    // No access is asked for: the handle only serves to identify the file,
    // and a folder opens too.
    const HANDLE file = OpenByName(path.c_str(), 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (file == INVALID_HANDLE_VALUE) {
        Failed();
        return false;
    }
    const bool identified = IdentityOfOpen(IntegerOf(file), identity);
    const int error = errno;
    CloseHandle(file);
    errno = error;
    return identified;
}

// The system finds names itself: when it says there is nothing, there is nothing.
bool NameLeadsNowhere(const std::string& /*path*/, int error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_PATHNAME ||
           error == ERROR_INVALID_DRIVE;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode;
}

}  // namespace dadaze
