#include "support/command_line.h"

namespace dadaze {

char SwitchCharacter() {
    return '-';
}

std::string_view ShortHelpSwitch() {
    return "-h";
}

}  // namespace dadaze
