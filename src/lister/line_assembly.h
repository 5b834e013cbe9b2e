#pragma once
// The pieces of a listing line, assembled in place in the stream's buffer:
// the label column, an address field and the rest of an instruction line.
// Inline, so that the listing walk uses them without a call for each line.
// Every piece stores whole words
// and may write a few bytes past its text (kOverreach), which the next
// piece covers; the caller reserves room for a whole line.

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "analysis/memory_model.h"
#include "lister/line_forms.h"
#include "lister/line_text.h"
#include "lister/listing_layout.h"

namespace dadaze {

// The name of the vector slot that a VectorEntry address belongs to.
std::string_view VectorName(const Workspace& ws, std::uint16_t address);

// What the state of an address gives the field that shows it: the label's
// prefix, and a mask that keeps the label (all ones) or the other form.
struct LabelPiece {
    TextWord prefix;     // "S_", "L_", "D_"; nothing without a label
    TextWord keepLabel;  // all ones for a state that has a label
};

inline constexpr std::array<LabelPiece, 8> kLabelPieces = {
    {{0, 0},
     {0, 0},
     {WordOf(kDataPrefix), ~TextWord{0}},
     {0, 0},
     {WordOf(kSubroutinePrefix), ~TextWord{0}},
     {WordOf(kJumpPrefix), ~TextWord{0}},
     {0, 0},
     {0, 0}}};

// The label of a state that has one: its prefix, the address's four digits
// and blanks to eight characters.
inline TextWord LabelWord(LabelPiece piece, TextWord digits) {
    return piece.prefix | Later(digits, kSubroutinePrefix.size()) |
           Later(WordOf("  "), kLabelWidth);
}

// The text of an address field without the blanks before it, filled up
// with blanks to eight characters, and the length of the text itself.
struct Field {
    TextWord text;
    unsigned length;
};

// A vector's name as a field: the one field that does not take the quick way.
Field VectorField(const Workspace& ws, std::uint16_t address);

// The label or the "$" form of an operand's address, with `digits` its four
// digits. Both are built side by side in registers and one is kept: the
// states of neighbouring lines follow no pattern, so a branch here would
// mostly guess wrong. Only a vector's name, rare, takes a branch.
inline Field OperandField(const Workspace& ws, std::uint16_t address, AddressState state,
                          TextWord digits) {
    if (state == AddressState::VectorEntry) [[unlikely]] {
        return VectorField(ws, address);
    }
    const LabelPiece piece = kLabelPieces[static_cast<std::size_t>(state)];
    const TextWord label = LabelWord(piece, digits);
    constexpr unsigned kNumberLength = kNumberSign.size() + kAddressDigits;
    const TextWord number = WordOf(kNumberSign) | Later(digits, kNumberSign.size()) |
                            Later(WordOf("   "), kNumberLength);
    // A label is one character longer than the number.
    return {(label & piece.keepLabel) | (number & ~piece.keepLabel),
            kNumberLength + static_cast<unsigned>(piece.keepLabel & 1)};
}

// The label column's label or six blanks, filled up with blanks to eight.
inline TextWord LabelText(const Workspace& ws, std::uint16_t address, AddressState state,
                          TextWord digits) {
    if (state == AddressState::VectorEntry) [[unlikely]] {
        return VectorField(ws, address).text;
    }
    const LabelPiece piece = kLabelPieces[static_cast<std::size_t>(state)];
    return (LabelWord(piece, digits) & piece.keepLabel) | (WordOf("        ") & ~piece.keepLabel);
}

inline constexpr std::array<char, 16> kBlankRun = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                   ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// The address column (with `showAddresses`) and the label column of a line
// for an address in `state`: "AAAA   LLLLLL   " or "LLLLLL   ".
inline char* PutLineStart(char* at, const Workspace& ws, std::uint16_t address, AddressState state,
                          bool showAddresses) {
    const TextWord digits = Hex4Text(address);
    // Blanks first, then the pieces over them: the blanks between are there.
    // Without the address column the label covers the digits.
    std::memcpy(at, kBlankRun.data(), kBlankRun.size());
    StoreWord(at, digits | Later(WordOf("    "), kAddressDigits));
    char* const label = at + (showAddresses ? kLabelColumnAt : 0);
    StoreWord(label, LabelText(ws, address, state, digits));
    return label + kMnemonicAfterLabel;
}

struct LineEnd {
    char* end;   // after the line's CR LF
    int length;  // bytes of the instruction
};

// The mnemonic field, the operand and the line end of the instruction at
// `a`, given its opcode and the two bytes after it (read whether the
// instruction has them or not: below FFFE they never wrap).
inline LineEnd PutInstruction(char* at, const Workspace& ws, std::uint16_t a, std::uint8_t opcode,
                              std::uint8_t first, std::uint8_t second) {
    const LineForm& form = kLineForms[opcode];
    std::memcpy(at, form.lead.data(), form.lead.size());
    char* const value = at + form.leadLength;
    // Both kinds of value are formed, and the form keeps one.
    const auto relative = static_cast<std::uint32_t>(a + 2 + SignExtend(first));
    const std::uint32_t extended = std::uint32_t{first} << 8 | second;
    const auto named =
        static_cast<std::uint16_t>((relative & form.relativeMask) | (extended & form.extendedMask) |
                                   (first & form.directMask));
    const Field field = OperandField(ws, named, StateAt(ws, named), Hex4Text(named));
    const TextWord number = Hex4Text(static_cast<std::uint16_t>(extended)) & form.digitsMask;
    const TextWord keepField = TextWord{0} - form.addressField;
    StoreWord(value, (field.text & keepField) | (number & ~keepField));
    const unsigned valueLength = (field.length & static_cast<unsigned>(keepField)) | form.digits;
    StoreWord(value + valueLength, form.suffix);
    return {value + valueLength + form.suffixLength, form.length};
}

}  // namespace dadaze
