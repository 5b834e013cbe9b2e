#pragma once
// The opcodes that the finders name, each taken from the opcode table by its
// mnemonic and class, so that a wrong name does not compile.

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "analysis/opcode_table.h"

namespace dadaze::suggest {

inline constexpr std::uint8_t kRts = OpcodeOf("RTS", AddrClass::Inherent);
inline constexpr std::uint8_t kRti = OpcodeOf("RTI", AddrClass::Inherent);
inline constexpr std::uint8_t kInx = OpcodeOf("INX", AddrClass::Inherent);
inline constexpr std::uint8_t kDex = OpcodeOf("DEX", AddrClass::Inherent);
inline constexpr std::uint8_t kBra = OpcodeOf("BRA", AddrClass::Relative);
inline constexpr std::uint8_t kJmpExtended = OpcodeOf("JMP", AddrClass::Extended);

inline constexpr std::uint8_t kLdaAImmediate = OpcodeOf("LDA A", AddrClass::Immediate8);
inline constexpr std::uint8_t kLdaBImmediate = OpcodeOf("LDA B", AddrClass::Immediate8);
inline constexpr std::uint8_t kAddAImmediate = OpcodeOf("ADD A", AddrClass::Immediate8);
inline constexpr std::uint8_t kAddBImmediate = OpcodeOf("ADD B", AddrClass::Immediate8);
inline constexpr std::uint8_t kAdcAImmediate = OpcodeOf("ADC A", AddrClass::Immediate8);
inline constexpr std::uint8_t kAdcBImmediate = OpcodeOf("ADC B", AddrClass::Immediate8);
inline constexpr std::uint8_t kCmpAImmediate = OpcodeOf("CMP A", AddrClass::Immediate8);
inline constexpr std::uint8_t kCmpBImmediate = OpcodeOf("CMP B", AddrClass::Immediate8);
inline constexpr std::uint8_t kBitAImmediate = OpcodeOf("BIT A", AddrClass::Immediate8);
inline constexpr std::uint8_t kBitBImmediate = OpcodeOf("BIT B", AddrClass::Immediate8);
inline constexpr std::uint8_t kCpxImmediate = OpcodeOf("CPX", AddrClass::Immediate16);
inline constexpr std::uint8_t kLdxImmediate = OpcodeOf("LDX", AddrClass::Immediate16);

inline constexpr std::uint8_t kStaADirect = OpcodeOf("STA A", AddrClass::Direct);
inline constexpr std::uint8_t kStaAExtended = OpcodeOf("STA A", AddrClass::Extended);
inline constexpr std::uint8_t kStaBDirect = OpcodeOf("STA B", AddrClass::Direct);
inline constexpr std::uint8_t kStaBExtended = OpcodeOf("STA B", AddrClass::Extended);
inline constexpr std::uint8_t kStxDirect = OpcodeOf("STX", AddrClass::Direct);
inline constexpr std::uint8_t kStxExtended = OpcodeOf("STX", AddrClass::Extended);

inline constexpr std::uint8_t kLdaAIndexed = OpcodeOf("LDA A", AddrClass::Indexed);
inline constexpr std::uint8_t kLdaBIndexed = OpcodeOf("LDA B", AddrClass::Indexed);
inline constexpr std::uint8_t kCmpAIndexed = OpcodeOf("CMP A", AddrClass::Indexed);
inline constexpr std::uint8_t kCmpBIndexed = OpcodeOf("CMP B", AddrClass::Indexed);
inline constexpr std::uint8_t kTstIndexed = OpcodeOf("TST", AddrClass::Indexed);
inline constexpr std::uint8_t kStaAIndexed = OpcodeOf("STA A", AddrClass::Indexed);
inline constexpr std::uint8_t kStaBIndexed = OpcodeOf("STA B", AddrClass::Indexed);
inline constexpr std::uint8_t kStxIndexed = OpcodeOf("STX", AddrClass::Indexed);
inline constexpr std::uint8_t kIncIndexed = OpcodeOf("INC", AddrClass::Indexed);

// Whether the opcode is one of `opcodes`.
constexpr bool IsOneOf(std::uint8_t opcode, std::initializer_list<std::uint8_t> opcodes) {
    return std::find(opcodes.begin(), opcodes.end(), opcode) != opcodes.end();
}

}  // namespace dadaze::suggest
