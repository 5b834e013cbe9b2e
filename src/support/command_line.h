#pragma once
// How this system writes a switch on a command line: the character that
// begins one ("-" on POSIX systems, "/" on Windows, as on DOS) and its own
// short switch for help ("-h", "/?"). An argument that begins otherwise is a
// name, so an absolute POSIX path is a name like any other.

#include <string>
#include <string_view>

namespace dadaze {

char SwitchCharacter();
std::string_view ShortHelpSwitch();
// A name that begins with the switch character written so that it names
// the same file and is no switch: "./-X.CMD" on POSIX, "\X.CMD" for
// "/X.CMD" on Windows.
std::string NameAsArgument(const std::string& name);

}  // namespace dadaze
