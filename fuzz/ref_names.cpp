#include "ref_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "harness.h"

namespace dadaze::fuzz {

namespace {

char FoldCase(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualFolded(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldCase(x) == FoldCase(y);
           });
}

bool Within(const std::string& path, const std::string& root) {
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

bool AncestorOf(const std::string& path, const std::string& root) {
    if (path == "/") {
        return root != "/";
    }
    return root.size() > path.size() && root.compare(0, path.size(), path) == 0 &&
           root[path.size()] == '/';
}

std::string Parent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// A failure that says the entry is not there, as opposed to one that hides it.
bool MeansMissing(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// Whether a path that the look-up goes on from is a folder. Only a file
// where a folder should be settles that the name leads nowhere: any other
// failure, a link to nothing among them (the entry is there, only what it
// names is not), leaves the look-up undecided.
bool IsFolder(const std::string& path, bool& undecided) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        undecided = undecided || errno != ENOTDIR;
        return false;
    }
    return S_ISDIR(info.st_mode);
}

// The entry that `component` names in `folder`, or nothing.
std::optional<std::string> Choose(const std::string& folder, std::string_view component,
                                  bool& undecided) {
    if (!IsFolder(folder, undecided)) {
        return std::nullopt;
    }
    std::vector<std::string> candidates;
    for (const std::string& entry : EntriesOf(folder)) {
        if (entry == component) {
            return entry;
        }
        if (EqualFolded(entry, component)) {
            candidates.push_back(entry);
        }
    }
    if (candidates.empty()) {
        return std::nullopt;
    }
    return *std::min_element(candidates.begin(), candidates.end());
}

}  // namespace

NameLookup ResolveLoadName(std::string_view dosName, const std::string& cwd,
                           const std::string& root) {
    std::string name(dosName);
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.size() >= 2 && name[1] == ':' && FoldCase(name[0]) >= 'A' &&
        FoldCase(name[0]) <= 'Z') {
        name.erase(0, 2);
    }
    if (name.empty()) {
        return {NameFound::Missing, {}, false};
    }
    bool undecided = false;
    std::string path = name[0] == '/' ? "/" : cwd;
    // "." and ".." need a folder before them, as the system has it; that is
    // found out only when the look-up next asks the system anything (a
    // component's entry, or the file itself at the end). No folder of the
    // scratch tree is a link, so ".." is otherwise the path's parent.
    std::string mustBeFolder;
    const auto folderHolds = [&] {
        const bool holds = mustBeFolder.empty() || IsFolder(mustBeFolder, undecided);
        mustBeFolder.clear();
        return holds;
    };
    std::size_t at = 0;
    while (at < name.size()) {
        const std::size_t slash = std::min(name.find('/', at), name.size());
        const std::string component = name.substr(at, slash - at);
        at = slash + 1;
        if (component.empty()) {
            continue;
        }
        if (!Within(path, root) && !AncestorOf(path, root)) {
            return {NameFound::Outside, {}, false};
        }
        if (component == "." || component == "..") {
            if (mustBeFolder.empty()) {
                mustBeFolder = path;
            }
            path = component == "." ? path : Parent(path);
            continue;
        }
        // No entry holds a NUL: such a name certainly leads nowhere.
        if (component.find('\0') != std::string::npos) {
            return {NameFound::Missing, {}, undecided};
        }
        if (!folderHolds()) {
            return {NameFound::Missing, {}, undecided};
        }
        const std::optional<std::string> entry = Choose(path, component, undecided);
        if (!entry) {
            return {NameFound::Missing, {}, undecided};
        }
        path = Join(path, *entry);
    }
    if (!Within(path, root)) {
        return {NameFound::Outside, {}, false};
    }
    if (!folderHolds()) {
        return {NameFound::Missing, {}, undecided};
    }
    if (name.back() == '/') {
        IsFolder(path, undecided);
        return {NameFound::Missing, {}, undecided};  // names a folder, never a file
    }
    return {NameFound::File, path, undecided};
}

ImageLookup LookUpImage(std::string_view name, const std::string& cwd, const std::string& root) {
    const NameLookup lookup = ResolveLoadName(name, cwd, root);
    if (lookup.found != NameFound::File) {
        return {lookup.found, {}, {}, lookup.undecided};
    }
    struct stat info {};
    if (::stat(lookup.path.c_str(), &info) != 0) {
        // The entry is there: missing means a link to nothing.
        const bool hidden = !MeansMissing(errno);
        return {NameFound::Missing, {}, lookup.path, lookup.undecided || hidden};
    }
    if (!S_ISREG(info.st_mode) || info.st_size == 0) {
        return {NameFound::Missing, {}, lookup.path, lookup.undecided};
    }
    return {NameFound::File, ReadFileOrFail(lookup.path), lookup.path, lookup.undecided};
}

}  // namespace dadaze::fuzz
