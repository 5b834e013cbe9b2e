#pragma once
// dadaze-suggest's run, from its arguments to its exit status.
// The command file is read, loaded and traced as dadaze does it, diagnosed,
// searched for further entry points in rounds, and written again with them.

#include <string>
#include <vector>

namespace dadaze {
struct TextOut;
}

namespace dadaze::suggest {

// `out` receives the command file (or the usage text for -h and --help, the
// version for --version), `err` every message; the caller flushes both.
// Gives 0, 1 for a wrong call (the usage on `err`), 2 when the command file
// had errors, 3 when it cannot be opened; a platform failure throws RunStop.
int RunSuggest(const std::vector<std::string>& arguments, TextOut& out, TextOut& err);

}  // namespace dadaze::suggest
