#pragma once
// What a name from the notes may be: a symbol that crasm takes as a label
// of its own, that none of crasm's words and none of the labels that
// dadaze and dadaze-crasm write can be mistaken for.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dadaze::crasm {

// crasm's manual promises names of up to 36 characters.
inline constexpr std::size_t kLongestName = 36;

// Why `name` cannot be the name of an address in the source; nothing when it can.
std::optional<std::string> NameFault(std::string_view name);

// The name as crasm compares names: the letter case does not count.
std::string NameKey(std::string_view name);

// `text` in double quotes, each byte outside printable ASCII as \xhh, for messages.
std::string Quoted(std::string_view text);

}  // namespace dadaze::crasm
