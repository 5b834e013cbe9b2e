#include "support/file_identity.h"

#include <sys/stat.h>

#include <cerrno>

#include "support/posix/interrupted.h"

namespace dadaze {

namespace {

void Fill(const struct stat& info, FileIdentity& identity) {
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.regular = S_ISREG(info.st_mode);
    identity.size = static_cast<std::int64_t>(info.st_size);
}

}  // namespace

bool IdentityOfOpen(int fd, FileIdentity& identity) {
    struct stat info {};
    if (RetryInterrupted([&] { return ::fstat(fd, &info); }) != 0) {
        return false;
    }
    Fill(info, identity);
    return true;
}

bool IdentityOfName(const std::string& path, FileIdentity& identity) {
    struct stat info {};
    if (RetryInterrupted([&] { return ::stat(path.c_str(), &info); }) != 0) {
        return false;
    }
    Fill(info, identity);
    return true;
}

// A name that runs through something that is not a folder, or a symbolic
// link whose target does not exist (the listing does exist), leads nowhere.
// A plain "no such file" does not count: the name was found a moment ago.
bool NameLeadsNowhere(const std::string& path, int error) {
    if (error == ENOTDIR) {
        return true;
    }
    struct stat info {};
    return error == ENOENT && RetryInterrupted([&] { return ::lstat(path.c_str(), &info); }) == 0 &&
           S_ISLNK(info.st_mode);
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode;
}

}  // namespace dadaze
