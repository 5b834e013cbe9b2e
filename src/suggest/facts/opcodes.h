/*
 * Gives names to opcode bytes by looking each up in the opcode table at compile time, with the
 * accumulator as part of the mnemonic. One mnemonic has a separate opcode for each addressing
 * class, so a constant matches a single form of its instruction. Code that looks for an operation
 * in several forms groups the constants with IsOneOf, as the inline data search does for its reads
 * and writes through X.
 */
#pragma once
// The opcodes that the finders name, each taken from the opcode table by its
// mnemonic and class, so that a wrong name does not compile.

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "analysis/opcode_table.h"

namespace dadaze::suggest {

inline constexpr std::uint8_t kRts = OpcodeNamed("RTS", AddrClass::Inherent);
inline constexpr std::uint8_t kRti = OpcodeNamed("RTI", AddrClass::Inherent);
inline constexpr std::uint8_t kInx = OpcodeNamed("INX", AddrClass::Inherent);
inline constexpr std::uint8_t kDex = OpcodeNamed("DEX", AddrClass::Inherent);
inline constexpr std::uint8_t kBra = OpcodeNamed("BRA", AddrClass::Relative);
inline constexpr std::uint8_t kJmpExtended = OpcodeNamed("JMP", AddrClass::Extended);

// The operand byte of these is the value itself, which is how the inline data search takes a
// terminator from a CMP: CMP A #04 gives 04.
inline constexpr std::uint8_t kLdaAImmediate = OpcodeNamed("LDA A", AddrClass::Immediate8);
inline constexpr std::uint8_t kLdaBImmediate = OpcodeNamed("LDA B", AddrClass::Immediate8);
inline constexpr std::uint8_t kAddAImmediate = OpcodeNamed("ADD A", AddrClass::Immediate8);
inline constexpr std::uint8_t kAddBImmediate = OpcodeNamed("ADD B", AddrClass::Immediate8);
inline constexpr std::uint8_t kAdcAImmediate = OpcodeNamed("ADC A", AddrClass::Immediate8);
inline constexpr std::uint8_t kAdcBImmediate = OpcodeNamed("ADC B", AddrClass::Immediate8);
inline constexpr std::uint8_t kCmpAImmediate = OpcodeNamed("CMP A", AddrClass::Immediate8);
inline constexpr std::uint8_t kCmpBImmediate = OpcodeNamed("CMP B", AddrClass::Immediate8);
inline constexpr std::uint8_t kBitAImmediate = OpcodeNamed("BIT A", AddrClass::Immediate8);
inline constexpr std::uint8_t kBitBImmediate = OpcodeNamed("BIT B", AddrClass::Immediate8);
// X is 16 bits wide, so these two take a word as operand and are looked up under Immediate16; the
// instruction is three bytes long.
inline constexpr std::uint8_t kCpxImmediate = OpcodeNamed("CPX", AddrClass::Immediate16);
inline constexpr std::uint8_t kLdxImmediate = OpcodeNamed("LDX", AddrClass::Immediate16);
inline constexpr std::uint8_t kLdxIndexed = OpcodeNamed("LDX", AddrClass::Indexed);

// A store to a fixed address may be encoded either way, so a search for such stores has to test
// both the direct and the extended opcode.
inline constexpr std::uint8_t kStaADirect = OpcodeNamed("STA A", AddrClass::Direct);
inline constexpr std::uint8_t kStaAExtended = OpcodeNamed("STA A", AddrClass::Extended);
inline constexpr std::uint8_t kStaBDirect = OpcodeNamed("STA B", AddrClass::Direct);
inline constexpr std::uint8_t kStaBExtended = OpcodeNamed("STA B", AddrClass::Extended);
inline constexpr std::uint8_t kStxDirect = OpcodeNamed("STX", AddrClass::Direct);
inline constexpr std::uint8_t kStxExtended = OpcodeNamed("STX", AddrClass::Extended);

// These set the flags from a register and leave its value alone, so a loop may hold one between
// reading a byte and branching on it.
inline constexpr std::uint8_t kTstA = OpcodeNamed("TST A", AddrClass::Inherent);
inline constexpr std::uint8_t kTstB = OpcodeNamed("TST B", AddrClass::Inherent);
inline constexpr std::uint8_t kPshA = OpcodeNamed("PSH A", AddrClass::Inherent);
inline constexpr std::uint8_t kPshB = OpcodeNamed("PSH B", AddrClass::Inherent);

inline constexpr std::uint8_t kLdaAIndexed = OpcodeNamed("LDA A", AddrClass::Indexed);
inline constexpr std::uint8_t kLdaBIndexed = OpcodeNamed("LDA B", AddrClass::Indexed);
inline constexpr std::uint8_t kCmpAIndexed = OpcodeNamed("CMP A", AddrClass::Indexed);
inline constexpr std::uint8_t kCmpBIndexed = OpcodeNamed("CMP B", AddrClass::Indexed);
inline constexpr std::uint8_t kTstIndexed = OpcodeNamed("TST", AddrClass::Indexed);
// After TSX, a write through X can alter the return address on the stack; INC does so in place,
// without loading it first.
inline constexpr std::uint8_t kStaAIndexed = OpcodeNamed("STA A", AddrClass::Indexed);
inline constexpr std::uint8_t kStaBIndexed = OpcodeNamed("STA B", AddrClass::Indexed);
inline constexpr std::uint8_t kStxIndexed = OpcodeNamed("STX", AddrClass::Indexed);
inline constexpr std::uint8_t kIncIndexed = OpcodeNamed("INC", AddrClass::Indexed);

// Whether the opcode is one of `opcodes`.
constexpr bool IsOneOf(std::uint8_t opcode, std::initializer_list<std::uint8_t> opcodes) {
    // An empty list gives false, and repeated opcodes do no harm.
    return std::find(opcodes.begin(), opcodes.end(), opcode) != opcodes.end();
}

}  // namespace dadaze::suggest
