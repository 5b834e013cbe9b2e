#pragma once
// The listing that a machine's final states must give, written out by the
// model byte for byte: instruction lines, FCB blocks, labels and operands.

#include <optional>
#include <string>
#include <string_view>

#include "ref_trace.h"

namespace dadaze::fuzz {

// The whole listing of an analysed machine, with or without the address column.
std::string ExpectedListing(const RefMachine& machine, bool showAddresses);

// A listing with the address column turned into one without: from every
// line that is not empty, the four digits and the three blanks that follow
// them. Nothing when some line does not begin that way.
std::optional<std::string> StripAddressColumn(std::string_view listing);

}  // namespace dadaze::fuzz
