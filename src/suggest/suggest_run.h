#pragma once
// dadaze-suggest from its arguments to its exit status: the command file is
// read, loaded and traced as dadaze does it, diagnosed, searched for further
// entry points in rounds, and written again with them.

#include <string>
#include <vector>

namespace dadaze {
struct TextOut;
}

namespace dadaze::suggest {

// `out` receives the command file, `err` every message. Gives 0, 1 for the
// usage, 2 when the command file had errors, 3 when it cannot be opened; a
// platform failure throws RunStop.
int RunSuggest(const std::vector<std::string>& arguments, TextOut& out, TextOut& err);

}  // namespace dadaze::suggest
