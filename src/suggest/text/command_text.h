#pragma once
// The command file as lines, read exactly as dadaze reads it.
// CR, CR LF or LF ends a line, Ctrl-Z ends the file, 128 characters a line;
// with the lines, what that reading leaves out of the copy that
// dadaze-suggest writes.

#include <cstddef>
#include <string>
#include <vector>

namespace dadaze::suggest {

struct CommandText {
    std::vector<std::string> lines;
    std::vector<std::size_t> cutLines;  // numbers of the lines longer than 128 characters
    std::size_t ctrlZLine = 0;          // the line at whose Ctrl-Z text is left out, or 0
};

// Stops after `mostLines` + 1 lines, so that a text of countless empty lines
// costs no more than that; more lines than `mostLines` is a text too long.
CommandText SplitCommandText(const std::string& bytes,
                             std::size_t mostLines = static_cast<std::size_t>(-1));

}  // namespace dadaze::suggest
