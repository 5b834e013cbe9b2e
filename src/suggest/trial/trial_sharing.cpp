// Trials told from others made in the same round: from their group's, in
// one pass or in the same passes.

#include "suggest/trial/trial_sharing.h"

#include "suggest/trial/trial_judge.h"

namespace dadaze::suggest {

namespace {

// Of the rare instructions `near` a group, those among the first bytes from `start`.
int OddNearStart(const std::vector<std::uint16_t>& near, std::uint16_t start) {
    int odd = 0;
    for (const std::uint16_t a : near) {
        odd += static_cast<std::uint16_t>(a - start) < kNearStart ? 1 : 0;
    }
    return odd;
}

constexpr std::size_t kSealedGroupingsKept = 4;

// Whether the trial from `start` takes every pass as the one made from the
// same group did: its first pass is that one's, so it seals the same bytes;
// where it then starts in the same group of the sealed paths as that one,
// its next pass is that one's too.
bool SamePasses(TrialBench& bench, const SealedTrial& made, std::uint16_t start) {
    for (const std::vector<std::uint16_t>& sealed : made.sealed) {
        const std::vector<std::int32_t>& groups = SealedGroups(bench, sealed);
        if (groups[start] < 0 || groups[start] != groups[made.start]) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Trials are told from others, or forecast, once the round's trials have
// traced as many instructions as memory has addresses: before, they cost
// less than what telling them needs.
bool TellsFromOthers(const TrialBench& bench) {
    return bench.tellFromOthers && bench.tracedInRound >= kMemorySize;
}

std::vector<std::uint16_t> OddNearGroup(const std::vector<std::int32_t>& groups, std::int32_t group,
                                        const std::vector<std::uint16_t>& oddAt) {
    std::vector<std::uint16_t> near;
    for (const std::uint16_t a : oddAt) {
        for (int back = 0; back < kNearStart; ++back) {
            if (groups[static_cast<std::uint16_t>(a - back)] == group) {
                near.push_back(a);
                break;
            }
        }
    }
    return near;
}

TrialResult ForStart(const TrialBench& bench, std::size_t made, std::uint16_t start) {
    TrialResult result = bench.results[made];
    result.oddNearStart = OddNearStart(bench.oddNear[made], start);
    JudgeStart(*bench.ws, start, result);
    return result;
}

bool TellFromSealed(TrialBench& bench, std::int32_t group, std::uint16_t start, bool besideDoubtful,
                    TrialResult& result) {
    const std::int32_t sealed =
        bench.sealedFor[besideDoubtful ? 1 : 0][static_cast<std::size_t>(group)];
    if (sealed < 0) {
        return false;
    }
    const SealedTrial& made = bench.sealedTrials[static_cast<std::size_t>(sealed)];
    if (!SamePasses(bench, made, start)) {
        return false;
    }
    result = bench.results[static_cast<std::size_t>(made.result)];
    result.oddNearStart = OddNearStart(made.oddNear, start);
    JudgeStart(*bench.ws, start, result);
    return true;
}

// Made once for the last few sets of seals.
const std::vector<std::int32_t>& SealedGroups(TrialBench& bench,
                                              const std::vector<std::uint16_t>& sealed) {
    for (const SealedGrouping& grouping : bench.sealedGroupings) {
        if (grouping.sealed == sealed) {
            return grouping.group;
        }
    }
    if (bench.sealedGroupings.size() == kSealedGroupingsKept) {
        bench.sealedGroupings.pop_front();
    }
    bench.sealedGroupings.push_back({sealed, GroupsBeside(bench, sealed)});
    return bench.sealedGroupings.back().group;
}

void KeepSealedTrial(TrialBench& bench, const Traced& traced, std::uint16_t start,
                     bool besideDoubtful, std::int32_t group, std::int32_t index) {
    std::int32_t& slot = bench.sealedFor[besideDoubtful ? 1 : 0][static_cast<std::size_t>(group)];
    if (slot >= 0 || traced.sealed.empty()) {
        return;
    }
    const std::vector<std::int32_t>& last = SealedGroups(bench, traced.sealed.back());
    if (last[start] < 0) {
        return;
    }
    slot = static_cast<std::int32_t>(bench.sealedTrials.size());
    bench.sealedTrials.push_back(
        {index, start, traced.sealed, OddNearGroup(last, last[start], traced.oddAt)});
}

}  // namespace dadaze::suggest
