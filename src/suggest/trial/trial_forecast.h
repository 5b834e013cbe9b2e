#pragma once
// The forecast of a round's trials: which of them are sure to fail.
// A trial from an address traces every untraced instruction that its paths
// reach, and it fails when any of them fails. Many of the reasons an
// instruction fails are its own (its bytes, its place among the code traced
// before, where its paths land), so one pass over every address finds the
// instructions that fail in any trial that traces them, and one pass back
// along the paths finds every address whose trial reaches one. Such a trial
// is sure to fail, unless its paths may also meet the trace's walk into
// data (which the result tells) or call a routine that takes inline data
// (whose data is then passed over and the trial made again): those trials
// are traced as before.

#include <array>
#include <cstdint>
#include <vector>

#include "analysis/memory_model.h"

namespace dadaze::suggest {

struct TrialBench;

// The paths forward: for each instruction a trial may add, those it goes
// on to that a trial may add too.
struct Successors {
    std::vector<std::uint8_t> count;
    std::vector<std::array<std::uint16_t, 2>> to;
};

struct TrialForecast {
    // Per mode (strict, beside the trace's walk into data): made this round.
    std::array<bool, 2> made = {false, false};
    // Per mode and address: 1 when the trial from there is sure to fail
    // without meeting the trace's walk into data.
    std::array<std::vector<std::uint8_t>, 2> surelyFails;
    // Per mode and address: 1 when the trial from there may meet the walk
    // into data or pass over inline data (or nothing is forecast).
    std::array<std::vector<std::uint8_t>, 2> mayMeet;
    // Per address, the group of addresses whose paths all reach one another
    // (each reaches every other), or -1 where no trial may start; made once
    // a round. Trials from one group trace the same instructions.
    bool grouped = false;
    std::vector<std::int32_t> group;
    Successors successors;
    // The group with the most addresses, and one of them; -1 when none.
    std::int32_t largestGroup = -1;
    std::int32_t largestAt = -1;
    std::size_t largestSize = 0;
    // Per mode and group: the index of a trial made from it in one pass, or -1.
    std::array<std::vector<std::int32_t>, 2> madeFor;
};

// Groups the addresses where a trial may start by the instructions their
// trials trace, where the trace before the round is whole.
void GroupTrials(TrialBench& bench);

// Whether no path of the traced code goes on to an instruction that a
// trial may add: the trace is whole, so that a trial's paths never meet the
// traced code's and a routine's body is the same in every trial that
// traces it. Nothing is forecast or kept from trial to trial without it.
bool TraceIsClosed(const Workspace& ws);
// The groups of the trials' later passes, with the bytes `sealed` (inline
// data passed over) traced: no trial adds an instruction there.
std::vector<std::int32_t> GroupsBeside(const TrialBench& bench,
                                       const std::vector<std::uint16_t>& sealed);
// Forecasts every trial of one mode of the round; the copy holds the
// baseline's states.
void ForecastTrials(TrialBench& bench, bool besideDoubtful);

}  // namespace dadaze::suggest
