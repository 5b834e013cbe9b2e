#pragma once
// Hexadecimal numbers as the listing and the console show them.

#include <cstdint>

namespace dadaze {

struct TextOut;

// The low `digits` hexadecimal digits of `value`, upper case, leading zeros kept.
void WriteHex(TextOut& out, std::uint16_t value, int digits);

}  // namespace dadaze
