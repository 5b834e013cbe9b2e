#pragma once
// What the opcode table says about a mnemonic field of the listing: which
// addressing classes its opcodes have, and how crasm spells it.

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/opcode_table.h"

namespace dadaze::crasm {

// A set of addressing classes, one bit per class number.
using ClassSet = std::uint8_t;

constexpr ClassSet ClassBit(AddrClass addrClass) {
    return static_cast<ClassSet>(1U << static_cast<unsigned>(addrClass));
}

constexpr bool HasClass(ClassSet set, AddrClass addrClass) {
    return (set & ClassBit(addrClass)) != 0;
}

// The classes of the opcodes whose mnemonic field is `field` (five
// characters, trailing blanks included); empty for a field no opcode has.
ClassSet ClassesOf(std::string_view field);

// Whether crasm takes an address below 0100 in the direct form: wherever the
// MC6800 has one, and for JSR, whose direct form crasm knows from the 6801.
bool CrasmPrefersDirect(std::string_view field);

// The opcode of a mnemonic field in an addressing class; -1 when it has none.
int OpcodeOf(std::string_view field, AddrClass addrClass);

// crasm's name for a mnemonic field: the field without its blanks, so that
// "LDA A" becomes "LDAA".
std::string CrasmMnemonic(std::string_view field);

}  // namespace dadaze::crasm
