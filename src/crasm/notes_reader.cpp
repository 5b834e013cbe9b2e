/*
 * Turns the text of a notes file into checked records, in one pass that ends at the first line
 * refused. ReadNotes cuts lines, skips comments and passes the others to ReadLine, which picks the
 * reader for the key word; that reader takes its tokens from the front with Tokens and returns a
 * reason or nullopt. Accepted names and ranges are entered in Earlier, against which later lines
 * are checked for repeated names, addresses named twice and overlapping ranges.
 */
#include "crasm/notes_reader.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>

#include "commandfile/directives.h"
#include "crasm/crasm_names.h"
#include "support/hex.h"

namespace dadaze::crasm {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct KeyWord {
    std::string_view word;
    NoteKind kind;
};

// The words must be in the form that NameKey gives, because ReadLine compares its result with
// them.
constexpr std::array<KeyWord, 4> kKeyWords = {{
    {"NAME", NoteKind::Name},
    {"NOTE", NoteKind::Note},
    {"TEXT", NoteKind::Text},
    {"WORDS", NoteKind::Words},
}};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Cuts tokens off the front of a line, and gives the rest of it as text.
struct Tokens {
    std::string_view rest;

    // An empty token means that the line has run out, which the callers take as a missing
    // argument.
    std::string_view Next() {
        SkipBlanks();
        std::size_t end = 0;
        while (end < rest.size() && !IsBlank(rest[end])) {
            ++end;
        }
        const std::string_view token = rest.substr(0, end);
        rest.remove_prefix(end);
        return token;
    }
    // The rest without the blanks around it.
    std::string_view Text() {
        SkipBlanks();
        std::size_t end = rest.size();
        while (end > 0 && IsBlank(rest[end - 1])) {
            --end;
        }
        return rest.substr(0, end);
    }
    void SkipBlanks() {
        while (!rest.empty() && IsBlank(rest.front())) {
            rest.remove_prefix(1);
        }
    }
};

std::string Range(const NoteLine& line) {
    return HexText(line.first, 4) + "-" + HexText(line.last, 4);
}

// What the earlier lines say, for the checks of each line against them:
// indexes into the lines kept so far.
struct Earlier {
    // A reference to the vector that ReadNotes goes on filling. The maps hold indexes because its
    // elements may move as it grows.
    const std::vector<NoteLine>& lines;
    std::map<std::string, std::size_t> names;     // NAME lines by NameKey
    std::map<std::uint16_t, std::size_t> named;   // NAME lines by address
    // No two of these overlap, which lets Overlapping look at a single neighbour.
    std::map<std::uint16_t, std::size_t> ranges;  // TEXT and WORDS lines by first address
};

std::optional<std::string> ReadAddress(std::string_view token, std::uint16_t& address) {
    if (!ParseHexAddress(token, address)) {
        return Quoted(token) + " is not an address of 1 to 4 hex digits";
    }
    return std::nullopt;
}

std::optional<std::string> ReadText(std::string_view text, NoteLine& line) {
    if (text.size() > kLongestNoteText) {
        return "the text has " + std::to_string(text.size()) + " bytes, more than " +
               std::to_string(kLongestNoteText) + "; give the rest a NOTE line of its own";
    }
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters; the cast lets UTF-8 text through.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
            return "the text holds the control character " + HexText(byte, 2) +
                   ", which crasm would take out with a warning";
        }
    }
    line.text = text;
    return std::nullopt;
}

std::optional<std::string> ReadName(Tokens& tokens, NoteLine& line, const Earlier& earlier) {
    const std::string_view address = tokens.Next();
    const std::string_view name = tokens.Next();
    // If the address is missing as well, the name is empty too, so one test covers both.
    if (name.empty()) {
        return std::string("NAME needs an address and a name");
    }
    if (auto fault = ReadAddress(address, line.first)) {
        return fault;
    }
    if (auto fault = NameFault(name)) {
        return fault;
    }
    // Looked up by key, so that Start and START collide; the reason then shows both spellings.
    if (const auto found = earlier.names.find(NameKey(name)); found != earlier.names.end()) {
        const NoteLine& other = earlier.lines[found->second];
        std::string reason = "the name " + Quoted(name) + " is given on line " +
                             std::to_string(other.line) + " already";
        if (other.name != name) {
            reason += ", as " + Quoted(other.name) + ", and crasm does not tell letter cases apart";
        }
        return reason;
    }
    if (const auto found = earlier.named.find(line.first); found != earlier.named.end()) {
        const NoteLine& other = earlier.lines[found->second];
        return HexText(line.first, 4) + " is named " + other.name + " on line " +
               std::to_string(other.line) + " already";
    }
    line.name = name;
    return ReadText(tokens.Text(), line);
}

// Unlike names, notes are not compared with earlier lines, so an address may have several, and the
// text may be empty.
std::optional<std::string> ReadNote(Tokens& tokens, NoteLine& line) {
    const std::string_view address = tokens.Next();
    if (address.empty()) {
        return std::string("NOTE needs an address");
    }
    if (auto fault = ReadAddress(address, line.first)) {
        return fault;
    }
    return ReadText(tokens.Text(), line);
}

