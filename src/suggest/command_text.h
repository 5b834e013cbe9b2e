#pragma once
// The command file as lines, read exactly as dadaze reads it (CR or CR LF
// ends a line, Ctrl-Z ends the file, 128 characters a line), except that a
// file with no CR at all is read by its LF line ends, as it was meant.

#include <string>
#include <vector>

namespace dadaze::suggest {

struct CommandText {
    std::vector<std::string> lines;
    bool lineFeedsOnly = false;  // no CR before the end of the file, and at least one LF
};

CommandText SplitCommandText(std::string bytes);

}  // namespace dadaze::suggest
