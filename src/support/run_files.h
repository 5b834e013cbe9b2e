#pragma once
// The two files that a run keeps open from set-up to the end: the command
// file, read as text, and the listing file. The listing is created without
// being emptied; it is emptied only once the run knows that it is none of
// its inputs (see OutputGuard), so that naming an input as the output can
// never destroy it.

#include <string>
#include <string_view>

namespace dadaze {

// What a run says, followed by the name, when the command file or the
// listing file cannot be opened, or the listing would be one of the inputs.
inline constexpr std::string_view kCouldNotOpenFile = " Error - Could not open file : ";

// The command file opened for reading, or -1 (errno set). A directory opens
// on POSIX but holds no text, so it counts as not opened.
int OpenCommandFile(const std::string& name);
// The listing file opened for writing, created when it does not exist and
// left as it is when it does; -1 (errno set) when that fails.
int CreateListingFile(const std::string& name);
// Empties an open regular file; false (errno set) on failure.
bool EmptyFile(int fd);

}  // namespace dadaze
