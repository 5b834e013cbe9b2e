#pragma once
// Seals over inline data on the trial bench.
// Seals on the trial bench: the inline data after a call to a routine that
// takes it is marked as traced in the copy, so that a trial's path stops
// at the call as the real one goes on elsewhere, instead of walking into
// the data and failing there.

#include <cstdint>
#include <vector>

#include "suggest/trial/trial.h"

namespace dadaze::suggest {

struct Seal {
    std::uint16_t address = 0;
    AddressState before = AddressState::Loaded;  // in the copy's baseline
};

// The bytes to seal after the calls (at `calls`) that a trial traced to
// routines that take inline data by what the trial traced of them too:
// the data where the routine's layout tells its length, else the byte
// after the call. `firstPass`: no seal is on the bench yet.
std::vector<Seal> TrialCallSeals(TrialBench& bench, const std::vector<std::uint16_t>& calls,
                                 bool firstPass);
// Whether the routine takes its return address, as a trial's first pass
// sees it (the copy traced as that pass left it, no seal on the bench).
// Where the trace before the round is whole the routine's body is the same
// in every trial that calls it, so the answer is known once per round.
bool TakesReturnAddressFirst(TrialBench& bench, std::uint16_t routine);
void ApplySeals(TrialBench& bench, const std::vector<Seal>& seals);
void RemoveSeals(TrialBench& bench, const std::vector<Seal>& seals);

}  // namespace dadaze::suggest
