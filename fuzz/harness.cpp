/*
 * Gives a fuzz target a scratch folder held in memory, file helpers that end the process when the
 * system refuses them, and a way to close stray descriptors. MakeScratchRoot tries the private
 * mount first and otherwise makes a fresh folder, whose path stays in fallbackFolder so that both
 * the exit handler and HarnessFailure can remove it. The helpers hand failures to HarnessFailure,
 * which reads errno, so no call that may change errno can come between the failed call and it.
 */
#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace dadaze::fuzz {

namespace {

constexpr long kTmpfsMagic = 0x01021994;
constexpr const char* kPrivateMount = "/srv";

bool IsOnTmpfs(const std::string& path) {
    struct statfs info {};
    return ::statfs(path.c_str(), &info) == 0 && info.f_type == kTmpfsMagic;
}

std::string fallbackFolder;  // removed at exit; a private mount vanishes by itself

void RemoveFallbackFolder() {
    // The error_code overload reports a failed removal here instead of throwing; an exception
    // leaving an exit handler would terminate the process.
    std::error_code ignored;
    std::filesystem::remove_all(fallbackFolder, ignored);
}

// A tmpfs of our own at /srv, seen by this process only. Needs the right to
// make a mount namespace (root in most containers).
bool MountPrivateTmpfs() {
    struct stat info {};
    if (::stat(kPrivateMount, &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    // Up to here a false return leaves the process as it was, and the caller falls back. Once
    // unshare succeeds the process is in a new namespace, so later failures are fatal.
    if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    // Nothing mounted from here on may reach the namespace we came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        HarnessFailure("cannot make the mount namespace private");
    }
    const char* sizeSetting = std::getenv("DADAZE_FUZZ_SCRATCH_KB");
    // A setting of 64 gives "mode=0755,size=64k"; unset or empty gives "size=256m".
    const std::string options =
        std::string("mode=0755,size=") +
        (sizeSetting != nullptr && *sizeSetting != '\0' ? std::string(sizeSetting) + "k" : "256m");
    if (::mount("dadaze-fuzz", kPrivateMount, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) !=
        0) {
        HarnessFailure("cannot mount the scratch tmpfs at /srv");
    }
    return true;
}

}  // namespace

void HarnessFailure(const std::string& what) {
    // Saved first, since the output calls below may change errno.
    const int error = errno;
    std::fprintf(stderr, "\n== HARNESS FAILURE (not a finding): %s: %s\n", what.c_str(),
                 error != 0 ? std::strerror(error) : "no system error");
    std::fflush(stderr);
    // _Exit skips the atexit handler, so the folder has to be removed here.
    if (!fallbackFolder.empty()) {
        RemoveFallbackFolder();
    }
    // No exit handlers: libFuzzer's would report a crash and save the input.
    std::_Exit(kHarnessFailureStatus);
}

void WriteFileOrFail(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        HarnessFailure("cannot create " + path);
    }
    std::size_t done = 0;
    // write may take only part of the bytes, so each round goes on from done. Empty input skips
    // the loop and leaves an empty file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            // A return of 0 sets no errno; ENOSPC gives the report a reason.
            if (n == 0) {
                errno = ENOSPC;
            }
            HarnessFailure("cannot write " + path);
        }
        done += static_cast<std::size_t>(n);
    }
    // Some write errors surface only at close.
    if (::close(fd) != 0) {
        HarnessFailure("cannot close " + path);
    }
}

void MakeFolderOrFail(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0) {
        HarnessFailure("cannot make the folder " + path);
    }
}

bool ReadFileIfPresent(const std::string& path, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return false;
        }
        HarnessFailure("cannot open " + path);
    }
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0) {
            HarnessFailure("cannot read " + path);
        }
        if (n == 0) {
            break;
        }
        bytes.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

std::string ReadFileOrFail(const std::string& path) {
    std::string bytes;
    // On false, errno is still ENOENT from the failed open, and the report shows it.
    if (!ReadFileIfPresent(path, bytes)) {
        HarnessFailure("missing " + path);
    }
    return bytes;
}

void RemoveFileIfPresent(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        HarnessFailure("cannot remove " + path);
    }
}

std::set<std::string> EntriesOf(const std::string& folder) {
    std::set<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        HarnessFailure("cannot list " + folder);
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.insert(name);
        }
    }
    ::closedir(dir);
    return names;
}

std::set<int> OpenDescriptors() {
    std::set<int> open;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) {
        HarnessFailure("cannot list /proc/self/fd");
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9') {
            const int fd = std::atoi(entry->d_name);
            // The descriptor of this directory stream is closed before the return, so it must not
            // be listed.
            if (fd != ::dirfd(dir)) {
                open.insert(fd);
            }
        }
    }
    ::closedir(dir);
    return open;
}

void CloseDescriptorsBut(const std::set<int>& keep) {
    // The set is complete before the first close. Standard streams are closed too unless keep
    // holds 0, 1 and 2.
    for (int fd : OpenDescriptors()) {
        if (keep.count(fd) == 0) {
            ::close(fd);
        }
    }
}

ScratchRoot MakeScratchRoot() {
    if (MountPrivateTmpfs()) {
        return {kPrivateMount, true};
    }
    std::fprintf(stderr,
                 "note: no private mount namespace; LOAD names that are absolute are not run\n");
    const char* base = std::getenv("TMPDIR");
    std::string parent = base != nullptr && *base != '\0' ? base : "/dev/shm";
    if (!IsOnTmpfs(parent)) {
        parent = "/dev/shm";
    }
    if (!IsOnTmpfs(parent)) {
        // No system call need have failed here, so a stale errno would mislead.
        errno = 0;
        HarnessFailure("no tmpfs for the scratch folder (tried TMPDIR and /dev/shm)");
    }
    // mkdtemp replaces the six X in place, so pattern then holds the real path.
    std::string pattern = parent + "/dadaze-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        HarnessFailure("cannot make the scratch folder in " + parent);
    }
    fallbackFolder = pattern;
    std::atexit(RemoveFallbackFolder);
    return {pattern, false};
}

bool MediumNearlyFull(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) {
        return true;
    }
    // f_bavail counts blocks of f_frsize bytes: at 4096 bytes each, 1024 free blocks are just
    // enough and 1023 count as nearly full.
    const auto freeBytes = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    return freeBytes < 4ULL * 1024 * 1024;
}

}  // namespace dadaze::fuzz
