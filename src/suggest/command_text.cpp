/*
 * Splits a command file held in memory into lines with dadaze's own line reader, after turning
 * each LF before the Ctrl-Z into CR where that part has no CR.
 */
#include "suggest/command_text.h"

#include <algorithm>

#include "commandfile/command_reader.h"
#include "support/text_stream.h"

namespace dadaze::suggest {

CommandText SplitCommandText(std::string bytes) {
    CommandText text;
    // Without a Ctrl-Z, find gives npos and min makes that the full size.
    const std::size_t end = std::min(bytes.find('\x1A'), bytes.size());
    const auto first = bytes.begin();
    const auto last = first + static_cast<std::ptrdiff_t>(end);
    text.lineFeedsOnly =
        std::find(first, last, '\r') == last && std::find(first, last, '\n') != last;
    if (text.lineFeedsOnly) {
        std::replace(first, last, '\n', '\r');
    }
    TextIn in;
    OpenTextInMemory(in, bytes);
    std::string line;
    while (ReadCommandLine(in, line)) {
        text.lines.push_back(line);
    }
    return text;
}

}  // namespace dadaze::suggest