// The range that an earlier TEXT or WORDS line has in common with this one.
const NoteLine* Overlapping(const NoteLine& line, const Earlier& earlier) {
    // Takes the last kept range that begins at or before this one's end. With 1000-100F and
    // 1020-102F kept, a new 1008-1018 finds 1000-100F, whose end 100F is not below 1008, so they
    // overlap. Ranges further down end earlier still, as the kept ones are disjoint.
    auto after = earlier.ranges.upper_bound(line.last);
    if (after == earlier.ranges.begin()) {
        return nullptr;
    }
    const NoteLine& before = earlier.lines[std::prev(after)->second];
    // The result points into the vector and holds only until ReadNotes stores another line.
    return before.last >= line.first ? &before : nullptr;
}

std::optional<std::string> ReadRange(Tokens& tokens, NoteLine& line, const Earlier& earlier) {
    const std::string_view first = tokens.Next();
    const std::string_view last = tokens.Next();
    const std::string_view key = KeyWordOf(line.kind);
    if (last.empty()) {
        return std::string(key) + " needs the first and the last address of its range";
    }
    if (auto fault = ReadAddress(first, line.first)) {
        return fault;
    }
    if (auto fault = ReadAddress(last, line.last)) {
        return fault;
    }
    if (const std::string_view extra = tokens.Next(); !extra.empty()) {
        return Quoted(extra) +
               " stands after the range; a comment is a line of its own that begins with * or ;";
    }
    if (line.last < line.first) {
        return "the range " + Range(line) + " ends before it begins";
    }
    // Computed as int, since 0000-FFFF holds 65536 bytes, more than 16 bits can count. FE00-FE04
    // holds 5 and cannot be WORDS.
    const int length = line.last - line.first + 1;
    if (line.kind == NoteKind::Words && length % 2 != 0) {
        return "the range " + Range(line) + " holds " + std::to_string(length) +
               " bytes, not whole words";
    }
    // Overlapping needs first not above last, so this comes after the order check.
    if (const NoteLine* other = Overlapping(line, earlier)) {
        return "the range " + Range(line) + " overlaps the " + std::string(KeyWordOf(other->kind)) +
               " range " + Range(*other) + " of line " + std::to_string(other->line);
    }
    return std::nullopt;
}

// One line that is neither empty nor a comment.
std::optional<std::string> ReadLine(std::string_view text, NoteLine& line, const Earlier& earlier) {
    Tokens tokens{text};
    const std::string_view word = tokens.Next();
    const std::string key = NameKey(word);
    const auto found = std::find_if(kKeyWords.begin(), kKeyWords.end(),
                                    [&key](const KeyWord& keyWord) { return keyWord.word == key; });
    if (found == kKeyWords.end()) {
        return Quoted(word) + " is not NAME, NOTE, TEXT or WORDS";
    }
    line.kind = found->kind;
    switch (line.kind) {
        case NoteKind::Name:
            return ReadName(tokens, line, earlier);
        case NoteKind::Note:
            return ReadNote(tokens, line);
        case NoteKind::Text:
        case NoteKind::Words:
            return ReadRange(tokens, line, earlier);
    }
    return std::nullopt;
}

bool IsCommentOrEmpty(std::string_view text) {
    // A copy of the view is cut here, so ReadLine still sees the whole line. Only the first
    // character counts: a ; further on does not begin a comment.
    Tokens tokens{text};
    tokens.SkipBlanks();
    return tokens.rest.empty() || tokens.rest.front() == '*' || tokens.rest.front() == ';';
}

// The next line of `text` from `at`, which moves past its line end (CR, CR LF or LF).
std::string_view NextLine(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && text[at] != '\r' && text[at] != '\n') {
        ++at;
    }
    const std::string_view line = text.substr(start, at - start);
    if (at < text.size()) {
        // CR LF is taken as one line end, or each would add an empty line to the count. A CR as
        // the last character compares unequal and moves by 1.
        at += text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
    }
    return line;
}

}  // namespace

std::string_view KeyWordOf(NoteKind kind) {
    for (const KeyWord& keyWord : kKeyWords) {
        if (keyWord.kind == kind) {
            return keyWord.word;
        }
    }
    return "";
}

Notes ReadNotes(std::string_view text) {
    Notes notes;
    // A Windows editor may begin a UTF-8 file with a byte-order mark.
    std::size_t at = text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? 3 : 0;
    Earlier earlier{notes.lines, {}, {}, {}};
    // Comments and empty lines are counted as well, so that the numbers in messages match the
    // file.
    for (int number = 1; at < text.size(); ++number) {
        const std::string_view content = NextLine(text, at);
        if (IsCommentOrEmpty(content)) {
            continue;
        }
        NoteLine line;
        line.line = number;
        if (std::optional<std::string> reason = ReadLine(content, line, earlier)) {
            notes.problem = NotesProblem{number, std::move(*reason)};
            return notes;
        }
        const std::size_t index = notes.lines.size();
        // Entered only after the line has passed its checks, so emplace never meets a key that is
        // already there. `index` is the place that push_back is about to fill.
        if (line.kind == NoteKind::Name) {
            earlier.names.emplace(NameKey(line.name), index);
            earlier.named.emplace(line.first, index);
        } else if (line.kind != NoteKind::Note) {
            earlier.ranges.emplace(line.first, index);
        }
        notes.lines.push_back(std::move(line));
    }
    return notes;
}

}  // namespace dadaze::crasm
