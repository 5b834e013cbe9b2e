#pragma once
// What the fuzz targets need of the machine they run on: a scratch folder on
// tmpfs, files written and read back, and their own failures told apart from
// findings. A harness failure (a full scratch medium, a system call of the
// harness that fails) ends the process at once with kHarnessFailureStatus and
// a line on standard error, without a crash: libFuzzer then records no input
// for it, and the scripts report it as a failure of the harness, never as a
// fault of the product.

#include <set>
#include <string>
#include <string_view>

namespace dadaze::fuzz {

inline constexpr int kHarnessFailureStatus = 86;

// Reports `what` (with the current errno) as a harness failure and ends the process.
[[noreturn]] void HarnessFailure(const std::string& what);

void WriteFileOrFail(const std::string& path, std::string_view bytes);
void MakeFolderOrFail(const std::string& path);
// The whole file; a harness failure when it cannot be read.
std::string ReadFileOrFail(const std::string& path);
// The whole file, or false when it does not exist.
bool ReadFileIfPresent(const std::string& path, std::string& bytes);
void RemoveFileIfPresent(const std::string& path);
// The names in a folder, without "." and "..".
std::set<std::string> EntriesOf(const std::string& folder);

// The file descriptors open in this process.
std::set<int> OpenDescriptors();
// Closes what a stopped run left open (its process would have ended there).
void CloseDescriptorsBut(const std::set<int>& keep);

struct ScratchRoot {
    std::string path;        // absolute, without a trailing slash
    bool fixedPath = false;  // a private mount at a path the seeds can name
};

// A scratch root on tmpfs for this process alone: a private tmpfs mounted at
// /srv in a mount namespace of its own when the process may make one (so the
// seeds can write absolute names into it), otherwise a fresh folder on a
// tmpfs (/dev/shm). DADAZE_FUZZ_SCRATCH_KB sets the private mount's size, so
// that a full medium can be tried out.
ScratchRoot MakeScratchRoot();

// Whether the medium of `path` has (nearly) no room left: a failed write of
// the product there is the harness's problem, not the product's.
bool MediumNearlyFull(const std::string& path);

}  // namespace dadaze::fuzz
