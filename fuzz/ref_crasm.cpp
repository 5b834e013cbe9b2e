/*
 * Works out memory bytes from two kinds of text, a dadaze listing and a crasm source.
 * RefReadListing checks the layout of the lines, gathers their labels, then picks an addressing
 * class for the instruction lines and encodes them, using the next line's address where the text
 * leaves the length open. RefAssemble splits the source into statements and makes two passes over
 * them with one Assembler, the first for sizes and symbols, the second for bytes. Both fill memory
 * with -1 first, so -1 marks an address that got no byte, and both stop at the first error.
 */
#include "ref_crasm.h"

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "analysis/opcode_table.h"

namespace dadaze::fuzz {

namespace {

// ---- the listing ----

constexpr std::string_view kNotListing = "not a line of a dadaze listing";
constexpr std::string_view kNoColumn =
    "no address column, so the listing cannot show where its bytes go; list again to a name "
    "that does not end in .ASM";

// The beginnings of dadaze's console lines that may stand in a listing
// written to standard output.
constexpr std::string_view kMessages[] = {
    " Error : Bad address specification at line ",
    " Error : Illegal redefinition - line ",
    " Error : Unrecognised directive on line ",
    " Error - File missing or empty : ",
    " Error - Address overflow, loading file : ",
    " Error - Data overlap, loading file : ",
    " Error - Could not open file : ",
    " Warning : Bad opcode at/near address ",
    "NB. Source error(s) detected.",
    "File Read Error code ",
    "Abort, Retry or Ignore ? ",
};

// Lower-case digits are refused, as is an empty string.
bool IsHex(std::string_view s) {
    if (s.empty()) {
        return false;
    }
    for (const char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

// Expects digits that IsHex has passed; it tests nothing itself. "1F" gives 1 * 16 + 15 = 31.
int ValueOf(std::string_view s) {
    int value = 0;
    for (const char c : s) {
        value = value * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return value;
}

bool StartsWith(std::string_view s, std::string_view start) {
    return s.substr(0, start.size()) == start;
}

bool IsVectorLabel(std::string_view s) {
    return s == "RSTLOC" || s == "NMILOC" || s == "SWILOC" || s == "IRQLOC";
}

// S_hhhh, L_hhhh, D_hhhh.
bool IsNamedLabel(std::string_view s) {
    return s.size() == 6 && (s[0] == 'S' || s[0] == 'L' || s[0] == 'D') && s[1] == '_' &&
           IsHex(s.substr(2));
}

bool IsLabelColumn(std::string_view s) {
    return s == "      " || IsNamedLabel(s) || IsVectorLabel(s);
}

// Classes are kept as a set of bits, so one mnemonic can hold several and a test is one AND.
unsigned Bit(AddrClass addrClass) {
    return 1U << static_cast<unsigned>(addrClass);
}

// The classes of the opcodes whose five-character mnemonic field is `field`.
unsigned ClassesOf(std::string_view field) {
    // Built on the first call and kept. The keys hold the trailing blanks of the mnemonic field,
    // so callers pad first; std::less<> lets a string_view be looked up without making a string.
    // Unknown fields give 0, the empty set.
    static const std::map<std::string, unsigned, std::less<>> kClasses = [] {
        std::map<std::string, unsigned, std::less<>> classes;
        for (const OpcodeEntry& entry : OpcodeTable) {
            if (entry.addrClass != AddrClass::Undefined) {
                classes[std::string(entry.mnemonic)] |= Bit(entry.addrClass);
            }
        }
        return classes;
    }();
    const auto found = kClasses.find(field);
    return found == kClasses.end() ? 0 : found->second;
}

// The lowest opcode wins where the table has the same mnemonic and class twice; -1 when there is
// none.
int OpcodeOf(std::string_view field, AddrClass addrClass) {
    for (int opcode = 0; opcode < 256; ++opcode) {
        const OpcodeEntry& entry = OpcodeTable[static_cast<std::size_t>(opcode)];
        if (entry.addrClass == addrClass && entry.mnemonic == field) {
            return opcode;
        }
    }
    return -1;
}

std::string Padded(std::string_view s, std::size_t width) {
    std::string text(s);
    text.resize(width, ' ');
    return text;
}

// What the written operand shows by its shape. Address stands for the relative, direct and
// extended classes together, as the text is alike for them; FormOf tells them apart.
enum class Operand { None, Address, Indexed, Immediate8, Immediate16 };

// One line of the listing as read. Blank lines and console messages are kept with listed false, so
// that the position in the vector still gives the line number.
struct Line {
    int number = 0;
    bool listed = false;
    bool data = false;
    int address = 0;
    std::string label;
    std::string field;
    Operand operand = Operand::None;
    std::string token;
    int value = 0;  // the operand's number or address; -1 for a vector name
    std::vector<int> bytes;
};

// Tells a line that merely lacks the address column from other text, for a better reason. The
// places are those of ReadLine less the seven characters of address and blanks: the label at 0,
// the mnemonic at 9.
bool LooksPlain(std::string_view t) {
    return t.size() > 9 && IsLabelColumn(t.substr(0, 6)) && t.substr(6, 3) == "   " &&
           (Padded(t.substr(9, 5), 5) == "FCB  " || ClassesOf(Padded(t.substr(9, 5), 5)) != 0);
}

// Each item takes six characters, a four-character lead and two digits: "   $12,  $34" gives 12 at
// offset 0 and 34 at offset 6. The loop stops after eight items, so a ninth leaves `at` short of
// the end and the line is refused.
std::string ReadData(std::string_view rest, Line& line) {
    std::size_t at = 0;
    while (at < rest.size() && line.bytes.size() < 8) {
        const std::string_view lead = line.bytes.empty() ? "   $" : ",  $";
        if (rest.substr(at, 4) != lead || rest.size() < at + 6 || !IsHex(rest.substr(at + 4, 2))) {
            return std::string(kNotListing);
        }
        line.bytes.push_back(ValueOf(rest.substr(at + 4, 2)));
        at += 6;
    }
    if (at != rest.size() || line.bytes.empty()) {
        return std::string(kNotListing);
    }
    line.data = true;
    line.listed = true;
    return "";
}

bool Fits(Operand operand, unsigned classes) {
    switch (operand) {
        case Operand::None:
            return (classes & Bit(AddrClass::Inherent)) != 0;
        case Operand::Address:
            return (classes & (Bit(AddrClass::Relative) | Bit(AddrClass::Direct) |
                               Bit(AddrClass::Extended))) != 0;
        case Operand::Indexed:
            return (classes & Bit(AddrClass::Indexed)) != 0;
        case Operand::Immediate8:
            return (classes & Bit(AddrClass::Immediate8)) != 0;
        case Operand::Immediate16:
            return (classes & Bit(AddrClass::Immediate16)) != 0;
    }
    return false;
}

// Reads what follows the mnemonic field: nothing, or three blanks and one token without blanks.
// The shape of the token sets the operand kind, and Fits then refuses a mnemonic that cannot take
// it.
std::string ReadInstruction(std::string_view rest, Line& line) {
    if (!rest.empty()) {
        if (rest.substr(0, 3) != "   ") {
            return std::string(kNotListing);
        }
        const std::string_view token = rest.substr(3);
        if (token.empty() || token.find(' ') != std::string_view::npos) {
            return std::string(kNotListing);
        }
        line.token = token;
        if (token.size() == 4 && StartsWith(token, "#$") && IsHex(token.substr(2))) {
            line.operand = Operand::Immediate8;
            line.value = ValueOf(token.substr(2));
        } else if (token.size() == 6 && StartsWith(token, "#$") && IsHex(token.substr(2))) {
            line.operand = Operand::Immediate16;
            line.value = ValueOf(token.substr(2));
        } else if (token.size() == 5 && token[0] == '$' && IsHex(token.substr(1, 2)) &&
                   token.substr(3) == ",X") {
            line.operand = Operand::Indexed;
            line.value = ValueOf(token.substr(1, 2));
        } else if (token.size() == 5 && token[0] == '$' && IsHex(token.substr(1))) {
            line.operand = Operand::Address;
            line.value = ValueOf(token.substr(1));
        } else if (IsNamedLabel(token)) {
            line.operand = Operand::Address;
            line.value = ValueOf(token.substr(2));
        } else if (IsVectorLabel(token)) {
            // A vector name holds no digits, so its address has to wait until FormOf has the
            // labels of the whole listing.
            line.operand = Operand::Address;
            line.value = -1;
        } else {
            return std::string(kNotListing);
        }
    }
    if (!Fits(line.operand, ClassesOf(line.field))) {
        return std::string(kNotListing);
    }
    line.listed = true;
    return "";
}

// Why the line is not one that dadaze writes; empty when it is.
std::string ReadLine(std::string_view raw, Line& line) {
    if (raw.empty()) {
        return "";
    }
    // Messages are looked for ahead of the column checks, which they would fail; they are passed
    // over with listed still false.
    for (const std::string_view message : kMessages) {
        if (StartsWith(raw, message)) {
            return "";
        }
    }
    std::string_view t = raw;
    while (!t.empty() && t.back() == ' ') {
        t.remove_suffix(1);
    }
    // Layout by offset: address 0 to 3, label 7 to 12, mnemonic 16 to 20, operand from 21, with
    // three blanks between the first three. A line of blanks alone is empty by now and is refused,
    // unlike a line without characters.
    if (t.size() < 7 || !IsHex(t.substr(0, 4)) || t.substr(4, 3) != "   ") {
        return std::string(LooksPlain(t) ? kNoColumn : kNotListing);
    }
    line.address = ValueOf(t.substr(0, 4));
    // Seventeen characters reach the first letter of the mnemonic, which makes the substr calls
    // below valid.
    if (t.size() < 17) {
        return std::string(kNotListing);
    }
    const std::string_view column = t.substr(7, 6);
    if (!IsLabelColumn(column) || t.substr(13, 3) != "   ") {
        return std::string(kNotListing);
    }
    if (IsNamedLabel(column) && ValueOf(column.substr(2)) != line.address) {
        return "the label " + std::string(column) + " stands on the line of another address";
    }
    line.label = column == "      " ? "" : std::string(column);
    // Trailing blanks were trimmed above, so NOP arrives with three characters and has to be
    // padded to match the table.
    line.field = Padded(t.substr(16, 5), 5);
    const std::string_view rest = t.size() > 21 ? t.substr(21) : std::string_view();
    return line.field == "FCB  " ? ReadData(rest, line) : ReadInstruction(rest, line);
}

RefListingVerdict Refused(int line, std::string reason) {
    RefListingVerdict verdict;
    verdict.refusedLine = line;
    verdict.reason = std::move(reason);
    return verdict;
}

// The addressing class that the bytes of an instruction line have, and its
// target; a reason when the listing does not show them.
std::string FormOf(const Line& line, const Line* next, const std::map<std::string, int>& labels,
                   AddrClass& form, int& target) {
    const unsigned classes = ClassesOf(line.field);
    switch (line.operand) {
        case Operand::None:
            form = AddrClass::Inherent;
            return "";
        case Operand::Indexed:
            form = AddrClass::Indexed;
            return "";
        case Operand::Immediate8:
            form = AddrClass::Immediate8;
            return "";
        case Operand::Immediate16:
            form = AddrClass::Immediate16;
            return "";
        case Operand::Address:
            break;
    }
    // A label that heads a line is taken from the map; a named label without a line gives the
    // address in its own digits. A vector name without a line has no address to use, so the
    // instruction is refused.
    if (line.token[0] == '$') {
        target = line.value;
    } else if (const auto found = labels.find(line.token); found != labels.end()) {
        target = found->second;
    } else if (IsNamedLabel(line.token)) {
        target = line.value;
    } else {
        return line.token +
               " lies inside the bytes of another line, so the listing does not show its address";
    }
    if ((classes & Bit(AddrClass::Relative)) != 0) {
        form = AddrClass::Relative;
        const int distance = target - (line.address + 2);
        // Addresses wrap at 64K, so the distance is brought into -8000 to 7FFF hex before the
        // reach is tested. A branch at 0000 to FFFE has a distance of FFFE - 2 = FFFC, which
        // becomes -4 and is in reach.
        const int wrapped = ((distance + 0x8000) & 0xFFFF) - 0x8000;
        return wrapped < -128 || wrapped > 127 ? "the branch target is out of a branch's reach"
                                               : "";
    }
    // Direct and extended operands are written alike, so the next listed line decides: for target
    // $0012 at E000, a next line at E003 means extended, while one at E002, a gap or no next line
    // means direct. A mnemonic without a direct form is extended in either case.
    const bool threeBytes = next != nullptr && next->address == line.address + 3;
    form = (classes & Bit(AddrClass::Direct)) != 0 && target <= 0xFF && !threeBytes
               ? AddrClass::Direct
               : AddrClass::Extended;
    return "";
}

// Expects a form and target from FormOf. The number of bytes returned is the length of the
// instruction, which RefReadListing checks against the next line.
std::vector<int> BytesOf(const Line& line, AddrClass form, int target) {
    const int opcode = OpcodeOf(line.field, form);
    switch (form) {
        case AddrClass::Inherent:
            return {opcode};
        case AddrClass::Indexed:
        case AddrClass::Immediate8:
            return {opcode, line.value};
        case AddrClass::Immediate16:
            return {opcode, line.value >> 8, line.value & 0xFF};
        case AddrClass::Relative:
            // The low byte is the two's complement offset, and it comes out the same whether or
            // not the distance was wrapped: FFFC and -4 both give FC.
            return {opcode, (target - (line.address + 2)) & 0xFF};
        case AddrClass::Direct:
            return {opcode, target & 0xFF};
        case AddrClass::Extended:
            return {opcode, target >> 8, target & 0xFF};
        case AddrClass::Undefined:
            break;
    }
    return {};
}

// ---- the source ----

// crasm reads this many characters of a line and takes the rest for a line of its own.
constexpr std::size_t kCrasmLine = 249;
// The longest name that crasm's manual promises.
constexpr std::size_t kCrasmName = 36;

// crasm's directives, each a word of crasm's wherever it stands.
constexpr std::string_view kPseudo[] = {
    "ALIGN", "ASC",     "CLIST", "CODE",  "CPU",   "DB",  "DDB",    "DL",   "DS",
    "DUMMY", "DW",      "ELSE",  "ENDC",  "ENDM",  "EQU", "EXITM",  "FAIL", "IF",
    "ILIST", "INCLUDE", "LIST",  "MACRO", "MLIST", "NAM", "OUTPUT", "PAGE", "SKIP",
};

std::string Upper(std::string_view s) {
    std::string upper(s);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

struct Term {
    std::string name;  // upper case; empty for a number
    int value = 0;
    int sign = 1;
};

// Filled in steps: Split sets the number and the texts, pass 1 sets pc, form, size and the parsed
// operand, and pass 2 reads it without change.
struct Statement {
    int number = 0;
    std::string label;  // upper case
    std::string op;     // upper case
    std::string operand;
    AddrClass form = AddrClass::Undefined;
    std::vector<Term> terms;               // an address operand or a name after #
    std::vector<std::vector<Term>> items;  // DW: one expression a word
    std::vector<int> bytes;                // DB, ASC: the bytes
    int pc = 0;
    int size = 0;
};

std::string Trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    return std::string(s);
}

// The statement of a line without its comment: a ; outside a string ends it.
std::string_view WithoutComment(std::string_view line) {
    bool quoted = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        // A backslash in a string takes the next character with it, so in "a\";b" the middle quote
        // does not close the string and the semicolon stays.
        if (quoted && line[k] == '\\') {
            ++k;
        } else if (line[k] == '"') {
            quoted = !quoted;
        } else if (!quoted && line[k] == ';') {
            return line.substr(0, k);
        }
    }
    return line;
}

// Takes its argument in upper case. Blanks are dropped from the table's mnemonics, as Split ends
// an operation at a blank.
bool IsCrasmWord(const std::string& upper) {
    for (const std::string_view pseudo : kPseudo) {
        if (upper == pseudo) {
            return true;
        }
    }
    for (const OpcodeEntry& entry : OpcodeTable) {
        std::string spelled;
        for (const char c : entry.mnemonic) {
            if (c != ' ') {
                spelled += c;
            }
        }
        if (entry.addrClass != AddrClass::Undefined && spelled == upper) {
            return true;
        }
    }
    return false;
}

// A name as crasm's manual describes one, and none of its words.
bool IsName(std::string_view s) {
    if (s.empty() || s.size() > kCrasmName || (s[0] >= '0' && s[0] <= '9') || s[0] == '.') {
        return false;
    }
    for (const char c : s) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '.')) {
            return false;
        }
    }
    // The upper-case form is tested against the reserved words, so page is refused as well as
    // PAGE.
    return !IsCrasmWord(Upper(s));
}

// "$hhhh", "$10000" or a name, with + and - between them.
bool ParseExpression(std::string_view text, std::vector<Term>& terms) {
    int sign = 1;
    while (!text.empty()) {
        // The search starts at the second character, so a sign that opens a piece stays in it and
        // fails IsName: -A and A+-B are refused.
        std::size_t end = 1;
        while (end < text.size() && text[end] != '+' && text[end] != '-') {
            ++end;
        }
        const std::string_view piece = text.substr(0, end);
        Term term;
        term.sign = sign;
        if (piece[0] == '$') {
            // Six characters with the $ leave room for $10000, one past the top address, for sums
            // that wrap: L_FFFE-$10000 is -2.
            if (!IsHex(piece.substr(1)) || piece.size() > 6) {
                return false;
            }
            term.value = ValueOf(piece.substr(1));
        } else {
            if (!IsName(piece)) {
                return false;
            }
            term.name = Upper(piece);
        }
        terms.push_back(term);
        text.remove_prefix(end);
        if (!text.empty()) {
            sign = text[0] == '+' ? 1 : -1;
            text.remove_prefix(1);
            if (text.empty()) {
                return false;
            }
        }
    }
    return !terms.empty();
}

// The bytes of crasm's ASC string: printable ASCII, and the escapes \r \n
// \t \" \\ that dadaze-crasm writes.
bool ParseString(std::string_view text, std::vector<int>& bytes) {
    // At least one character has to stand between the quotes, so an empty string is refused.
    if (text.size() < 3 || text.front() != '"' || text.back() != '"') {
        return false;
    }
    text = text.substr(1, text.size() - 2);
    for (std::size_t k = 0; k < text.size(); ++k) {
        char c = text[k];
        if (c == '"' || c < 0x20 || c > 0x7E) {
            return false;
        }
        if (c == '\\') {
            // A backslash at the very end means that the closing quote was itself escaped.
            if (++k == text.size()) {
                return false;
            }
            switch (text[k]) {
                case 'r':
                    c = '\r';
                    break;
                case 'n':
                    c = '\n';
                    break;
                case 't':
                    c = '\t';
                    break;
                case '"':
                case '\\':
                    c = text[k];
                    break;
                default:
                    return false;
            }
        }
        bytes.push_back(static_cast<unsigned char>(c));
    }
    return true;
}

// The items of a DB or DW, separated by commas.
std::vector<std::string> Items(std::string_view rest) {
    std::vector<std::string> items;
    while (true) {
        const std::size_t comma = rest.find(',');
        // An empty text still gives one item, and a trailing comma gives an empty last one;
        // FirstOfData then refuses them.
        items.push_back(Trimmed(rest.substr(0, comma)));
        if (comma == std::string_view::npos) {
            return items;
        }
        rest = rest.substr(comma + 1);
    }
}

// The opcode for crasm's mnemonic (the field without its blanks) in a class.
int CrasmOpcode(std::string_view name, AddrClass addrClass) {
    // Pass 1 takes the direct form for a known target up to FF, so such a JSR takes two bytes here
    // and not the three of the extended form.
    if (name == "JSR" && addrClass == AddrClass::Direct) {
        return 0x9D;  // crasm knows the 6801's direct JSR
    }
    static const std::map<std::pair<std::string, AddrClass>, int> kOpcodes = [] {
        std::map<std::pair<std::string, AddrClass>, int> opcodes;
        for (int opcode = 0; opcode < 256; ++opcode) {
            const OpcodeEntry& entry = OpcodeTable[static_cast<std::size_t>(opcode)];
            std::string spelled;
            for (const char c : entry.mnemonic) {
                if (c != ' ') {
                    spelled += c;
                }
            }
            if (entry.addrClass != AddrClass::Undefined) {
                // emplace keeps the first entry, so the lowest opcode wins, as in OpcodeOf.
                opcodes.emplace(std::pair{spelled, entry.addrClass}, opcode);
            }
        }
        return opcodes;
    }();
    const auto found = kOpcodes.find(std::pair{std::string(name), addrClass});
    return found == kOpcodes.end() ? -1 : found->second;
}

// The state of one assembly. Symbols grow in pass 1 and are read in pass 2; cpu and output record
// that both settings have been seen, which First requires before code or data.
struct Assembler {
    std::map<std::string, int> symbols;
    std::vector<Statement> statements;
    std::string error;
    bool cpu = false;
    bool output = false;

