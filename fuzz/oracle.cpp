/*
 * Checks a listing and a console text that a run produced and stops the process at the first
 * broken property. CheckListing goes through the lines in order with one Walk record: spacing is
 * judged against the line before, then the data or instruction check marks the bytes shown and
 * moves the end address on, and a last pass looks for loaded bytes that no line showed.
 * CheckConsole matches whole lines against a table of messages and watches their order. Every
 * check ends in Require, which does not return on failure, so later code may rely on what was
 * required before it.
 */
#include "oracle.h"

#include <cstdio>
#include <string>
#include <vector>

#include "analysis/opcode_table.h"
#include "ref_trace.h"

namespace dadaze::fuzz {

namespace {

// One past FFFF, held in 32 bits so that an address running off the end of memory can be compared
// instead of wrapping to 0000.
constexpr std::int32_t kEndOfMemory = 0x10000;

// Lower-case digits are refused, so a listing with "1f" in place of "1F" fails.
bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool IsHex(std::string_view s, std::size_t digits) {
    if (s.size() != digits) {
        return false;
    }
    for (char c : s) {
        if (!IsHexDigit(c)) {
            return false;
        }
    }
    return true;
}

// The text must have passed IsHex, since nothing is checked here. "1F" gives 1 * 16 + 15 = 31.
unsigned HexValue(std::string_view s) {
    unsigned value = 0;
    for (char c : s) {
        value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return value;
}

// Digits are filled in from the right, so short values keep leading zeros and higher digits are
// dropped: Hex(0x1F, 4) is "001F".
std::string Hex(unsigned value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return text;
}

// Line and error numbers: decimal, no sign, no leading zero.
bool IsDecimal(std::string_view s) {
    // "0" passes, while "07" and an empty text do not.
    if (s.empty() || (s.size() > 1 && s[0] == '0')) {
        return false;
    }
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// A LOAD name as the reader hands it on: one upper-cased token of at most 80
// characters, so no separator, no line end and no lower-case letter.
bool IsLoadName(std::string_view s) {
    // An empty name passes here; NonEmptyName adds the test against it.
    if (s.size() > 80) {
        return false;
    }
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n' || c == 0x1A ||
            (c >= 'a' && c <= 'z')) {
            return false;
        }
    }
    return true;
}

// The pieces are views into `text`, which must outlive them. The last line needs its CR LF too,
// and an empty text has no lines. A lone CR or LF stays inside its piece, so callers have to look
// for it themselves.
std::vector<std::string_view> SplitLines(std::string_view text, const char* what) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        Require(end != std::string_view::npos, what);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// What must follow a message's prefix, up to the end of the line.
enum class Suffix { Hex4, Decimal, Name, NonEmptyName, Nothing, Answer };

struct Message {
    std::string_view prefix;
    Suffix suffix;
};

// The leading blank of " Error" and " Warning" matters: CheckConsole tells the phases apart by it,
// so "File Error - EOF encountered while reading." does not count as an " Error" line.
constexpr Message kMessages[] = {
    {" Warning : Bad opcode at/near address ", Suffix::Hex4},
    {" Error : Unrecognised directive on line ", Suffix::Decimal},
    {" Error : Bad address specification at line ", Suffix::Decimal},
    {" Error : Illegal redefinition - line ", Suffix::Decimal},
    {" Error - File missing or empty : ", Suffix::Name},
    {" Error - Address overflow, loading file : ", Suffix::NonEmptyName},
    {" Error - Data overlap, loading file : ", Suffix::NonEmptyName},
    {"File Open/Create Error code ", Suffix::Decimal},
    {"File Read Error code ", Suffix::Decimal},
    {"File Seek Error code ", Suffix::Decimal},
    {"File Close Error code ", Suffix::Decimal},
    {"File Error - EOF encountered while reading.", Suffix::Nothing},
    {"Abort, Retry or Ignore ? ", Suffix::Answer},
    {"NB. Source error(s) detected.", Suffix::Nothing},
};

bool SuffixFits(Suffix kind, std::string_view rest) {
    switch (kind) {
        case Suffix::Hex4:
            return IsHex(rest, 4);
        case Suffix::Decimal:
            return IsDecimal(rest);
        case Suffix::Name:
            return IsLoadName(rest);
        case Suffix::NonEmptyName:
            return !rest.empty() && IsLoadName(rest);
        case Suffix::Nothing:
            return rest.empty();
        case Suffix::Answer:
            return rest == "A" || rest == "R" || rest == "I";
    }
    // Every enumerator returns above; this serves a value outside the enumeration.
    return false;
}

bool IsKnownMessage(std::string_view line) {
    for (const Message& m : kMessages) {
        // substr cuts a short line without complaint, so its comparison fails and the second
        // substr, which would throw for a start past the end, is not reached.
        if (line.substr(0, m.prefix.size()) == m.prefix &&
            SuffixFits(m.suffix, line.substr(m.prefix.size()))) {
            return true;
        }
    }
    return false;
}

bool IsVectorName(std::string_view s) {
    return s == "RSTLOC" || s == "NMILOC" || s == "SWILOC" || s == "IRQLOC";
}

// The address field that the model's final states give `address`: the
// label, or in an operand "$" and the address, or in a label column six blanks.
std::string ExpectedField(const RefMachine& m, std::uint16_t address, bool labelMode) {
    switch (m.states[address]) {
        case RefState::VectorEntry: {
            static constexpr const char* kNames[4] = {"RSTLOC", "NMILOC", "SWILOC", "IRQLOC"};
            // Only a Defined slot names an entry: one left FromImage or
            // Disabled still holds 0000, which must not name an entry there.
            for (std::size_t v = 0; v < 4; ++v) {
                // When two Defined slots hold the same address, the first in the order of kNames
                // gives the name.
                if (m.slots[v].state == RefSlotState::Defined && m.slots[v].address == address) {
                    return kNames[v];
                }
            }
            // Require does not come back from false; the return after it just completes the
            // function's form.
            Require(false, "a VectorEntry that no slot names");
            return {};
        }
        case RefState::SubrEntry:
            return "S_" + Hex(address, 4);
        case RefState::JumpTarget:
            return "L_" + Hex(address, 4);
        case RefState::DataRef:
            return "D_" + Hex(address, 4);
        default:
            // Six blanks are as wide as every label above, such as "RSTLOC" or "S_0100", which
            // keeps the column's width the same.
            return labelMode ? std::string(6, ' ') : "$" + Hex(address, 4);
    }
}

// A label column without the final states: blanks, a vector's name, or a
// prefixed label that carries the line's own address.
bool LabelFits(std::string_view label, std::uint16_t address, bool dataLine) {
    if (label == "      ") {
        return true;
    }
    const std::string own = Hex(address, 4);
    // A data line may carry a D_ label or none, whereas an instruction may also be a vector entry,
    // a subroutine or a jump target.
    if (dataLine) {
        return label == "D_" + own;
    }
    return IsVectorName(label) || label == "S_" + own || label == "L_" + own || label == "D_" + own;
}

// An operand that names an address: three blanks, the field, three blanks.
void CheckOperandField(std::string_view operand, std::uint16_t target, const RefMachine* m) {
    // The size is tested first because the subtractions below are unsigned and would wrap for an
    // operand shorter than six characters.
    Require(operand.size() >= 6 && operand.substr(0, 3) == "   " &&
                operand.substr(operand.size() - 3) == "   ",
            "operand field blanks");
    const std::string_view field = operand.substr(3, operand.size() - 6);
    if (m != nullptr) {
        RequireEqual(field, ExpectedField(*m, target, false), "operand field against the states");
        return;
    }
    // Without the states it is unknown which label the target has, so each form that carries the
    // target's address will do. A vector's name carries no address, so any of the four is
    // accepted.
    const std::string hex = Hex(target, 4);
    Require(field == "$" + hex || field == "S_" + hex || field == "L_" + hex ||
                field == "D_" + hex || IsVectorName(field),
            "operand field names its target");
}

enum class Kind { None, Instruction, Data };

// What one listed line leaves behind for the checks of the next. previousDataCount has a meaning
// only while `previous` is Data, as instruction lines leave it alone.
struct Walk {
    Kind previous = Kind::None;
    std::int32_t previousEnd = 0;  // first address after the last listed byte
    int previousDataCount = 0;     // bytes on the last FCB line
    int emptyLines = 0;            // empty lines since the last listed line
    std::vector<char> listed = std::vector<char>(kEndOfMemory, 0);
};

// Takes a 32-bit address so that a line whose bytes run past FFFF is caught here and does not
// wrap. The range must be tested before the address is used as an index.
void ListByte(Walk& walk, const RefMachine& memory, std::int32_t address) {
    Require(address < kEndOfMemory, "a listed byte past FFFF");
    const auto at = static_cast<std::size_t>(address);
    Require((memory.states[at] != RefState::Unloaded), "an unloaded address listed");
    Require(!walk.listed[at], "a byte listed twice");
    walk.listed[at] = 1;
}

// Must run before the line's own check, which overwrites previousEnd. A data block has one empty
// line on each side, even at the start of the listing, and two blocks with a gap between them have
// two. After FCB bytes 0100 to 0107, a data line at 0108 follows directly, but one at 0200 needs
// two empty lines.
void CheckSpacing(const Walk& walk, Kind kind, std::int32_t address) {
    int expected = 0;
    if (kind == Kind::Data) {
        if (walk.previous == Kind::Data) {
            expected = address == walk.previousEnd ? 0 : 2;
        } else {
            expected = 1;
        }
    } else if (walk.previous == Kind::Data) {
        expected = 1;
    }
    Require(walk.emptyLines == expected, "empty lines around a data block");
}

void CheckDataLine(Walk& walk, const RefMachine& memory, std::uint16_t address,
                   std::string_view label, std::string_view body, const RefMachine* m) {
    constexpr std::string_view kFirst = "FCB     $";
    constexpr std::string_view kNext = ",  $";
    Require(body.substr(0, kFirst.size()) == kFirst, "FCB line begins with FCB");
    if (m != nullptr) {
        RequireEqual(label, ExpectedField(*m, address, true), "FCB label against the states");
    } else {
        Require(LabelFits(label, address, true), "FCB label");
    }
    // A line with fewer than 8 bytes may be continued at the very next address only because a
    // label has to start a new line. After three bytes at 0100, the line at 0103 must therefore be
    // labelled D_0103.
    if (walk.previous == Kind::Data && address == walk.previousEnd && walk.previousDataCount < 8) {
        Require(label.substr(0, 2) == "D_", "a short FCB line not followed by a referenced byte");
    }
    std::size_t at = kFirst.size();
    std::int32_t next = address;
    int count = 0;
    for (;;) {
        // The length is tested before the digits are read, so a body that stops after a separator
        // or in the middle of a byte fails here.
        Require(at + 2 <= body.size() && IsHex(body.substr(at, 2), 2), "FCB byte");
        ListByte(walk, memory, next);
        Require(HexValue(body.substr(at, 2)) == memory.bytes[static_cast<std::size_t>(next)],
                "FCB byte equals memory");
        if (m != nullptr) {
            const RefState state = m->states[static_cast<std::uint16_t>(next)];
            // A label can be shown only at the start of a line, so a referenced byte further along
            // would lose its label.
            Require(state == RefState::Loaded || (count == 0 && state == RefState::DataRef),
                    "FCB byte state");
        }
        ++count;
        ++next;
        at += 2;
        // The body may end only right after a byte; anything else there must be a full separator.
        if (at == body.size()) {
            break;
        }
        Require(body.substr(at, kNext.size()) == kNext, "FCB separator");
        at += kNext.size();
    }
    Require(count <= 8, "at most 8 bytes on an FCB line");
    walk.previousDataCount = count;
    walk.previousEnd = next;
}

void CheckInstructionLine(Walk& walk, const RefMachine& memory, std::uint16_t address,
                          std::string_view label, std::string_view body, const RefMachine* m) {
    Require((memory.states[address] != RefState::Unloaded),
            "an instruction at an unloaded address");
    const std::uint8_t opcode = memory.bytes[address];
    const AddrClass addrClass = ClassOf(opcode);
    Require(addrClass != AddrClass::Undefined, "an instruction line of an undefined opcode");
    // Keeps address + 1 and address + 2 within FFFF, so the operand bytes read below never wrap to
    // 0000.
    Require(address <= 0xFFFD, "an instruction at FFFE or FFFF");
    const int length = 1 + RefOperandBytes(opcode);
    for (int i = 0; i < length; ++i) {
        ListByte(walk, memory, address + i);
    }
    if (m != nullptr) {
        const RefState state = m->states[address];
        Require(state == RefState::Code || state == RefState::SubrEntry ||
                    state == RefState::JumpTarget || state == RefState::VectorEntry,
                "an instruction line at an address not traced");
        RequireEqual(label, ExpectedField(*m, address, true),
                     "instruction label against the states");
    } else {
        Require(LabelFits(label, address, false), "instruction label");
    }
    Require(body.substr(0, 5) == MnemonicOf(opcode), "mnemonic field of the opcode");
    const std::string_view operand = body.substr(5);
    // Both bytes are fetched whatever the instruction's length; the cases below use just those
    // that belong to the class.
    const auto byte1 = memory.bytes[static_cast<std::uint16_t>(address + 1)];
    const auto byte2 = memory.bytes[static_cast<std::uint16_t>(address + 2)];
    switch (addrClass) {
        case AddrClass::Inherent:
            Require(operand.empty(), "inherent operand");
            break;
        case AddrClass::Relative:
            // The offset is signed and counts from the end of the two-byte instruction, modulo
            // 10000 hex. At 0100, the byte FE gives 0100 + 2 - 2 = 0100, and 05 gives 0107.
            CheckOperandField(
                operand, static_cast<std::uint16_t>(address + 2 + static_cast<std::int8_t>(byte1)),
                m);
            break;
        case AddrClass::Indexed:
            Require(operand == "   $" + Hex(byte1, 2) + ",X", "indexed operand");
            break;
        case AddrClass::Direct:
            // One byte names an address in 0000 to 00FF, yet the field has four digits: 80 is
            // shown as $0080 when it has no label.
            CheckOperandField(operand, byte1, m);
            break;
        case AddrClass::Immediate8:
            Require(operand == "   #$" + Hex(byte1, 2), "immediate operand");
            break;
        case AddrClass::Immediate16:
            Require(operand == "   #$" + Hex(byte1, 2) + Hex(byte2, 2), "immediate operand");
            break;
        case AddrClass::Extended:
            // The high byte comes first: 12 34 names address 1234.
            CheckOperandField(operand, static_cast<std::uint16_t>(byte1 * 256 + byte2), m);
            break;
        case AddrClass::Undefined:
            break;
    }
    walk.previousEnd = address + length;
}

}  // namespace

void RequireEqual(std::string_view actual, std::string_view expected, const char* what) {
    if (actual != expected) {
        // The views need not end in a zero byte, so the lengths are passed along, as int because
        // "%.*s" requires it.
        std::fprintf(stderr, "listed \"%.*s\", expected \"%.*s\"\n",
                     static_cast<int>(actual.size()), actual.data(),
                     static_cast<int>(expected.size()), expected.data());
        Require(false, what);
    }
}

namespace {

// A line for standard error: control characters and bytes above 7E escaped.
std::string Visible(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string shown;
    for (char c : text) {
        // Without the unsigned type, a byte above 7F could be negative, and the shift below would
        // give a wrong index into kDigits.
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped as well, so that "\x" in the output always stands for an
        // escaped byte. CR LF appears as \x0D\x0A.
        if (byte >= 0x20 && byte < 0x7F && c != '\\') {
            shown.push_back(c);
        } else {
            shown += "\\x";
            shown.push_back(kDigits[byte >> 4]);
            shown.push_back(kDigits[byte & 0xF]);
        }
    }
    return shown;
}

// The piece of `text` from `at` to the end of its line, CR LF included.
std::string_view LineAt(std::string_view text, std::size_t at) {
    const std::size_t end = text.find("\r\n", at);
    // Keeping the CR LF makes a difference in the line ending itself visible. A last line without
    // one is taken up to the end of the text.
    return text.substr(at, end == std::string_view::npos ? std::string_view::npos : end + 2 - at);
}

}  // namespace

void RequireSameText(std::string_view actual, std::string_view expected, const char* what) {
    if (actual == expected) {
        return;
    }
    std::size_t at = 0;
    std::size_t lineStart = 0;
    std::size_t lineNumber = 1;
    // Also stops at the end of the shorter text, when one is the beginning of the other. Up to
    // `at` both texts are equal, so lineStart is a valid start of line in both.
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        if (actual[at] == '\n') {
            lineStart = at + 1;
            ++lineNumber;
        }
        ++at;
    }
    std::fprintf(stderr,
                 "%s: %zu bytes, expected %zu; they first differ in line %zu (byte %zu):\n"
                 "  got      \"%s\"\n  expected \"%s\"\n",
                 what, actual.size(), expected.size(), lineNumber, at,
                 Visible(LineAt(actual, lineStart)).c_str(),
                 Visible(LineAt(expected, lineStart)).c_str());
    Require(false, what);
}

