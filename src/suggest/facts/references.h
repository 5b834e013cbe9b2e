#pragma once
// The numbers in traced code that name addresses, and what the code does with X next.
// Where traced code names an address as a number: 16-bit immediates
// (LDX #, CPX #, LDS #), extended data operands, a high and a low byte
// loaded as immediates a few instructions apart, and the end of a call to
// a routine that reads a table placed after its call. A table that such a number
// points into is one that the code reads; what the code does next with X
// tells whether it calls or jumps through the table.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/memory_model.h"
#include "suggest/facts/code_facts.h"

namespace dadaze::suggest {

// For a call (JSR or BSR at `at`), `value` is where the table after it starts.
struct Reference {
    std::uint16_t at = 0;     // the instruction that holds the number
    std::uint16_t value = 0;  // the address it names
    std::uint8_t opcode = 0;  // of that instruction; for a pair, of the first half
    bool pair = false;        // two immediate bytes, at `at` and `second`
    std::uint16_t second = 0;
};

std::vector<Reference> GatherReferences(const Workspace& ws, const CodeFacts& facts);
// The first reference to an address from `low` to `high`, or null.
const Reference* FindReference(const std::vector<Reference>& refs, std::uint16_t low,
                               std::uint16_t high);
// "LDX #FF06 at FE24", "LDA A #FF and ADD B #06 at FE4F".
std::string DescribeReference(const Workspace& ws, const Reference& ref);
// The first JSR n,X or JMP n,X in the traced code that runs on from `at`
// (a few instructions, in address order), or null.
const Instruction* FindDispatchAfter(const CodeFacts& facts, std::uint16_t at);

}  // namespace dadaze::suggest
