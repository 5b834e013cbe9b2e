#pragma once
// Routines that take inline data after their calls, and how that data ends.
// Routines that take inline data: they take their return address off the
// stack (TSX then LDX 0,X, or PUL A and PUL B) in their opening, read the
// bytes there and return past them: a string up to a terminator, records
// up to an end key, or a fixed number of parameter bytes (a word that
// points at a message, say). Known for the finder of the code after the
// data, and for the trial traces, which must not walk from a call to such
// a routine into its data.

#include <cstdint>
#include <string>

#include "analysis/memory_model.h"

namespace dadaze::suggest {

enum class Ending : std::uint8_t { Unknown, Byte, HighBit, Fixed };

// How the data after a call to the routine ends.
struct InlineLayout {
    Ending ending = Ending::Unknown;
    std::uint8_t byte = 0;    // Byte: the terminator
    std::uint8_t stride = 1;  // Byte, HighBit: the test is on the first byte of each record
    std::uint8_t length = 0;  // Fixed: the bytes after the call
};

// How the traced routine at `routine` takes its return address, or "" when
// it does not: looked for in its opening, before its first branch, call or jump.
std::string ReturnAddressShape(const Workspace& ws, std::uint16_t routine);
// How the routine reads the data at its return address.
InlineLayout LayoutOf(const Workspace& ws, std::uint16_t routine);
// Whether the byte ends the data; MayEnd: whether it is a usual terminator
// (00, 04, or a byte with bit 7 set).
bool Ends(const InlineLayout& layout, std::uint8_t byte);
bool MayEnd(std::uint8_t byte);
// "reads up to a 04", "reads 3-byte records up to a 00", "takes 2 bytes".
std::string LayoutText(const InlineLayout& layout);
// The last byte of the data that starts at `from`, within `reach` loaded
// bytes; with `known` null, the first usual terminator.
bool DataEnd(const Workspace& ws, std::uint16_t from, int reach, const InlineLayout* known,
             std::uint16_t& end);
// Whether the routine walks X, a byte at a time, over the bytes that X
// points at when it is called, up to a terminator that it tests for (a
// routine that prints the string at X); `layout` tells the terminator.
bool WalksStringAtX(const Workspace& ws, std::uint16_t routine, InlineLayout& layout);

}  // namespace dadaze::suggest
