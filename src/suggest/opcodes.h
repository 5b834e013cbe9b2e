#pragma once
// The opcodes that the finders name, each found in the opcode table by its
// mnemonic and class, so that a wrong name does not compile.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/opcode_table.h"

namespace dadaze::suggest {

// The opcode of the mnemonic field (without its trailing blanks) in the class.
consteval std::uint8_t OpcodeOf(std::string_view name, AddrClass addrClass) {
    for (std::size_t opcode = 0; opcode < OpcodeTable.size(); ++opcode) {
        const auto byte = static_cast<std::uint8_t>(opcode);
        std::string_view field = OpcodeTable[opcode].mnemonic;
        while (!field.empty() && field.back() == ' ') {
            field.remove_suffix(1);
        }
        if (field == name && ClassOf(byte) == addrClass) {
            return byte;
        }
    }
    throw "no such opcode";
}

inline constexpr std::uint8_t kRts = OpcodeOf("RTS", AddrClass::Inherent);
inline constexpr std::uint8_t kInx = OpcodeOf("INX", AddrClass::Inherent);
inline constexpr std::uint8_t kDex = OpcodeOf("DEX", AddrClass::Inherent);
inline constexpr std::uint8_t kTsx = OpcodeOf("TSX", AddrClass::Inherent);
inline constexpr std::uint8_t kTstA = OpcodeOf("TST A", AddrClass::Inherent);
inline constexpr std::uint8_t kTstB = OpcodeOf("TST B", AddrClass::Inherent);
inline constexpr std::uint8_t kPshA = OpcodeOf("PSH A", AddrClass::Inherent);
inline constexpr std::uint8_t kPshB = OpcodeOf("PSH B", AddrClass::Inherent);
inline constexpr std::uint8_t kLdxImmediate = OpcodeOf("LDX", AddrClass::Immediate16);
inline constexpr std::uint8_t kLdxDirect = OpcodeOf("LDX", AddrClass::Direct);
inline constexpr std::uint8_t kLdxIndexed = OpcodeOf("LDX", AddrClass::Indexed);
inline constexpr std::uint8_t kLdxExtended = OpcodeOf("LDX", AddrClass::Extended);
inline constexpr std::uint8_t kLdaAIndexed = OpcodeOf("LDA A", AddrClass::Indexed);
inline constexpr std::uint8_t kLdaBIndexed = OpcodeOf("LDA B", AddrClass::Indexed);

// Whether the instruction gives X a new value (LDX, TSX) rather than moving it on.
constexpr bool LoadsX(std::uint8_t opcode) {
    return opcode == kLdxImmediate || opcode == kLdxDirect || opcode == kLdxIndexed ||
           opcode == kLdxExtended || opcode == kTsx;
}

}  // namespace dadaze::suggest
