#pragma once
// The oracles' own reading of a LOAD name on a POSIX file system, from the
// documented rules: backslashes become slashes, a drive letter and colon are
// dropped, a leading slash starts from the root; each component is the entry
// of that name if there is one, else the first in byte order of the entries
// equal to it ignoring ASCII letter case; "." and ".." go where the system
// takes them. The folders are read here with readdir; nothing of the
// product's name lookup is used.
//
// Every name is resolved inside a confined root: a name that would read a
// folder outside it (other than the root's own ancestors, on the way in) or
// end outside it is reported as Outside, and the fuzz targets do not run it.

#include <string>
#include <string_view>

namespace dadaze::fuzz {

// File and Missing as the loader sees them; Outside: the name leaves the
// confined root; Output: the name leads to the run's own listing file.
enum class NameFound { File, Missing, Outside, Output };

struct NameLookup {
    NameFound found = NameFound::Missing;
    std::string path;  // absolute, when found
    // Some step could not be decided: a system call failed for another
    // reason than a missing entry or a file where a folder should be (a
    // link loop, say), so the name may lead to a file after all.
    bool undecided = false;
};

// Where `name` leads from the folder `cwd` (absolute), confined to `root`.
NameLookup ResolveLoadName(std::string_view name, const std::string& cwd, const std::string& root);

struct ImageLookup {
    NameFound found = NameFound::Missing;  // File: a regular file that is not empty
    std::string bytes;
    std::string path;        // the entry the name leads to, even when it is no image
    bool undecided = false;  // as in NameLookup, the file itself included
};

// What a LOAD of `name` reads: the bytes of a regular file that is not
// empty; Missing for anything else (no such entry, a folder, a FIFO, a
// broken link or a loop, an empty file).
ImageLookup LookUpImage(std::string_view name, const std::string& cwd, const std::string& root);

}  // namespace dadaze::fuzz
