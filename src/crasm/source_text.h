#pragma once
// The crasm source of a dadaze listing: the listing's lines in crasm's
// syntax, with the origins, equates and operand forms that its plan adds,
// the names, comments, text and words that the notes ask for, the vectors
// as words and each label's cross-references.

#include <optional>
#include <string>
#include <string_view>

#include "crasm/listing_reader.h"
#include "crasm/notes_reader.h"

namespace dadaze::crasm {

struct Rewrite {
    std::string source;  // empty when there is a problem
    std::optional<ListingProblem>
        problem;  // the first line of the listing that cannot be carried over
    std::optional<NotesProblem> notesProblem;  // else the first notes line refused
};

// Reads the listing `text` and the notes `notes` (empty for none) and
// writes the source, or tells why it cannot.
Rewrite RewriteListing(std::string_view text, std::string_view notes = {});

}  // namespace dadaze::crasm
