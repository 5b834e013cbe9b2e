#pragma once
// The notes file that --notes names: open from the start of the run as a
// guarded output beside standard output, so that it is never one of the
// run's inputs, and written whole once its text is complete.

#include <string>
#include <string_view>

namespace dadaze {
struct OutputGuard;
}  // namespace dadaze

namespace dadaze::suggest {

// Creates the named file without emptying it and arms `guard` on it, chained
// after `standardOutput`'s guard. A failure to create or identify it stops
// the run with the system's error number; standard output onto the same
// file stops it with status 4.
void OpenNotesFile(const std::string& name, OutputGuard& standardOutput, OutputGuard& guard);
// Replaces what the notes file open under `guard` held with `text` and
// closes it. A failure stops the run with the system's error number and
// leaves no part of the text in the file.
void WriteNotesFile(OutputGuard& guard, std::string_view text);

}  // namespace dadaze::suggest
