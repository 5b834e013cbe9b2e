/*
 * Checks hex output and hex digit parsing. Numbers are written to a stream that captures into a
 * string, which is read after a flush, and the same table is applied to the function that returns
 * the text directly, so both ways of formatting must agree. The digit parser is tried on every
 * byte value, and a last test mixes hex with plain text on one stream.
 */
#include "support/hex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/text_stream.h"

namespace dadaze {
namespace {

// What WriteHex puts on a stream.
std::string WrittenHex(std::uint16_t value, int digits) {
    std::string sink;
    auto out = std::make_unique<TextOut>();
    OpenTextOutCapture(*out, sink);
    WriteHex(*out, value, digits);
    // The sink is returned only after the flush, so that text still held by the stream is counted.
    FlushTextOut(*out);
    return sink;
}

TEST(WriteHex, LowDigitsUpperCaseLeadingZerosKept) {
    const struct {
        std::uint16_t value;
        int digits;
        const char* text;
    } cases[] = {
        // Only the low digits, leading zeros kept, letters upper case; 0 digits: nothing.
        {0x1234, 2, "34"},   {0x00AB, 4, "00AB"}, {0x0000, 0, ""},     {0xFFFF, 0, ""},
        {0x0000, 4, "0000"}, {0x0000, 2, "00"},   {0xFFFF, 4, "FFFF"}, {0xBEEF, 3, "EEF"},
        {0xBEEF, 1, "F"},    {0xCDEF, 4, "CDEF"}, {0x0A0B, 4, "0A0B"}, {0x1234, 4, "1234"},
        {0x0007, 2, "07"},   {0x0080, 2, "80"},   {0x10FF, 2, "FF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WrittenHex(c.value, c.digits), c.text)
            << std::hex << c.value << " in " << c.digits;
        EXPECT_EQ(HexText(c.value, c.digits), c.text) << std::hex << c.value << " in " << c.digits;
    }
}

TEST(HexDigitValue, DigitsInEitherCaseAndNothingElse) {
    // Covers all 256 byte values; where char is signed, those from 128 up arrive as negative
    // characters and must still yield -1.
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        const std::size_t upper = kHexDigits.find(ch);
        const std::size_t lower = std::string_view("0123456789abcdef").find(ch);
        // The position in the digit string is the value: 'a' stands at index 10 of the lower-case
        // string, so 10 is expected. A decimal digit is settled by the first lookup, and 'G' is in
        // neither string, giving -1.
        const int expected = upper != std::string_view::npos   ? static_cast<int>(upper)
                             : lower != std::string_view::npos ? static_cast<int>(lower)
                                                               : -1;
        EXPECT_EQ(HexDigitValue(ch), expected) << c;
    }
}

TEST(WriteHex, AppendsToWhatTheStreamAlreadyHolds) {
    std::string sink;
    auto out = std::make_unique<TextOut>();
    OpenTextOutCapture(*out, sink);
    Put(*out, "D_");
    WriteHex(*out, 0x101C, 4);
    Put(*out, ",$");
    WriteHex(*out, 0x004A, 2);
    FlushTextOut(*out);
    // 004A in two digits gives "4A", and the four pieces join in call order with nothing added
    // between them.
    EXPECT_EQ(sink, "D_101C,$4A");
}

}  // namespace
}  // namespace dadaze
