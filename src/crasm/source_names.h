#pragma once
// The names in the source: which label each statement carries, how each
// operand and word names its address, and the equates for the names that
// no statement can carry. A name from the notes replaces the listing's
// label of its address everywhere; the listing's other labels stay.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "crasm/listing_reader.h"
#include "crasm/notes_reader.h"
#include "crasm/source_layout.h"
#include "crasm/source_plan.h"

namespace dadaze::crasm {

struct Equate {
    std::string name;
    std::uint16_t address = 0;
};

struct SourceNames {
    std::vector<std::string> labels;  // per statement: its label, or empty
    // Per statement: its label is an equate at its line, not a label, since
    // a direct operand names it before the line.
    std::vector<bool> byEquate;
    // Per statement: an instruction's operand (without its tail), or a DW's words.
    std::vector<std::vector<std::string>> operands;
    std::vector<Equate> outside;  // named addresses that no line of the listing holds
    std::vector<Equate> inside;   // labels of addresses inside the bytes of other statements
    std::vector<Equate> early;    // labels below 0100 that a direct operand names before their line
    std::map<std::string, std::string> comments;  // the comments of the notes' names, by name
};

SourceNames NameSource(const Listing& listing, const SourcePlan& plan,
                       const std::vector<Statement>& statements,
                       const std::vector<NoteLine>& notes);

}  // namespace dadaze::crasm
