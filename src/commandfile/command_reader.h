#pragma once
// Reading the command file: CR, CR LF or a lone LF ends a line (LF CR is two
// line ends), Ctrl-Z ends the file. Lines are cut at 128 characters, tokens
// at 80.

#include <cstddef>
#include <string>
#include <string_view>

#include "analysis/memory_model.h"

namespace dadaze {

struct TextIn;

inline constexpr std::size_t kTokenLimit = 80;
// The run's closing note when any line or LOAD of the command file had an error.
inline constexpr std::string_view kSourceErrorNote = "NB. Source error(s) detected.";

// Reads every line of ws.commandFile and interprets it with ProcessLine.
void ReadCommandFile(Workspace& ws);
// Reads the next line as ReadCommandFile does (its first 128 characters; the
// line end taken); false, reading nothing, at the end of the
// file or at a Ctrl-Z.
bool ReadCommandLine(TextIn& in, std::string& line);
// The token that starts at `position` (0-based, moved past it and the
// separators after it), upper-cased and cut at 80 characters; empty when none.
std::string NextToken(std::string_view line, std::size_t& position);

}  // namespace dadaze
