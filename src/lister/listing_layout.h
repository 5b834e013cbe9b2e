#pragma once
// The listing's layout: its columns, its blanks, how each kind of operand
// and the FCB lines are spelled, and the labels' prefixes. The lister writes
// the listing from these constants and dadaze-crasm's reader reads it with
// them, so the two cannot drift apart. The vectors' labels are in
// analysis/vector_slots.h.
//
// A line with the address column:
//   AAAA   LLLLLL   MMMMM   operand
// with AAAA the address, LLLLLL the label or blanks and MMMMM the mnemonic
// field; without the address column the line begins at the label.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace dadaze {

// The address column's digits.
inline constexpr std::size_t kAddressDigits = 4;
// The blanks between the columns, before an operand, and after an operand
// that is an address.
inline constexpr std::string_view kColumnGap = "   ";
inline constexpr std::size_t kLabelWidth = 6;
inline constexpr std::string_view kBlankLabel = "      ";
// The mnemonic field, trailing blanks included ("LDA A", "RTS  ").
inline constexpr std::size_t kMnemonicWidth = 5;
// Where the label column begins in a line with the address column.
inline constexpr std::size_t kLabelColumnAt = kAddressDigits + kColumnGap.size();
// Where the mnemonic field begins behind the label column's start.
inline constexpr std::size_t kMnemonicAfterLabel = kLabelWidth + kColumnGap.size();

// The prefixes of the labels whose names carry their four address digits.
inline constexpr std::string_view kSubroutinePrefix = "S_";
inline constexpr std::string_view kJumpPrefix = "L_";
inline constexpr std::string_view kDataPrefix = "D_";

// An address or a byte's value written as a number; an immediate value; the
// tail of an indexed operand ("$hh,X").
inline constexpr std::string_view kNumberSign = "$";
inline constexpr std::string_view kImmediateSign = "#$";
inline constexpr std::string_view kIndexedTail = ",X";

// The data lines: the mnemonic field, and up to eight bytes as "$hh" with
// this between them.
inline constexpr std::string_view kDataMnemonic = "FCB  ";
inline constexpr std::string_view kDataByteSeparator = ",  ";
inline constexpr std::size_t kDataBytesPerLine = 8;

inline constexpr std::string_view kLineEnd = "\r\n";

static_assert(kBlankLabel.size() == kLabelWidth && kDataMnemonic.size() == kMnemonicWidth);
// A label is as wide as an address written as a number and one blank.
static_assert(kSubroutinePrefix.size() + kAddressDigits == kLabelWidth &&
              kJumpPrefix.size() == kSubroutinePrefix.size() &&
              kDataPrefix.size() == kSubroutinePrefix.size() &&
              kNumberSign.size() + kAddressDigits + 1 == kLabelWidth);

// Pieces of text joined at compile time, so that a writer copies one
// constant instead of several.
template <const std::string_view&... Parts>
struct JoinedText {
    static constexpr std::size_t kSize = (Parts.size() + ...);
    static constexpr std::array<char, kSize> kChars = [] {
        std::array<char, kSize> chars{};
        std::size_t at = 0;
        ((std::copy(Parts.begin(), Parts.end(), chars.begin() + static_cast<std::ptrdiff_t>(at)),
          at += Parts.size()),
         ...);
        return chars;
    }();
    static constexpr std::string_view kText{kChars.data(), kSize};
};

// What stands before a data line's first byte's digits, and before each
// further byte's.
inline constexpr std::string_view kDataLead =
    JoinedText<kDataMnemonic, kColumnGap, kNumberSign>::kText;
inline constexpr std::string_view kFirstDataByte = JoinedText<kColumnGap, kNumberSign>::kText;
inline constexpr std::string_view kNextDataByte =
    JoinedText<kDataByteSeparator, kNumberSign>::kText;

static_assert(kDataLead == "FCB     $" && kNextDataByte == ",  $");

}  // namespace dadaze