    // Keeps the first error and drops later ones. It returns false so that a caller can report and
    // give up in one return.
    bool Fail(int number, const std::string& why) {
        if (error.empty()) {
            error = "line " + std::to_string(number) + ": " + why;
        }
        return false;
    }

    // An equate may repeat a name with the same value; a label may not repeat a name even then.
    bool Define(int number, const std::string& name, int value, bool equate) {
        const auto [at, added] = symbols.emplace(name, value);
        if (!added && (!equate || at->second != value)) {
            return Fail(number, name + " defined again");
        }
        return true;
    }

    // The value of the terms; false when a name is unknown.
    bool Evaluate(const std::vector<Term>& terms, int& value) const {
        // The sum is not limited here: it can be negative or above FFFF, so a caller that needs a
        // range has to test it. On false, value holds a partial sum.
        value = 0;
        for (const Term& term : terms) {
            int v = term.value;
            if (!term.name.empty()) {
                const auto found = symbols.find(term.name);
                if (found == symbols.end()) {
                    return false;
                }
                v = found->second;
            }
            value += term.sign * v;
        }
        return true;
    }

    // A line that does not start with a blank has a label up to the first blank: "LOOP LDAA #$12"
    // gives LOOP, LDAA and #$12. A * in the first column would be read as a label and refused, so
    // an origin has to be indented.
    bool Split(std::string_view line, int number, Statement& s) {
        s.number = number;
        line = WithoutComment(line);
        std::size_t at = 0;
        if (!line.empty() && line[0] != ' ') {
            while (at < line.size() && line[at] != ' ') {
                ++at;
            }
            if (!IsName(line.substr(0, at))) {
                return Fail(number,
                            "a label that crasm does not take: " + std::string(line.substr(0, at)));
            }
            s.label = Upper(line.substr(0, at));
        }
        while (at < line.size() && line[at] == ' ') {
            ++at;
        }
        const std::size_t opStart = at;
        while (at < line.size() && line[at] != ' ') {
            ++at;
        }
        s.op = Upper(line.substr(opStart, at - opStart));
        s.operand = Trimmed(line.substr(at));
        return !s.op.empty() || Fail(number, "no operation");
    }

