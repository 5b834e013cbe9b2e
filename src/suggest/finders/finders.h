#pragma once
// The entry-point finders and the context they share.
// The entry-point finders. Each looks for one way in which ROMs hide code
// from a flow trace and returns its evidence; the weighing decides. They
// read the run's state through a FinderContext, which also judges the
// addresses they propose by trial traces.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/memory_model.h"
#include "suggest/facts/code_facts.h"
#include "suggest/facts/references.h"
#include "suggest/finders/evidence.h"
#include "suggest/trial/trial.h"

namespace dadaze::suggest {

enum class TargetKind : std::int8_t { Unknown = -1, NotCode = 0, Traced = 1, NewCode = 2 };

struct FinderContext {
    const Workspace& ws;
    const CodeFacts& facts;
    TrialBench& bench;
    std::vector<Reference> refs;
    std::vector<TargetKind> kinds;  // per address, what a word pointing there points at
    // Per address, how many bytes from it on (at most 255) are loaded and
    // covered by no sound traced instruction.
    std::vector<std::uint8_t> untracedRun;
    // Per address, the first address from it on where such bytes begin
    // (kMemorySize when none does): the scans skip code and unloaded memory.
    std::vector<std::uint32_t> nextUntraced;
    // Per address, how many bytes from it on (at most 255) are loaded and
    // lie in no traced instruction at all, doubtful ones included.
    std::vector<std::uint8_t> freeRun;
};

FinderContext MakeFinderContext(const Workspace& ws, const CodeFacts& facts, TrialBench& bench);
// Sound traced code, untraced bytes that look like code, or neither.
TargetKind KindOfTarget(FinderContext& context, std::uint16_t target);
// An untraced RTI: the handler of an interrupt that a program does not use,
// which reset puts in its RAM vector.
bool IsLoneRti(FinderContext& context, std::uint16_t address);
// Whether the bytes from `start` on are loaded and no sound traced
// instruction covers them.
inline bool Untraced(const FinderContext& context, std::uint16_t start, int length) {
    return context.untracedRun[start] >= length;
}
// Whether the bytes from `start` on are loaded and lie in no traced
// instruction, sound or doubtful: where the words of a table may be. Words
// read across the tails and starts of instructions are code, not a table.
inline bool FreeOfCode(const FinderContext& context, std::uint16_t start, int length) {
    return context.freeRun[start] >= length;
}
// The first address from `from` on, in steps of `stride`, that may start
// untraced bytes.
inline int NextUntraced(const FinderContext& context, int from, int stride) {
    if (from >= kMemorySize) {
        return from;
    }
    const int next = static_cast<int>(context.nextUntraced[static_cast<std::size_t>(from)]);
    return next + (stride - (next - from) % stride) % stride;
}

// Runs of words, of records holding a word, or of names (ended by bit 7
// or by 00) each followed by a word, whose targets are code; and tables
// that the code steps through record by record, with the code right after
// them.
EvidenceList FindAddressTables(FinderContext& context);
// Runs of JMP extended instructions, then runs of BRA instructions, whose
// targets are code.
EvidenceList FindInstructionTables(FinderContext& context);
// LDX # of a code address, then stored or called or jumped through.
EvidenceList FindAddressesLoadedIntoX(FinderContext& context);
// A code address loaded a byte at a time into A and B and stored in RAM.
EvidenceList FindAddressesStoredByHalves(FinderContext& context);
// Calls to routines that take their return address and return past inline
// data: the code after the data.
EvidenceList FindInlineDataAfterCalls(FinderContext& context);
// Untraced code right after an RTS, RTI, JMP or BRA.
EvidenceList FindCodeAfterFlowEnds(FinderContext& context);
// The evidence that untraced code starts at `next`, right after the end of
// a path or of data (`what`: "the RTS at F123"), where the trial from it
// opens like code; false where it does not.
bool CodeRightAfter(FinderContext& context, std::uint16_t next, const std::string& what,
                    Evidence& evidence);

// How the code goes through the RAM vector `slot` that an address was
// stored in: it loads X from the slot and calls or jumps through X, or it
// calls or jumps to the byte before the slot (a JMP in RAM whose address
// was stored), or a hardware vector points there; "" when it does not.
// `rule` becomes Subr for a call. The code that goes so through a vector
// says what it holds, worth kSlotUsedPoints.
std::string UseOfSlot(const FinderContext& context, std::uint16_t slot, EntryRule& rule);
inline constexpr int kSlotUsedPoints = 3;

// The rule by a trial's shape: a routine that returns is a subroutine.
EntryRule RuleByShape(const TrialResult& result);

}  // namespace dadaze::suggest
