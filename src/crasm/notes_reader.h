#pragma once
// Reads a notes file: what a person (or dadaze-suggest) says about the
// listing's addresses, one line each:
//   NAME addr name [comment]   the label of that address, and a comment on its line
//   NOTE addr [text]           a comment line above that address's line
//   TEXT first last            the bytes as text
//   WORDS first last           the bytes as 16-bit words
// Tokens are separated by blanks or tabs, the key words may be in any
// letter case, a line whose first character (after blanks) is * or ; is a
// comment, and CR, CR LF or LF ends a line. Addresses are 1 to 4 hex
// digits, as in command files. The reader checks what the notes alone
// show; what the listing must agree with is checked where the source is
// laid out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dadaze::crasm {

enum class NoteKind : std::uint8_t { Name, Note, Text, Words };

// The longest text of a NOTE or comment of a NAME, in bytes: with a label
// line and its cross-references it stays well inside the 249 characters
// that crasm reads of a line.
inline constexpr std::size_t kLongestNoteText = 100;

struct NoteLine {
    int line = 0;  // in the notes file, from 1
    NoteKind kind = NoteKind::Note;
    std::uint16_t first = 0;  // NAME, NOTE: the address; TEXT, WORDS: the range's first address
    std::uint16_t last = 0;   // TEXT, WORDS: the range's last address
    std::string name;         // NAME: the name as written
    std::string text;         // NAME: the comment, NOTE: the text; may be empty
};

struct NotesProblem {
    int line = 0;
    std::string reason;
};

struct Notes {
    std::vector<NoteLine> lines;          // every line before the first problem
    std::optional<NotesProblem> problem;  // the first line refused
};

Notes ReadNotes(std::string_view text);

// "TEXT", "WORDS" and so on, for messages.
std::string_view KeyWordOf(NoteKind kind);

}  // namespace dadaze::crasm
