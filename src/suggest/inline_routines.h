#pragma once
// Routines that take inline data: they take their return address off the
// stack (TSX then LDX 0,X, or PUL A and PUL B) in their opening, read the
// bytes there up to a terminator and return past them. Known for the finder
// of the code after the data, and for the trial traces, which must not walk
// from a call to such a routine into its data.

#include <cstdint>
#include <string>

#include "analysis/memory_model.h"

namespace dadaze::suggest {

enum class Ending : std::uint8_t { Unknown, Byte, HighBit };

struct Terminator {
    Ending ending = Ending::Unknown;
    std::uint8_t byte = 0;
};

// How the traced routine at `routine` takes its return address, or "" when
// it does not: looked for in its opening, before its first branch, call or jump.
std::string ReturnAddressShape(const Workspace& ws, std::uint16_t routine);
// The test that ends the routine's loop over the data.
Terminator TerminatorOf(const Workspace& ws, std::uint16_t routine);
// Whether the byte ends the data; MayEnd: whether it is a usual terminator
// (00, 04, or a byte with bit 7 set).
bool Ends(const Terminator& t, std::uint8_t byte);
bool MayEnd(std::uint8_t byte);
// "a 04", "a byte with bit 7 set".
std::string EndingText(const Terminator& t);
// The last byte of the data that starts at `from`, within `reach` loaded
// bytes; with `known` null, the first usual terminator.
bool DataEnd(const Workspace& ws, std::uint16_t from, int reach, const Terminator* known,
             std::uint16_t& end);

}  // namespace dadaze::suggest
