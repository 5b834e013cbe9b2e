#pragma once
// The pieces of a listing line, assembled in place in the stream's buffer:
// the label column, an address field and the rest of an instruction line.
// Inline, so that the listing walk and the writers of Part 3.2's columns
// share them without a call for each line. Every piece stores whole words
// and may write a few bytes past its text (kOverreach), which the next
// piece covers; the caller reserves room for a whole line.

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "analysis/memory_model.h"
#include "lister/line_forms.h"
#include "lister/line_text.h"

namespace dadaze {

// The name of the vector slot that a VectorEntry address belongs to.
std::string_view VectorName(const Workspace& ws, std::uint16_t address);

// The label prefix of each address state, by its number; zero: no label.
inline constexpr std::array<TextWord, 8> kLabelPrefixes = {
    0, 0, WordOf("D_"), 0, WordOf("S_"), WordOf("L_"), 0, 0};

// The text of an address field without the blanks before it, filled up
// with blanks to eight characters, and the length of the text itself.
struct Field {
    TextWord text;
    unsigned length;
};

// The three forms are built side by side in registers and one is kept: the
// states of neighbouring lines follow no pattern, so a branch here would
// mostly guess wrong. Only a vector's name, rare, takes a branch.
inline Field AddressFieldOf(const Workspace& ws, std::uint16_t address, AddressState state,
                            bool labelMode) {
    if (state == AddressState::VectorEntry) [[unlikely]] {
        return {WordOf(VectorName(ws, address)) | Later(WordOf("  "), 6), 6};
    }
    const TextWord prefix = kLabelPrefixes[static_cast<std::size_t>(state)];
    const TextWord digits = Hex4Text(address);
    const TextWord label = prefix | Later(digits, 2) | Later(WordOf("  "), 6);
    const TextWord number = WordOf("$") | Later(digits, 1) | Later(WordOf("   "), 5);
    const bool labelled = prefix != 0;
    const TextWord text = Choose(labelled, label, Choose(labelMode, WordOf("        "), number));
    return {text, Choose(labelled || labelMode, 6u, 5u)};
}

inline constexpr std::array<char, 16> kBlankRun = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                   ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// The label column of a line for an address in `state`: three blanks with
// the address column, the label or six blanks, three blanks.
inline char* PutLabelColumn(char* at, const Workspace& ws, std::uint16_t address,
                            AddressState state, bool showAddresses) {
    // Blanks first, then the label over them: the blanks after it are there.
    std::memcpy(at, kBlankRun.data(), kBlankRun.size());
    char* const label = at + (showAddresses ? 3 : 0);
    StoreWord(label, AddressFieldOf(ws, address, state, true).text);
    return label + 6 + 3;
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
    const auto relative = static_cast<std::uint16_t>(a + 2 + SignExtend(first));
    const auto extended = static_cast<std::uint16_t>(first << 8 | second);
    const auto named =
        static_cast<std::uint16_t>((relative & form.relativeMask) | (extended & form.extendedMask) |
                                   (first & form.directMask));
    const Field field = AddressFieldOf(ws, named, StateAt(ws, named), false);
    const TextWord number = FirstChars(Hex4Text(extended), form.digits);
    const TextWord text = Choose(form.addressField, field.text, number);
    const unsigned valueLength = Choose(form.addressField, field.length, unsigned{form.digits});
    StoreWord(value, text);
    StoreWord(value + valueLength, form.suffix);
    return {value + valueLength + form.suffixLength, form.length};
}

}  // namespace dadaze
