#pragma once
// What an instruction line needs of each opcode, in one constant entry:
// the mnemonic field with the operand's first characters, how the value
// after them is written, and what ends the line. The line is then written
// as the entry says, without a branch on the addressing class, which the
// mix of instructions in real code would make guess wrong.

#include <array>
#include <cstdint>
#include <string_view>

#include "analysis/opcode_table.h"
#include "lister/line_text.h"
#include "lister/listing_layout.h"

namespace dadaze {

struct LineForm {
    std::array<char, 16> lead;  // mnemonic field, the operand's first characters, blanks
    TextWord suffix;            // what follows the operand's value, to the line end
    TextWord digitsMask;        // keeps the digits of a plain number's operand bytes
    // All ones for the reading of the operand bytes that an address field
    // shows, zero for the others. A plain number reads a relative address,
    // in vain.
    std::uint16_t relativeMask;
    std::uint16_t extendedMask;
    std::uint16_t directMask;
    std::uint8_t leadLength;
    std::uint8_t digits;  // hex digits of the operand bytes, for a plain number
    std::uint8_t suffixLength;
    std::uint8_t length;        // bytes of the instruction; 1 for an undefined opcode
    std::uint8_t addressField;  // 1: the value is an address field, 0: a plain number
};

// The operand's first characters, digits and line end, by class.
struct OperandForm {
    std::string_view lead;
    std::uint8_t digits;
    std::string_view suffix;
};

constexpr OperandForm OperandFormOf(AddrClass addrClass) {
    switch (addrClass) {
        case AddrClass::Undefined:
        case AddrClass::Inherent:
            return {"", 0, kLineEnd};
        case AddrClass::Indexed:
            return {JoinedText<kColumnGap, kNumberSign>::kText, 2,
                    JoinedText<kIndexedTail, kLineEnd>::kText};
        case AddrClass::Immediate8:
            return {JoinedText<kColumnGap, kImmediateSign>::kText, 2, kLineEnd};
        case AddrClass::Immediate16:
            return {JoinedText<kColumnGap, kImmediateSign>::kText, 4, kLineEnd};
        case AddrClass::Relative:
        case AddrClass::Direct:
        case AddrClass::Extended:
            break;
    }
    // An address field, with the gap before it and after it.
    return {kColumnGap, 0, JoinedText<kColumnGap, kLineEnd>::kText};
}

constexpr LineForm MakeLineForm(std::uint8_t opcode) {
    const OpcodeEntry& entry = OpcodeTable[opcode];
    const AddrClass addrClass = entry.addrClass;
    const OperandForm operand = OperandFormOf(addrClass);
    LineForm form{};
    form.lead.fill(' ');
    for (std::size_t i = 0; i < entry.mnemonic.size(); ++i) {
        form.lead[i] = entry.mnemonic[i];
    }
    for (std::size_t i = 0; i < operand.lead.size(); ++i) {
        form.lead[entry.mnemonic.size() + i] = operand.lead[i];
    }
    form.leadLength = static_cast<std::uint8_t>(entry.mnemonic.size() + operand.lead.size());
    form.digits = operand.digits;
    form.digitsMask =
        operand.digits == 0 ? 0 : WordOf(std::string_view("\xFF\xFF\xFF\xFF", operand.digits));
    form.suffix = WordOf(operand.suffix);
    form.suffixLength = static_cast<std::uint8_t>(operand.suffix.size());
    const bool extended = addrClass == AddrClass::Extended;
    const bool direct = addrClass == AddrClass::Direct;
    form.addressField = extended || direct || addrClass == AddrClass::Relative ? 1 : 0;
    form.relativeMask = static_cast<std::uint16_t>(extended || direct ? 0 : 0xFFFF);
    form.extendedMask = static_cast<std::uint16_t>(extended ? 0xFFFF : 0);
    form.directMask = static_cast<std::uint16_t>(direct ? 0xFFFF : 0);
    form.length = static_cast<std::uint8_t>(LengthOf(opcode));
    return form;
}

constexpr std::array<LineForm, 256> MakeLineForms() {
    std::array<LineForm, 256> forms{};
    for (std::size_t opcode = 0; opcode < forms.size(); ++opcode) {
        forms[opcode] = MakeLineForm(static_cast<std::uint8_t>(opcode));
    }
    return forms;
}

inline constexpr std::array<LineForm, 256> kLineForms = MakeLineForms();

static_assert(kLineForms[0x86].leadLength == 10 && kLineForms[0x86].digits == 2);
static_assert(kLineForms[0xBD].addressField == 1 && kLineForms[0xBD].extendedMask == 0xFFFF);
static_assert(kLineForms[0xCE].digitsMask == WordOf("\xFF\xFF\xFF\xFF") &&
              kLineForms[0xBD].digitsMask == 0);
static_assert(kLineForms[0xA6].suffixLength == 4 && kLineForms[0x01].leadLength == 5);
static_assert(kLineForms[0x00].length == 1 && kLineForms[0xCE].length == 3);

}  // namespace dadaze
