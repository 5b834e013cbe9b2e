#pragma once
// Trials told from others made in the same round.
// Where the trace before the round is whole, trials from one group of
// starts (each reaches every other) trace the same instructions: one made
// in a single pass answers for the group, and one made in more passes for
// each start that takes every pass in the same group as it. All of it once
// the round's trials have traced a memory's worth: before, tracing costs
// less than telling.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "suggest/trial/trial.h"

namespace dadaze::suggest {

// A trial traced in the copy: whether it took one pass, without seals (its
// result then holds for every start of its group), and where the rare
// instructions it judged are.
struct Traced {
    TrialResult result;
    bool onePass = false;
    std::vector<std::uint16_t> oddAt;
    std::vector<std::uint16_t> added;       // the instructions it traced
    std::vector<std::uint16_t> firstAdded;  // those of its first pass, where it took more
    // Before each later pass, the bytes sealed so far, in address order.
    std::vector<std::vector<std::uint16_t>> sealed;
};

// Whether trials may be told from others, or forecast, by now.
bool TellsFromOthers(const TrialBench& bench);
// The rare instructions that a start of the group may find among its
// first bytes: those up to kNearStart bytes past an address of the group.
std::vector<std::uint16_t> OddNearGroup(const std::vector<std::int32_t>& groups, std::int32_t group,
                                        const std::vector<std::uint16_t>& oddAt);
// The result of a trial made from another start of the same group, for `start`.
TrialResult ForStart(const TrialBench& bench, std::size_t made, std::uint16_t start);
// The trial from `start` told from one made in more passes from its group
// (in `result`), where it takes the same passes; false where it must be made.
bool TellFromSealed(TrialBench& bench, std::int32_t group, std::uint16_t start, bool besideDoubtful,
                    TrialResult& result);
// The groups of a later pass with those bytes sealed (-1 on them).
const std::vector<std::int32_t>& SealedGroups(TrialBench& bench,
                                              const std::vector<std::uint16_t>& sealed);
// Keeps a trial made in more than one pass for its group.
void KeepSealedTrial(TrialBench& bench, const Traced& traced, std::uint16_t start,
                     bool besideDoubtful, std::int32_t group, std::int32_t index);

}  // namespace dadaze::suggest
