#pragma once
// The notes file that --notes names: refused when it would be one of the
// run's inputs or standard output's file, and otherwise written whole once
// its text is complete.

#include <string>
#include <string_view>

#include "suggest/text/command_text.h"

namespace dadaze::suggest {

// Why the notes file may not be written, or "": the name leads to the
// command file, to an image that a LOAD line names, or to standard output's file.
std::string NotesFileClash(const std::string& notes, const std::string& commandName,
                           const CommandText& text);
// Writes `text` to the named file, replacing what it held. A failure stops
// the run with the system's error number and leaves no part of the text
// in the file.
void WriteNotesFile(const std::string& name, std::string_view text);

}  // namespace dadaze::suggest
