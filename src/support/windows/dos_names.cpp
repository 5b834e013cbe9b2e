#include "support/dos_names.h"

namespace dadaze {

// Drive letters, backslashes and names in any letter case are Windows' own:
// the name is used as the command file gives it, and the system finds it.
std::optional<std::string> FindDosName(std::string_view dosName, bool& lookupFailed) {
    lookupFailed = false;
    // A NUL would cut the name short in the system's calls and find another file.
    if (dosName.empty() || dosName.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(dosName);
}

std::optional<std::string> FindDosName(std::string_view dosName) {
    bool lookupFailed = false;
    return FindDosName(dosName, lookupFailed);
}

}  // namespace dadaze
