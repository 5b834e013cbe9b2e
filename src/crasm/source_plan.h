#pragma once
// What crasm must be told beyond the text of the listing: where the
// location counter jumps, which addressing form each address operand keeps,
// and the labels that lie inside the bytes of other lines.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/opcode_table.h"
#include "crasm/listing_reader.h"

namespace dadaze::crasm {

// A label defined only at the end of the source: unknown when crasm first
// meets an operand that adds and subtracts it, which makes crasm keep the
// extended form of an address below 0100.
inline constexpr std::string_view kForwardLabel = "FWD";

struct LinePlan {
    AddrClass form = AddrClass::Undefined;  // Instruction lines: the class crasm must use
    int length = 0;                         // the bytes that the line stands for
    int target = -1;                        // Address operands: the address that the operand names
    std::string operandTail;  // put after the operand: "+FWD-FWD", "-$10000", "+$10000"
};

struct SourcePlan {
    std::vector<LinePlan> lines;  // one for each line of the listing, in its order
    // Labels that operands name but no label column holds: they lie inside
    // the bytes of another line, so only their names give their addresses.
    std::map<std::string, std::uint16_t> insideLabels;
    bool usesForwardLabel = false;
    std::optional<ListingProblem> problem;
};

// Plans the source for a listing that ReadListing took without a problem.
SourcePlan PlanSource(const Listing& listing);

}  // namespace dadaze::crasm