    // Data sizes come from the text alone. DW names are kept as terms and not looked up yet, so
    // they may be defined further down.
    bool FirstOfData(Statement& s) {
        if (s.op == "ASC") {
            if (!ParseString(s.operand, s.bytes)) {
                return Fail(s.number, "a bad string " + s.operand);
            }
            s.size = static_cast<int>(s.bytes.size());
            return true;
        }
        for (const std::string& item : Items(s.operand)) {
            if (s.op == "DB") {
                if (item.size() != 3 || item[0] != '$' || !IsHex(item.substr(1))) {
                    return Fail(s.number, "a bad DB item " + item);
                }
                s.bytes.push_back(ValueOf(item.substr(1)));
            } else {
                std::vector<Term> terms;
                // One term a word: sums are refused, and a number needs four digits. An empty item
                // fails in ParseExpression.
                if (item.find_first_of("+-") != std::string::npos ||
                    (item[0] == '$' && item.size() != 5) || !ParseExpression(item, terms)) {
                    return Fail(s.number, "a bad DW item " + item);
                }
                s.items.push_back(terms);
            }
        }
        s.size =
            s.op == "DB" ? static_cast<int>(s.bytes.size()) : 2 * static_cast<int>(s.items.size());
        return true;
    }

    // Pass 1 for one statement: its size and form, the labels it defines.
    bool First(Statement& s, int& pc) {
        // An equate is handled before the label step, since its name takes the operand's value and
        // not pc. It is also accepted ahead of CPU and OUTPUT.
        if (s.op == "=") {
            const int value = s.operand == "0"
                                  ? 0
                                  : (StartsWith(s.operand, "$") && IsHex(s.operand.substr(1))
                                         ? ValueOf(s.operand.substr(1))
                                         : -1);
            if (s.label.empty() || value < 0) {
                return Fail(s.number, "a bad equate");
            }
            return Define(s.number, s.label, value, true);
        }
        // Defined before an origin moves pc, so a label on such a line gets the old address.
        if (!s.label.empty() && !Define(s.number, s.label, pc, false)) {
            return false;
        }
        s.pc = pc;
        if (s.op == "CPU") {
            cpu = s.operand == "6800";
            return cpu || Fail(s.number, "another CPU");
        }
        if (s.op == "OUTPUT") {
            output = s.operand == "SCODE";
            return output || Fail(s.number, "another output");
        }
        if (s.op == "*") {
            if (!StartsWith(s.operand, "= $") || !IsHex(s.operand.substr(3)) ||
                s.operand.size() != 7) {
                return Fail(s.number, "a bad origin");
            }
            pc = ValueOf(s.operand.substr(3));
            return true;
        }
        if (!cpu || !output) {
            return Fail(s.number, "code before CPU 6800 and OUTPUT SCODE");
        }
        if (s.op == "DB" || s.op == "DW" || s.op == "ASC") {
            if (!FirstOfData(s)) {
                return false;
            }
        } else {
            if (!FormOfStatement(s)) {
                return false;
            }
            s.size = 1 + OperandLengthOf(s.form);
        }
        // pc may reach 10000 hex after a byte at FFFF; Emit refuses a byte that would be placed
        // there.
        pc += s.size;
        return true;
    }

