#pragma once
// Trial traces of candidate entries, and their judgement.
// Trial traces: a candidate entry is traced, exactly as dadaze would trace
// it, on a copy of the run's state, and the instructions it adds are judged.
// Plausible code has no bad opcode and no incomplete instruction on its
// paths, keeps its branches on loaded instruction starts, does not overlap
// traced instructions or start on bytes that traced code reads as data, and
// does not read as text or fill. The counts say how well it joins the code
// traced already.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "analysis/memory_model.h"
#include "suggest/facts/code_facts.h"
#include "suggest/trial/trial_forecast.h"
#include "support/text_stream.h"

namespace dadaze::suggest {

struct TrialResult {
    bool plausible = false;
    std::uint16_t failedAt = 0;  // where a trial that is not plausible went wrong
    int instructions = 0;        // instructions the trial adds
    int bytes = 0;
    int printable = 0;  // of those bytes, printable ASCII, CR or LF
    int odd = 0;  // instructions rare in code: TAP, TPA, CLV, SEV, WAI, SWI, a test nothing reads
    int oddNearStart = 0;  // of those, in the first 16 bytes from the candidate on
    int labelCalls =
        0;              // JSR or JMP extended to a labelled traced instruction, BSR to a subroutine
    int codeCalls = 0;  // JSR or JMP extended into other traced code
    int branchLinks = 0;  // branches onto traced instructions
    int merges = 0;       // paths that run on into traced code
    // Branches onto the trial's own instructions: loops and skips that land
    // in step with its decoding, as those of data seldom do.
    int innerLinks = 0;
    int dataLinks = 0;  // data operands that traced code also names
    int callOuts = 0;   // JSR or JMP extended to unloaded memory
    // Of those, calls into memory that sound traced code calls into too:
    // another ROM of the board, which the code uses as the trial's does.
    int knownCallOuts = 0;
    bool opensWithText = false;         // the bytes at the candidate read as text
    bool testsFlagsFirst = false;       // its first instruction reads flags that nothing set
    bool metWalk = false;               // it ran onto the trace's walk into data, which it may not
    bool returns = false;               // an RTS among the new instructions
    bool returnsFromInterrupt = false;  // an RTI among them
};

// A trial made for a whole group without meeting the walk into data, in
// one pass or in two, kept with a copy of the baseline in which its
// instructions (of its last pass, with its seals) are traced: a trial from
// a start whose paths run into that group is that trial and a few more
// instructions.
struct TrialReach {
    std::unique_ptr<Workspace> ws;
    std::vector<bool> traced;  // per address: an instruction of the trial
    // Made in two passes: the instructions of its first, and the bytes
    // sealed before its second, in address order; else empty.
    std::vector<bool> firstTraced;
    std::vector<std::uint16_t> sealed;
    std::uint16_t start = 0;
    std::int32_t group = -1;
    std::int32_t result = -1;  // its index in the bench's results
    std::size_t size = 0;      // its instructions
    bool plausible = false;
};

// A trial made in more than one pass for a whole group: the bytes sealed
// before each later pass (all of them so far, in order), where it started,
// and the rare instructions that another start may have near it.
struct SealedTrial {
    std::int32_t result = -1;
    std::uint16_t start = 0;
    std::vector<std::vector<std::uint16_t>> sealed;
    std::vector<std::uint16_t> oddNear;
};

// The groups of a later pass, with the bytes sealed before it.
struct SealedGrouping {
    std::vector<std::uint16_t> sealed;
    std::vector<std::int32_t> group;
};

struct TrialBench {
    // Whether a trial may be told from others made in the round (the same
    // group's, the reach) or by the forecast, instead of traced; off, every
    // trial is traced, as the tests that compare the two do.
    bool tellFromOthers = true;
    std::size_t tracedInRound = 0;  // instructions the round's trials traced
    std::unique_ptr<Workspace> ws;  // the copy traced in; its memory is the run's
    std::unique_ptr<TextOut> console;
    std::string warnings;  // the copy's trace warnings, dropped
    std::vector<AddressState> baseline;
    // Inline data after the calls of the trial being made: its bytes count
    // as traced in the copy, so the trial's paths stop there.
    std::vector<bool> sealed;
    // Per called address: -1 not known yet, 1 when what follows a call to it
    // may be inline data.
    std::vector<std::int8_t> takesInlineData;
    // Whether the trace before the round is whole (see TraceIsClosed).
    bool traceClosed = false;
    // Per called address: -1 not known yet, 1 when the routine takes its
    // return address as a trial's first pass sees it, else 0.
    std::vector<std::int8_t> takesFirst;
    const CodeFacts* facts = nullptr;
    // Per address, an index into results or -1; one table per mode. The
    // results stay where they are as more are made: the finders hold on to
    // a trial while they make others.
    std::vector<std::int32_t> cached[2];
    std::deque<TrialResult> results;
    // Per result: where a trial made for a whole group found rare
    // instructions that another start of the group may have near it.
    std::deque<std::vector<std::uint16_t>> oddNear;
    TrialForecast forecast;
    std::array<TrialReach, 2> reach;  // per mode
    // Per mode and group: an index into sealedTrials, or -1 (made with the groups).
    std::array<std::vector<std::int32_t>, 2> sealedFor;
    std::deque<SealedTrial> sealedTrials;
    std::deque<SealedGrouping> sealedGroupings;  // the last few made
    std::vector<bool> extension;  // scratch: the instructions a trial adds to a reach
};

// Makes the copy: memory once, states and facts for the round to come.
void PrepareBench(TrialBench& bench, const Workspace& ws, const CodeFacts& facts);
// The judgement of a trace from `address`. With `besideDoubtful` the
// doubtful instructions (the trace's walk into inline data) do not count as
// clashes: the code after inline data is judged so.
const TrialResult& TrialFrom(TrialBench& bench, std::uint16_t address, bool besideDoubtful = false);
// Whether the trial from `address` is sure not to be plausible and not to
// run onto the trace's walk into data, told without making it where the
// forecast of the round's trials knows; false when that is not known.
bool TrialSurelyFails(TrialBench& bench, std::uint16_t address, bool besideDoubtful = false);
// Plausible, not text, and more than a lone instruction that ends
// its path without reaching traced code (a 39 or 3F byte is as often data
// as an RTS or SWI).
bool LooksLikeCode(const TrialResult& result);
// How strongly the trial's code joins the traced code, and its text.
int TrialStrength(const TrialResult& result);
std::string DescribeTrial(const TrialResult& result);
// Why a trial does not look like code: "fails at F123", "reads as text".
std::string DescribeFailure(const TrialResult& result);

}  // namespace dadaze::suggest