void Require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "property violated: %s\n", what);
        __builtin_trap();
    }
}

void CheckListing(std::string_view listing, const RefMachine& memory, bool checkLabels) {
    // A null pointer turns off the checks against the final states, but `memory` still supplies
    // the bytes and tells which addresses are loaded.
    const RefMachine* m = checkLabels ? &memory : nullptr;
    Walk walk;
    for (std::string_view line : SplitLines(listing, "listing lines end with CR LF")) {
        Require(line.find_first_of("\r\n") == std::string_view::npos, "a bare CR or LF");
        if (line.empty()) {
            ++walk.emptyLines;
            continue;
        }
        // Columns 0-3 hold the address, 7-12 the label and 16 onward the body, with three blanks
        // between them, as in "0100   L_0100   " and then the body. The size test comes first and
        // rules out an empty body.
        Require(line.size() > 16 && IsHex(line.substr(0, 4), 4) && line.substr(4, 3) == "   " &&
                    line.substr(13, 3) == "   ",
                "address and label columns");
        const auto address = static_cast<std::uint16_t>(HexValue(line.substr(0, 4)));
        // previousEnd is 10000 hex once the byte at FFFF is listed, so no further line can pass.
        Require(address >= walk.previousEnd, "lines in address order");
        const std::string_view label = line.substr(7, 6);
        const std::string_view body = line.substr(16);
        const Kind kind = body.substr(0, 4) == "FCB " ? Kind::Data : Kind::Instruction;
        CheckSpacing(walk, kind, address);
        if (kind == Kind::Data) {
            CheckDataLine(walk, memory, address, label, body, m);
        } else {
            CheckInstructionLine(walk, memory, address, label, body, m);
        }
        walk.previous = kind;
        walk.emptyLines = 0;
    }
    // A data block that ends the listing still has its closing empty line; after an instruction,
    // or in an empty listing, there must be none.
    Require(walk.emptyLines == (walk.previous == Kind::Data ? 1 : 0),
            "empty lines at the end of the listing");
    // ListByte has already refused unloaded and repeated addresses, so what this pass can still
    // find is a loaded byte that was left out.
    for (std::size_t a = 0; a < memory.states.size(); ++a) {
        Require((walk.listed[a] != 0) == (memory.states[a] != RefState::Unloaded),
                "every loaded byte listed");
    }
}

ConsoleSummary CheckConsole(std::string_view console) {
    ConsoleSummary summary;
    bool sawWarning = false;
    for (std::string_view line : SplitLines(console, "console lines end with CR LF")) {
        // Tested before the line is looked at, so that any line after the note fails, a second
        // note included.
        Require(!summary.sawClosingNote, "the closing note is the last line");
        Require(line.find('\r') == std::string_view::npos, "a bare CR on the console");
        Require(IsKnownMessage(line), "a console line that is no message of the program");
        // Covers both " Error : " and " Error - " lines. Once a warning has been seen, neither may
        // follow.
        if (line.substr(0, 7) == " Error ") {
            Require(!sawWarning, "a command-file error after the trace warnings");
            summary.sawError = true;
        } else if (line.substr(0, 9) == " Warning ") {
            sawWarning = true;
        } else if (line == "NB. Source error(s) detected.") {
            summary.sawClosingNote = true;
        }
    }
    return summary;
}

}  // namespace dadaze::fuzz
