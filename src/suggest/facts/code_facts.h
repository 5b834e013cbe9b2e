#pragma once
// The code facts: what the trace says about every address, for finders and trials.
// What the trace so far says about every address, gathered once per round
// for the finders and the trial traces: where traced instructions lie, which
// of them are doubtful (they run, with no call in between, into a bad
// opcode: inline data after a call, or data that a trace walked into), and
// which addresses traced code names as data.

#include <cstdint>
#include <vector>

#include "analysis/memory_model.h"
#include "suggest/facts/decode.h"

namespace dadaze::suggest {

struct CodeFacts {
    // For each address, 0, or how far back (1 or 2) the traced instruction
    // starts whose operand bytes hold it.
    std::vector<std::uint8_t> inside;
    std::vector<bool> doubtful;
    // Doubtful instructions that are the trace's walk into data itself: on
    // a path into a bad opcode, or run on to from the data after a call to
    // a routine that takes inline data. The other doubtful instructions are
    // only reached from such a walk, and are most often the real code that
    // it happened to branch into.
    std::vector<bool> walked;
    // Addresses that traced instructions name as direct or extended data.
    std::vector<bool> dataUsed;
    // Traced instructions that are not doubtful, in address order.
    std::vector<Instruction> code;
    // Per 1 KB of memory that no image loads: whether such instructions call
    // or jump into it (another ROM of the board, not loaded).
    std::vector<bool> callsOutInto;
};

// The 1 KB of memory that holds the address, as callsOutInto counts them.
inline std::size_t BlockOf(std::uint16_t address) {
    return address >> 10;
}

CodeFacts GatherCodeFacts(const Workspace& ws);

// The entry points that dadaze traces from: the defined vectors, then the
// CODE and SUBR entries.
std::vector<std::uint16_t> EntryPoints(const Workspace& ws);

// Whether the address starts a traced instruction that is not doubtful.
bool IsSoundCode(const Workspace& ws, const CodeFacts& facts, std::uint16_t address);

// Whether an instruction with this opcode is a skip: a one-byte path may
// fall into it while another enters its operand (CPX, LDX, LDA, BIT
// immediate), so an instruction inside its operand is no clash.
bool IsSkipOpcode(std::uint8_t opcode);

}  // namespace dadaze::suggest
