/*
 * Turns 16-bit values into fixed-width hexadecimal; the string and stream forms share one digit
 * routine.
 */
#include "support/hex.h"

#include "support/text_stream.h"

namespace dadaze {

namespace {

// Fills `text` with the digits and gives how many there are.
std::size_t PutDigits(char (&text)[4], std::uint16_t value, int digits) {
    const int count = digits < 0 ? 0 : (digits > 4 ? 4 : digits);
    // Filled from the right, lowest digit first: 0xAB with 3 digits puts B, A, then 0, giving
    // "0AB".
    for (int i = count - 1; i >= 0; --i) {
        text[i] = kHexDigits[value & 0xF];
        value = static_cast<std::uint16_t>(value >> 4);
    }
    return static_cast<std::size_t>(count);
}

}  // namespace

std::string HexText(std::uint16_t value, int digits) {
    char text[4];
    // No terminating NUL is written, so the count must set the length.
    return std::string(text, PutDigits(text, value, digits));
}

void WriteHex(TextOut& out, std::uint16_t value, int digits) {
    char text[4];
    Put(out, std::string_view(text, PutDigits(text, value, digits)));
}

}  // namespace dadaze
