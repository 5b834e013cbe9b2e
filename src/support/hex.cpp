#include "support/hex.h"

#include "support/text_stream.h"

namespace dadaze {

void WriteHex(TextOut& out, std::uint16_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char text[4];
    const int count = digits < 0 ? 0 : (digits > 4 ? 4 : digits);
    for (int i = count - 1; i >= 0; --i) {
        text[i] = kDigits[value & 0xF];
        value = static_cast<std::uint16_t>(value >> 4);
    }
    Put(out, std::string_view(text, static_cast<std::size_t>(count)));
}

}  // namespace dadaze
