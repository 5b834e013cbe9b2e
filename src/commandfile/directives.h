#pragma once
// What each line of the command file does, chosen by its key letter:
// comments, LOAD, the four vectors, CODE and SUBR lists.

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/memory_model.h"

namespace dadaze {

// The errors of a line, each followed by its line number.
inline constexpr std::string_view kBadAddressError = " Error : Bad address specification at line ";
inline constexpr std::string_view kRedefinitionError = " Error : Illegal redefinition - line ";
inline constexpr std::string_view kUnknownDirectiveError =
    " Error : Unrecognised directive on line ";

// The letter that picks a line's directive from its first token: '*' for an
// empty token; a token of two or more characters that starts with S is keyed
// by its second character.
char KeyLetter(const std::string& first);
// Interprets one command-file line (at most 128 characters).
void ProcessLine(Workspace& ws, std::string_view line, std::uint64_t lineNumber);
// One to four hexadecimal digits make an address; anything else fails.
bool ParseHexAddress(std::string_view token, std::uint16_t& address);
// Applies an RST, NMI, SWI or IRQ directive to its slot.
void DefineVector(Workspace& ws, VectorSlot& slot, std::string_view operand,
                  std::uint64_t lineNumber);

}  // namespace dadaze
