#pragma once
// The rounds of finding, weighing and tracing, until one adds nothing.
// The rounds: every finder looks at the run's state, the evidence is
// weighed, and each suggestion that still holds is traced as dadaze would
// trace its CODE or SUBR line before the next is judged. A round that adds
// nothing ends the search, so the state at the end is the one that dadaze
// builds from the written command file, and a second run adds nothing.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "analysis/memory_model.h"
#include "suggest/weigh/weigh.h"

namespace dadaze::suggest {

struct RoundsResult {
    std::vector<Suggestion> accepted;  // in the order in which they were traced
    // Suggestions left out because dadaze's CODE or SUBR list is full.
    std::set<std::uint16_t> leftOutCode;
    std::set<std::uint16_t> leftOutSubr;
    // With `explain`: a line for every candidate weighed, round by round in
    // address order (ExplainWeighed).
    std::vector<std::string> explained;
};

// Finds, weighs and traces suggestions on `ws` until a round adds none.
// Trace warnings go to ws.console.
RoundsResult RunRounds(Workspace& ws, bool explain = false);

// All the finders' evidence on the current state.
EvidenceList GatherEvidence(const Workspace& ws, const CodeFacts& facts, TrialBench& bench);

}  // namespace dadaze::suggest
