// The command file split into lines as dadaze reads them, with what the copy loses.

#include "suggest/text/command_text.h"

#include "analysis/memory_model.h"
#include "commandfile/command_reader.h"
#include "support/text_stream.h"

namespace dadaze::suggest {

namespace {

// How many of the `size` bytes of an in-memory stream it has taken.
std::size_t Taken(const TextIn& in, std::size_t size) {
    return size - in.memory.size() - (in.length - in.next);
}

constexpr char kCtrlZ = '\x1A';

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Whether anything but line ends and further Ctrl-Zs follows the Ctrl-Z at `at`.
bool TextAfter(const std::string& bytes, std::size_t at) {
    for (std::size_t i = at + 1; i < bytes.size(); ++i) {
        if (!IsLineEnd(bytes[i]) && bytes[i] != kCtrlZ) {
            return true;
        }
    }
    return false;
}

}  // namespace

CommandText SplitCommandText(const std::string& bytes, std::size_t mostLines) {
    CommandText text;
    TextIn in;
    OpenTextInMemory(in, bytes);
    std::string line;
    std::size_t from = 0;
    while (ReadCommandLine(in, line)) {
        text.lines.push_back(line);
        // The reader ends a line at its line end or a Ctrl-Z: any other
        // character after the 128th is cut off.
        const std::size_t cut = from + kLineTextLimit;
        if (line.size() == kLineTextLimit && cut < bytes.size() && !IsLineEnd(bytes[cut]) &&
            bytes[cut] != kCtrlZ) {
            text.cutLines.push_back(text.lines.size());
        }
        from = Taken(in, bytes.size());
        if (text.lines.size() > mostLines) {
            return text;
        }
    }
    // The reader stopped at the end or in front of a Ctrl-Z, which stands
    // in the last line read or on a line of its own.
    if (from < bytes.size() && TextAfter(bytes, from)) {
        const bool inLastLine = from > 0 && !IsLineEnd(bytes[from - 1]);
        text.ctrlZLine = text.lines.size() + (inLastLine ? 0 : 1);
    }
    return text;
}

}  // namespace dadaze::suggest
