#pragma once
// Building blocks for listing lines assembled in place: each appends its text
// at `at` and gives the end. The caller has reserved room for a whole line
// (kLineRoom), so none of them checks for space.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "support/hex.h"

namespace dadaze {

// The longest listing line is an FCB line of eight bytes with the address
// column (69 characters), preceded by the previous line's CR LF, plus its own.
inline constexpr std::size_t kLineRoom = 96;
// Writers may store a few bytes beyond their text (which later text then
// covers), so a line's room is never filled to the last byte.
inline constexpr std::size_t kOverreach = 8;

namespace line_text_detail {
constexpr std::array<char, 512> MakeHexPairs() {
    std::array<char, 512> pairs{};
    for (std::size_t i = 0; i < 256; ++i) {
        pairs[2 * i] = kHexDigits[i >> 4];
        pairs[2 * i + 1] = kHexDigits[i & 0xF];
    }
    return pairs;
}
}  // namespace line_text_detail

// The two hexadecimal digits of every byte value, upper case.
inline constexpr std::array<char, 512> kHexPairs = line_text_detail::MakeHexPairs();

inline char* AppendText(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

inline char* AppendHex2(char* at, std::uint8_t value) {
    std::memcpy(at, &kHexPairs[2 * std::size_t{value}], 2);
    return at + 2;
}

// The four digits of a 16-bit value packed in memory order, so that a label
// can be assembled in a register and stored in one go.
inline std::uint32_t Hex4Word(std::uint16_t value) {
    std::uint16_t high;
    std::uint16_t low;
    std::memcpy(&high, &kHexPairs[2 * std::size_t{static_cast<std::uint8_t>(value >> 8)}], 2);
    std::memcpy(&low, &kHexPairs[2 * std::size_t{static_cast<std::uint8_t>(value & 0xFF)}], 2);
    if constexpr (std::endian::native == std::endian::little) {
        return std::uint32_t{high} | std::uint32_t{low} << 16;
    } else {
        return std::uint32_t{high} << 16 | std::uint32_t{low};
    }
}

// Up to eight characters held in a register in the order in which they lie
// in memory, so that a field is put together from pieces without a branch
// and stored in one go.
using TextWord = std::uint64_t;

// The text, at most eight characters, as a word; the rest is zero bytes.
constexpr TextWord WordOf(std::string_view text) {
    TextWord word = 0;
    for (std::size_t i = 0; i < text.size() && i < 8; ++i) {
        const auto c = static_cast<TextWord>(static_cast<unsigned char>(text[i]));
        word |= std::endian::native == std::endian::little ? c << (8 * i) : c << (56 - 8 * i);
    }
    return word;
}

// The word's text moved `count` characters on (0 to 7); zeros before it.
inline TextWord Later(TextWord word, std::size_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        return word << (8 * count);
    } else {
        return word >> (8 * count);
    }
}

// The four digits of a 16-bit value as the first characters of a word.
inline TextWord Hex4Text(std::uint16_t value) {
    const TextWord digits = Hex4Word(value);
    return std::endian::native == std::endian::little ? digits : digits << 32;
}

// Stores all eight characters of the word; the text is the first of them.
inline void StoreWord(char* at, TextWord word) {
    std::memcpy(at, &word, sizeof word);
}

}  // namespace dadaze