    bool FormOfStatement(Statement& s) {
        const std::string& o = s.operand;
        const auto has = [&](AddrClass c) { return CrasmOpcode(s.op, c) >= 0; };
        if (o.empty()) {
            s.form = AddrClass::Inherent;
        } else if (StartsWith(o, "#$") && IsHex(o.substr(2)) && (o.size() == 4 || o.size() == 6)) {
            // The mnemonic decides the width, not the number of digits; InstructionBytes checks
            // that the value fits.
            s.form = has(AddrClass::Immediate8) ? AddrClass::Immediate8 : AddrClass::Immediate16;
        } else if (StartsWith(o, "#")) {
            // A name is written after # only for a 16-bit immediate.
            if (!has(AddrClass::Immediate16) || !IsName(o.substr(1))) {
                return Fail(s.number, "a bad immediate " + o);
            }
            s.terms.push_back(Term{Upper(o.substr(1)), 0, 1});
            s.form = AddrClass::Immediate16;
        } else if (o.size() == 5 && o[0] == '$' && IsHex(o.substr(1, 2)) && o.substr(3) == ",X") {
            s.form = AddrClass::Indexed;
        } else {
            if (!ParseExpression(o, s.terms)) {
                return Fail(s.number, "a bad operand " + o);
            }
            int value = 0;
            // Direct needs a value that is known at this point. A name defined further down makes
            // the operand extended, even if it turns out to be 0010, because the addresses after
            // this statement already count on three bytes.
            const bool known = Evaluate(s.terms, value);
            if (has(AddrClass::Relative)) {
                s.form = AddrClass::Relative;
            } else if (known && value >= 0 && value <= 0xFF && has(AddrClass::Direct)) {
                s.form = AddrClass::Direct;
            } else {
                s.form = AddrClass::Extended;
            }
        }
        // Catches a form that was picked from the operand's shape alone, such as an address after
        // an inherent operation.
        return has(s.form) || Fail(s.number, s.op + " has no such form");
    }

