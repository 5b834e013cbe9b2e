#include "support/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "support/posix/interrupted.h"

namespace dadaze {

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') {
            x = static_cast<char>(x - 'a' + 'A');
        }
        if (y >= 'a' && y <= 'z') {
            y = static_cast<char>(y - 'a' + 'A');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

bool IsMissing(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// The next entry of `dir`, or null at the end; `failed` is set when the
// directory could not be read to its end.
const dirent* NextEntry(DIR* dir, bool& failed) {
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry != nullptr || errno == 0) {
            return entry;
        }
        if (errno != EINTR) {
            failed = true;
            return nullptr;
        }
    }
}

// The entry of `directory` whose name equals `component` ignoring ASCII
// letter case; of several, the first in byte order, so the choice is stable.
// `failed` is set when the directory could not be searched to its end.
std::optional<std::string> FindIgnoringCase(const std::string& directory,
                                            std::string_view component, bool& failed) {
    DIR* dir = nullptr;
    do {
        dir = ::opendir(directory.c_str());
    } while (dir == nullptr && errno == EINTR);
    if (dir == nullptr) {
        // The folder was found a moment ago, so only "not a folder" means
        // that the name is missing; anything else is a search that failed.
        failed = failed || errno != ENOTDIR;
        return std::nullopt;
    }
    std::optional<std::string> best;
    while (const dirent* entry = NextEntry(dir, failed)) {
        const std::string_view entryName(entry->d_name);
        if (EqualIgnoringCase(entryName, component) && (!best || entryName < *best)) {
            best = std::string(entryName);
        }
    }
    ::closedir(dir);
    return best;
}

// Whether the entry exists exactly as named; `failed` is set when that could
// not be told (the search by letter case that follows might then find
// another file than the one meant).
bool Exists(const std::string& path, bool& failed) {
    struct stat info {};
    if (RetryInterrupted([&] { return ::lstat(path.c_str(), &info); }) == 0) {
        return true;
    }
    failed = failed || !IsMissing(errno);
    return false;
}

}  // namespace

std::optional<std::string> FindDosName(std::string_view dosName) {
    bool lookupFailed = false;
    return FindDosName(dosName, lookupFailed);
}

std::optional<std::string> FindDosName(std::string_view dosName, bool& lookupFailed) {
    lookupFailed = false;
    std::string name(dosName);
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    const bool hasDrive =
        name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    if (hasDrive) {
        name.erase(0, 2);
    }
    if (name.empty()) {
        return std::nullopt;
    }
    std::string path = name[0] == '/' ? "/" : "";
    std::size_t at = 0;
    while (at < name.size()) {
        const std::size_t slash = name.find('/', at);
        const std::size_t end = slash == std::string::npos ? name.size() : slash;
        const std::string_view component(name.data() + at, end - at);
        at = end + 1;
        if (component.empty()) {
            continue;
        }
        // A NUL would cut the name short in the system calls and find a
        // different file; no directory entry can hold one.
        if (component.find('\0') != std::string_view::npos) {
            return std::nullopt;
        }
        const std::string directory = path.empty() ? "." : path;
        std::string joined = path;
        if (!joined.empty() && joined.back() != '/') {
            joined.push_back('/');
        }
        if (component == "." || component == ".." ||
            Exists(joined + std::string(component), lookupFailed)) {
            path = joined + std::string(component);
            continue;
        }
        const std::optional<std::string> match =
            FindIgnoringCase(directory, component, lookupFailed);
        if (!match) {
            return std::nullopt;
        }
        path = joined + *match;
    }
    if (name.back() == '/' && path.back() != '/') {
        // A name that ends in a separator names a directory; keep it so.
        path.push_back('/');
    }
    return path;
}

}  // namespace dadaze
