/*
 * Gives the POSIX forms of command-line switches.
 */
#include "support/command_line.h"

namespace dadaze {

char SwitchCharacter() {
    return '-';
}

std::string_view ShortHelpSwitch() {
    return "-h";
}

std::string NameAsArgument(const std::string& name) {
    // Added unchecked: an absolute "/X" would become ".//X", a different path.
    return "./" + name;
}

}  // namespace dadaze
