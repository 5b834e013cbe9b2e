#include "support/command_line.h"

namespace dadaze {

char SwitchCharacter() {
    return '/';
}

std::string_view ShortHelpSwitch() {
    return "/?";
}

// "/" and "\" both part the components of a Windows path.
std::string NameAsArgument(const std::string& name) {
    std::string argument = name;
    if (!argument.empty()) {
        argument.front() = '\\';
    }
    return argument;
}

}  // namespace dadaze
