#pragma once
// The reach: the trial from the largest group, kept to tell others from.
// A trial made in one pass from the round's largest group, without meeting
// the trace's walk into data, is kept with a copy of the baseline in which
// its instructions are traced. A trial from a start whose paths run into
// that group traces the reach and a few instructions more: it is judged on
// those few, in the reach's copy, instead of traced again.

#include <cstdint>

#include "suggest/trial/trial.h"
#include "suggest/trial/trial_sharing.h"

namespace dadaze::suggest {

// What the judgement of a trial told from a reach comes to.
enum class Told : std::uint8_t {
    Plausible,
    Fails,   // not plausible, and it met no walk into data
    Unknown  // the trial must be made to tell
};

// Makes the mode's reach when first wanted, where the largest group is large.
void MakeReach(TrialBench& bench, std::uint16_t start, bool besideDoubtful);
// Keeps the trial as its mode's reach where it may be one.
void KeepReach(TrialBench& bench, const Traced& traced, std::uint16_t start, bool besideDoubtful,
               std::int32_t group, std::int32_t index);
// The trial from `start` told from the mode's reach (in `result` where it is
// plausible), without tracing it again, where its paths run into the
// reach's group.
Told TrialByReach(TrialBench& bench, std::uint16_t start, bool besideDoubtful, TrialResult& result);

}  // namespace dadaze::suggest
