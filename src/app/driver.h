#pragma once
// The run from the command line to its exit status, phase by phase.

#include <string>
#include <vector>

namespace dadaze {

struct TextOut;

// Runs dadaze with the arguments after the program's name, writing to
// `console`; gives the exit status. A platform failure throws RunStop.
int RunDadaze(const std::vector<std::string>& arguments, TextOut& console);

// Whether the listing named by this output argument gets the address column.
bool ShowAddressesFor(const std::string& outputName);

}  // namespace dadaze
