#pragma once
// Reference models for dadaze-crasm, for its fuzz target. Written from the
// rules alone, sharing nothing with src/crasm but the opcode table's
// mnemonic and class columns:
//  - RefReadListing: which texts are listings that dadaze writes (with the
//    address column) and can be carried over, the first line refused and
//    why, and else the bytes that every listed line stands for;
//  - RefAssemble: the bytes that crasm makes of a source in the subset that
//    dadaze-crasm writes (instructions, DB, DW, ASC, equates and origins,
//    names as crasm's manual allows them, comments; lines no longer than
//    crasm reads and without the control characters that it warns of),
//    and its names' values, with crasm's choice of the direct or the extended
//    form as crasm makes it (an address below 0100 is direct when its value
//    is known at that point of the first pass, and JSR has crasm's direct
//    form 9D), and branches measured without the wrap at FFFF.
// A source that is right assembles, in the second model, to the bytes that
// the first model reads from the listing.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace dadaze::fuzz {

// The bytes of memory, -1 where nothing is.
using RefMemory = std::array<int, 65536>;

struct RefListingVerdict {
    std::optional<int> refusedLine;  // the line refused (0: the whole listing), when refused
    std::string reason;              // why, as dadaze-crasm says it
    RefMemory bytes;                 // when not refused: what the listed lines stand for
};

RefListingVerdict RefReadListing(std::string_view text);

struct RefAssembly {
    std::string error;  // empty when the source assembles
    RefMemory bytes;
    std::map<std::string, int> symbols;  // every name's value, by the name in upper case
};

RefAssembly RefAssemble(std::string_view source);

}  // namespace dadaze::fuzz
