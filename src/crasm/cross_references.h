#pragma once
// Who names each label: the instructions that call it, jump or branch to
// it, or name it as data (an immediate or a word too), as the one-line
// comment that the label's line carries.

#include <map>
#include <string>
#include <vector>

#include "crasm/listing_reader.h"
#include "crasm/source_layout.h"
#include "crasm/source_names.h"
#include "crasm/source_plan.h"

namespace dadaze::crasm {

// At most this many addresses are listed; "and N more" counts the rest.
inline constexpr std::size_t kReferencesShown = 8;

// "called from FE16 FE3A; jumped to from FE20; data at FE2C", by label.
std::map<std::string, std::string> CrossReferences(const Listing& listing, const SourcePlan& plan,
                                                   const std::vector<Statement>& statements,
                                                   const SourceNames& naming);

}  // namespace dadaze::crasm
