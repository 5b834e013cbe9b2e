#include "commandfile/command_reader.h"

#include "commandfile/directives.h"
#include "support/text_stream.h"

namespace dadaze {

namespace {

constexpr int kCarriageReturn = '\r';
constexpr int kLineFeed = '\n';
constexpr int kCtrlZ = 0x1A;

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',';
}

// Reads one physical line into `line`, keeping its first 128 characters, and
// takes its line end: a CR (with one LF right after it) or an LF alone.
// Stops in front of a Ctrl-Z.
void ReadLine(TextIn& in, std::string& line) {
    line.clear();
    int c = PeekChar(in);
    while (c != kEndOfText && c != kCarriageReturn && c != kLineFeed && c != kCtrlZ) {
        if (line.size() < kLineTextLimit) {
            line.push_back(static_cast<char>(c));
        }
        SkipChar(in);
        c = PeekChar(in);
    }
    if (c == kCarriageReturn) {
        SkipChar(in);
        if (PeekChar(in) == kLineFeed) {
            SkipChar(in);
        }
    } else if (c == kLineFeed) {
        SkipChar(in);
    }
}

}  // namespace

bool ReadCommandLine(TextIn& in, std::string& line) {
    const int c = PeekChar(in);
    if (c == kEndOfText || c == kCtrlZ) {
        return false;
    }
    ReadLine(in, line);
    return true;
}

void ReadCommandFile(Workspace& ws) {
    while (ReadCommandLine(*ws.commandFile, ws.lineText)) {
        ++ws.lineNumber;
        ProcessLine(ws, ws.lineText, ws.lineNumber);
    }
}

std::string NextToken(std::string_view line, std::size_t& position) {
    std::string token;
    while (position < line.size() && !IsSeparator(line[position])) {
        char c = line[position];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (token.size() < kTokenLimit) {
            token.push_back(c);
        }
        ++position;
    }
    while (position < line.size() && IsSeparator(line[position])) {
        ++position;
    }
    return token;
}

}  // namespace dadaze