    // Memory holds -1 until a byte is written, so a value of 0 or more means that the address is
    // already taken. The limit is tested first, as it guards the index.
    bool Emit(int number, int& pc, int byte, RefMemory& memory) {
        if (pc > 0xFFFF) {
            return Fail(number, "past FFFF");
        }
        if (memory[static_cast<std::size_t>(pc)] >= 0) {
            return Fail(number, "a byte written twice");
        }
        memory[static_cast<std::size_t>(pc)] = byte;
        ++pc;
        return true;
    }

    // The bytes of a DB, DW or ASC.
    bool DataBytes(const Statement& s, std::vector<int>& bytes) {
        // DB and ASC fill bytes and DW fills items, so one of the two is empty here. Words go out
        // high byte first.
        bytes = s.bytes;
        for (const std::vector<Term>& item : s.items) {
            int value = 0;
            if (!Evaluate(item, value)) {
                return Fail(s.number, "an undefined name in " + s.operand);
            }
            if (value < 0 || value > 0xFFFF) {
                return Fail(s.number, "a word out of range");
            }
            bytes.push_back(value >> 8);
            bytes.push_back(value & 0xFF);
        }
        return true;
    }

    // The bytes of an instruction.
    bool InstructionBytes(const Statement& s, std::vector<int>& bytes) {
        bytes = {CrasmOpcode(s.op, s.form)};
        int value = 0;
        switch (s.form) {
            case AddrClass::Inherent:
                break;
            case AddrClass::Immediate8:
            case AddrClass::Immediate16:
                if (!s.terms.empty()) {
                    if (!Evaluate(s.terms, value)) {
                        return Fail(s.number, "an undefined name in " + s.operand);
                    }
                } else {
                    value = ValueOf(s.operand.substr(2));
                    // An 8-bit immediate may be written with four digits if the value fits, as
                    // #$0012; a 16-bit one needs all four, so #$12 is refused.
                    if (s.form == AddrClass::Immediate8 ? value > 0xFF : s.operand.size() != 6) {
                        return Fail(s.number, "an immediate value of the wrong size");
                    }
                }
                if (s.form == AddrClass::Immediate16) {
                    bytes.push_back(value >> 8);
                }
                bytes.push_back(value & 0xFF);
                break;
            case AddrClass::Indexed:
                bytes.push_back(ValueOf(s.operand.substr(1, 2)));
                break;
            case AddrClass::Relative:
            case AddrClass::Direct:
            case AddrClass::Extended:
                if (!Evaluate(s.terms, value)) {
                    return Fail(s.number, "an undefined name in " + s.operand);
                }
                if (s.form == AddrClass::Relative) {
                    // Counted from the address after the two-byte branch: from E010 to E000 is
                    // E000 - E012 = -18, stored as EE. Nothing wraps here, unlike in FormOf, so a
                    // branch across FFFF needs $10000 in its operand.
                    const int offset = value - (s.pc + 2);
                    if (offset < -128 || offset > 127) {
                        return Fail(s.number, "a branch out of reach");
                    }
                    bytes.push_back(offset & 0xFF);
                } else if (s.form == AddrClass::Direct) {
                    if (value < 0 || value > 0xFF) {
                        return Fail(s.number, "a direct address out of range");
                    }
                    bytes.push_back(value);
                } else {
                    if (value < 0 || value > 0xFFFF) {
                        return Fail(s.number, "an address out of range");
                    }
                    bytes.push_back(value >> 8);
                    bytes.push_back(value & 0xFF);
                }
                break;
            case AddrClass::Undefined:
                return Fail(s.number, "no form");
        }
        return true;
    }

