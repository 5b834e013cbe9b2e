#pragma once
// dadaze-suggest's run, from its arguments to its exit status.
// The command file is read, loaded and traced as dadaze does it, diagnosed,
// searched for further entry points in rounds, and written again with them.

#include <string>
#include <vector>

namespace dadaze {
struct OutputGuard;
struct TextOut;
}  // namespace dadaze

namespace dadaze::suggest {

// Arms `guard` for standard output, so that the loader and the reading of the
// command file stop the run (status 4, nothing written) when it leads to an
// input; a further output (another file the run writes) is armed with
// ArmOutputGuard, given its `what`, and chained through `next`. Standard
// output that cannot be identified is not guarded.
void ArmStandardOutputGuard(OutputGuard& guard);

// `out` receives the command file (or the usage text for -h and --help, the
// version for --version), `err` every message, as plain LF lines (it is made
// to write CR LF as LF); the caller flushes both.
// Gives 0, 1 for a wrong call (the usage on `err`), 2 when the command file
// had errors, 3 when it cannot be opened; a platform failure, a command file
// longer than it reads, or an output (standard output, the notes file) onto
// an input throws RunStop.
int RunSuggest(const std::vector<std::string>& arguments, TextOut& out, TextOut& err);

}  // namespace dadaze::suggest
