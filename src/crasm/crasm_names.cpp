/*
 * Decides whether a name can serve as a label in crasm source and, if not, gives the reason as
 * message text. NameFault first has SpellingFault check the characters as written, then folds the
 * case with NameKey and compares the result with the reserved words and generated labels. The
 * first fault found is the only one told. Nothing is kept between calls.
 */
#include "crasm/crasm_names.h"

#include <algorithm>
#include <array>

#include "analysis/opcode_table.h"
#include "analysis/vector_slots.h"
#include "crasm/listing_reader.h"
#include "crasm/operand_forms.h"
#include "crasm/source_plan.h"
#include "support/hex.h"

namespace dadaze::crasm {

namespace {

// crasm's pseudo-mnemonics. Each is a word of crasm's in any column, so a
// label of that name is read as the directive (NAM even takes the rest of
// the line for a title, and the line's code is lost).
constexpr std::array<std::string_view, 27> kPseudoMnemonics = {
    "ALIGN", "ASC",     "CLIST", "CODE",  "CPU",   "DB",  "DDB",    "DL",   "DS",
    "DUMMY", "DW",      "ELSE",  "ENDC",  "ENDM",  "EQU", "EXITM",  "FAIL", "IF",
    "ILIST", "INCLUDE", "LIST",  "MACRO", "MLIST", "NAM", "OUTPUT", "PAGE", "SKIP",
};

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool BelongsToName(char c) {
    return IsLetter(c) || IsDigit(c) || c == '_' || c == '.';
}

// An MC6800 mnemonic as crasm spells it: the opcode table's field without its blank.
bool IsMnemonic(std::string_view key) {
    // Undefined opcodes are passed over, so whatever their mnemonic field holds reserves no name.
    // The comparison is exact, which is why callers pass the folded key.
    return std::any_of(OpcodeTable.begin(), OpcodeTable.end(), [key](const OpcodeEntry& entry) {
        return entry.addrClass != AddrClass::Undefined && CrasmMnemonic(entry.mnemonic) == key;
    });
}

bool IsPseudoMnemonic(std::string_view key) {
    return std::find(kPseudoMnemonics.begin(), kPseudoMnemonics.end(), key) !=
           kPseudoMnemonics.end();
}

bool IsVectorLabel(std::string_view key) {
    return std::any_of(kVectorFacts.begin(), kVectorFacts.end(),
                       [key](const VectorFacts& facts) { return facts.label == key; });
}

std::string ShownByte(char c) {
    // Where char is signed, a byte above 7F would be negative; the cast keeps it positive for the
    // range test and for HexText.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
        return std::string("\"") + c + "\"";
    }
    return "the byte " + HexText(byte, 2);
}

// The faults of the characters themselves.
std::optional<std::string> SpellingFault(std::string_view name) {
    // Only the first unsuitable character is named. Later checks can rely on every character being
    // a letter, digit, underscore or period.
    const auto bad = std::find_if_not(name.begin(), name.end(), BelongsToName);
    if (bad != name.end()) {
        return Quoted(name) + " holds " + ShownByte(*bad) +
               ", but a crasm name is made of letters, digits, _ and . only";
    }
    // Expects a name of at least one character, since front() is read here and below. Digits and
    // periods are refused only in first place: "A1.B" passes both tests.
    if (IsDigit(name.front())) {
        return Quoted(name) + " begins with a digit, and crasm reads it as a number";
    }
    if (name.front() == '.') {
        return Quoted(name) + " begins with a period, which makes it a local label in crasm";
    }
    // Exactly 36 characters still pass; 37 do not.
    if (name.size() > kLongestName) {
        return Quoted(name) + " has " + std::to_string(name.size()) +
               " characters, more than the " + std::to_string(kLongestName) + " of a crasm name";
    }
    return std::nullopt;
}

}  // namespace

std::string NameKey(std::string_view name) {
    std::string key(name);
    // Only a to z change, so "Loop_1" becomes "LOOP_1". The folding does not depend on the locale.
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return key;
}

std::string Quoted(std::string_view text) {
    std::string shown = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The upper bound leaves out 7F, a control character, so it is escaped like the bytes
        // below 20.
        if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            shown += "\\x" + HexText(byte, 2);
        }
    }
    return shown + "\"";
}

std::optional<std::string> NameFault(std::string_view name) {
    if (auto fault = SpellingFault(name)) {
        return fault;
    }
    // The key serves the comparisons only, and messages show the name as given: "Page" is looked
    // up as PAGE, found among the pseudo-mnemonics and refused as "Page".
    const std::string key = NameKey(name);
    if (IsMnemonic(key)) {
        return Quoted(name) + " is an MC6800 mnemonic in crasm";
    }
    if (IsPseudoMnemonic(key)) {
        return Quoted(name) + " is a pseudo-mnemonic of crasm";
    }
    if (IsAddressLabel(key)) {
        return Quoted(name) + " has the form of the labels that dadaze gives addresses";
    }
    if (IsVectorLabel(key)) {
        return Quoted(name) + " is the label that dadaze gives a vector's entry";
    }
    if (key == kForwardLabel) {
        return Quoted(name) + " is the label that dadaze-crasm keeps for itself";
    }
    return std::nullopt;
}

}  // namespace dadaze::crasm