    // Pass 2 for one statement: its bytes.
    bool Second(const Statement& s, RefMemory& memory) {
        std::vector<int> bytes;
        const bool data = s.op == "DB" || s.op == "DW" || s.op == "ASC";
        if (!(data ? DataBytes(s, bytes) : InstructionBytes(s, bytes))) {
            return false;
        }
        // Starts from the address that pass 1 gave, so the bytes land where the labels say.
        int pc = s.pc;
        for (const int byte : bytes) {
            if (!Emit(s.number, pc, byte, memory)) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace

// Works in three rounds: lines, labels, bytes. The labels of the whole listing are needed before
// the first instruction is encoded, since an operand can name a line further down.
RefListingVerdict RefReadListing(std::string_view text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end;
        std::string_view raw = text.substr(start, end - start);
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
        }
        start = end + 1;
        Line line;
        line.number = static_cast<int>(lines.size()) + 1;
        if (std::string reason = ReadLine(raw, line); !reason.empty()) {
            return Refused(line.number, std::move(reason));
        }
        lines.push_back(std::move(line));
    }
    std::map<std::string, int> labels;
    for (const Line& line : lines) {
        if (line.listed && !line.label.empty() &&
            !labels.emplace(line.label, line.address).second) {
            return Refused(line.number, "the label " + line.label + " stands on two lines");
        }
    }
    RefListingVerdict verdict;
    verdict.bytes.fill(-1);
    bool any = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (!line.listed) {
            continue;
        }
        any = true;
        // Messages and blank lines are passed over to find the next address. The pointer stays
        // valid because lines no longer grows.
        const Line* next = nullptr;
        for (std::size_t j = i + 1; j < lines.size() && next == nullptr; ++j) {
            next = lines[j].listed ? &lines[j] : nullptr;
        }
        std::vector<int> bytes = line.bytes;
        if (!line.data) {
            AddrClass form = AddrClass::Undefined;
            int target = 0;
            if (std::string reason = FormOf(line, next, labels, form, target); !reason.empty()) {
                return Refused(line.number, std::move(reason));
            }
            bytes = BytesOf(line, form, target);
        }
        const int size = static_cast<int>(bytes.size());
        if (line.address + size > 0x10000) {
            return Refused(line.number, "the line's bytes run past FFFF");
        }
        // Addresses have to rise without overlap, and the fault is put on the later line. Gaps are
        // accepted and stay -1.
        if (next != nullptr && next->address < line.address + size) {
            return Refused(next->number, "the address lies below the end of the line before");
        }
        for (int k = 0; k < size; ++k) {
            verdict.bytes[static_cast<std::size_t>(line.address + k)] =
                bytes[static_cast<std::size_t>(k)];
        }
    }
    if (!any) {
        return Refused(0, "holds no instruction or FCB line");
    }
    return verdict;
}

// Splits the whole source, then runs First over the statements, then Second. When error is set,
// bytes and symbols may be partly filled or empty, so the error has to be looked at first.
RefAssembly RefAssemble(std::string_view source) {
    Assembler assembler;
    RefAssembly result;
    result.bytes.fill(-1);
    int number = 0;
    std::size_t start = 0;
    while (start < source.size()) {
        std::size_t end = source.find('\n', start);
        if (end == std::string_view::npos) {
            result.error = "the last line has no line end";
            return result;
        }
        const std::string_view line = source.substr(start, end - start);
        start = end + 1;
        ++number;
        if (line.size() > kCrasmLine) {
            result.error = "line " + std::to_string(number) + ": longer than crasm reads";
            return result;
        }
        for (const char c : line) {
            // A CR counts as a control character, so CR LF line ends are refused. Bytes above 7F
            // are negative where char is signed; c >= 0 keeps them from counting as control
            // characters.
            if ((c >= 0 && c < 0x20 && c != '\t') || c == 0x7F) {
                result.error = "line " + std::to_string(number) +
                               ": a control character, which crasm takes out with a warning";
                return result;
            }
        }
        // Blank and comment lines are dropped here, though they have been counted; Split would
        // report them as having no operation.
        if (WithoutComment(line).find_first_not_of(' ') == std::string_view::npos) {
            continue;
        }
        Statement s;
        if (!assembler.Split(line, number, s)) {
            break;
        }
        assembler.statements.push_back(std::move(s));
    }
    int pc = 0;
    for (Statement& s : assembler.statements) {
        // An error from Split skips both passes and reaches the result below.
        if (assembler.error.empty() && !assembler.First(s, pc)) {
            break;
        }
    }
    for (const Statement& s : assembler.statements) {
        if (!assembler.error.empty()) {
            break;
        }
        // These four yield no bytes, and InstructionBytes would find no opcode for them.
        if (s.op != "=" && s.op != "CPU" && s.op != "OUTPUT" && s.op != "*") {
            // The return value is not needed: a failure sets error, which ends the loop on the
            // next round.
            assembler.Second(s, result.bytes);
        }
    }
    result.error = assembler.error;
    result.symbols = assembler.symbols;
    return result;
}

}  // namespace dadaze::fuzz
