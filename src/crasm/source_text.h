#pragma once
// The crasm source of a dadaze listing: the listing's lines in crasm's
// syntax, with the origins, equates and operand forms that its plan adds.

#include <optional>
#include <string>
#include <string_view>

#include "crasm/listing_reader.h"

namespace dadaze::crasm {

struct Rewrite {
    std::string source;                     // empty when there is a problem
    std::optional<ListingProblem> problem;  // the first line that cannot be carried over
};

// Reads the listing `text` and writes its source, or tells why it cannot.
Rewrite RewriteListing(std::string_view text);

}  // namespace dadaze::crasm
