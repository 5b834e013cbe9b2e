#pragma once
// Files that the benchmarks make for themselves: a temporary folder that is
// removed with everything in it, and the working directory moved into it
// for runs that take relative names (a first argument that begins with "/"
// is a switch).

#include <string>
#include <string_view>

namespace dadaze::bench {

struct TempDir {
    std::string path;  // empty when the folder could not be made
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

// Writes `bytes` to `path`, replacing it; false when that fails.
bool WriteBytes(const std::string& path, std::string_view bytes);
// Writes `copies` times `bytes` one after another; false when that fails.
bool WriteRepeated(const std::string& path, std::string_view bytes, std::size_t copies);

// The working directory moved into `path` for as long as it lives.
struct InDirectory {
    std::string previous;
    bool entered = false;
    explicit InDirectory(const std::string& path);
    ~InDirectory();
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;
};

}  // namespace dadaze::bench
