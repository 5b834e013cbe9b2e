#pragma once
// Finding the file that a DOS-style image name means. On a POSIX file
// system backslashes become slashes, a drive letter is dropped, and each
// path component is matched exactly or, failing that, ignoring letter case.
// On Windows those are the system's own rules, and the name is used as given.

#include <optional>
#include <string>
#include <string_view>

namespace dadaze {

// The host path of an existing entry, or nothing when some component is missing.
std::optional<std::string> FindDosName(std::string_view dosName);
// The same; `lookupFailed` tells that nothing was found because a directory
// could not be searched, not because the name is missing.
std::optional<std::string> FindDosName(std::string_view dosName, bool& lookupFailed);

}  // namespace dadaze
