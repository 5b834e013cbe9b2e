#pragma once
// Hexadecimal numbers as every program of the family writes and reads them:
// upper-case digits, leading zeros kept, no prefix.

#include <cstdint>
#include <string>
#include <string_view>

namespace dadaze {

struct TextOut;

inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// The low `digits` hexadecimal digits of `value` (0 to 4 of them), upper
// case, leading zeros kept: 1234 with 2 digits is "34", AB with 4 is "00AB".
std::string HexText(std::uint16_t value, int digits);
// The same text written to a stream.
void WriteHex(TextOut& out, std::uint16_t value, int digits);
// The value of a hexadecimal digit (0-9, A-F, a-f), or -1 for any other character.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace dadaze
