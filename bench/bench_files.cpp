/*
 * Makes and removes scratch folders, writes files, and moves the working directory for a scope.
 * Constructors record failure in their members, so callers test path or entered first, and
 * destructors undo only what succeeded.
 */
#include "bench_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace dadaze::bench {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/dadaze-bench-XXXXXX";
    // mkdtemp fills in the X's inside pattern itself, so path is copied afterwards.
    if (::mkdtemp(pattern.data()) != nullptr) {
        path = pattern;
    }
}

TempDir::~TempDir() {
    if (!path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

bool WriteRepeated(const std::string& path, std::string_view bytes, std::size_t copies) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool written = true;
    for (std::size_t i = 0; i < copies && written; ++i) {
        std::size_t done = 0;
        // write may take fewer bytes than asked; done carries the remainder forward.
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                written = false;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
    }
    // close stands first so that the descriptor is released even after a failed write.
    return ::close(fd) == 0 && written;
}

bool WriteBytes(const std::string& path, std::string_view bytes) {
    return WriteRepeated(path, bytes, 1);
}

InDirectory::InDirectory(const std::string& path) {
    char here[4096];
    if (::getcwd(here, sizeof here) != nullptr && ::chdir(path.c_str()) == 0) {
        previous = here;
        entered = true;
    }
}

InDirectory::~InDirectory() {
    // Carrying on in the wrong folder would misdirect every later relative name.
    if (entered && ::chdir(previous.c_str()) != 0) {
        std::abort();
    }
}

}  // namespace dadaze::bench
