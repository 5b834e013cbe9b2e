// The reach: the trial from the largest group, and the trials told from it.

#include "suggest/trial/trial_reach.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "analysis/opcode_table.h"
#include "suggest/facts/flag_effects.h"
#include "suggest/facts/inline_routines.h"
#include "suggest/trial/trial_checks.h"
#include "suggest/trial/trial_judge.h"
#include "suggest/trial/trial_seals.h"

namespace dadaze::suggest {

namespace {

// Whether a path of the instruction lands on the trace's walk into data.
bool LandsOnWalk(const TrialBench& bench, const Instruction& ins, bool besideDoubtful) {
    const auto next = static_cast<std::uint16_t>(ins.address + ins.length);
    return (FallsThrough(ins.flow) && MeetsWalk(bench, next, besideDoubtful)) ||
           (ins.hasTarget && MeetsWalk(bench, ins.target, besideDoubtful));
}

// Whether an instruction of the extension may pass over inline data (the
// trial may then take another pass) or meet the walk into data. In a pass
// after the first (`sealedPass`), a call seals what follows it as that
// pass's trace sees the routine, unless the bytes are sealed already.
bool MayMeet(TrialBench& bench, const Instruction& ins, bool besideDoubtful, bool sealedPass) {
    if (ins.flow == FlowKind::Call) {
        const auto next = static_cast<std::uint16_t>(ins.address + ins.length);
        const bool seals =
            sealedPass ? !bench.sealed[next] && !ReturnAddressShape(*bench.ws, ins.target).empty()
                       : TakesReturnAddressFirst(bench, ins.target);
        if (seals) {
            return true;
        }
    }
    return LandsOnWalk(bench, ins, besideDoubtful);
}

// A reach is kept for trials of at least this many instructions; a trial
// is told from a reach when it adds at most kMostExtension instructions to it.
constexpr std::size_t kLeastReach = 256;
constexpr std::size_t kMostExtension = 512;
// Instructions looked at on each side of a new one for the text run it is in.
constexpr int kTextRunReach = 64;

// Whether no instruction that the trial traced lands on the walk into data.
bool MeetsNoWalk(const TrialBench& bench, const std::vector<std::uint16_t>& added,
                 bool besideDoubtful) {
    return std::none_of(added.begin(), added.end(), [&](std::uint16_t a) {
        return LandsOnWalk(bench, DecodeAt(*bench.ws, a), besideDoubtful);
    });
}

// The instructions that a trial from `start` adds to those of a pass of
// the reach (`traced`), when its paths run into the reach's group of that
// pass (`group` in `groups`), and they are few; empty otherwise. Marked in
// bench.extension. Addresses without a group are sealed in that pass.
std::vector<std::uint16_t> Extension(TrialBench& bench, const std::vector<bool>& traced,
                                     const std::vector<std::int32_t>& groups, std::int32_t group,
                                     std::uint16_t start) {
    std::vector<std::uint16_t> found{start};
    bench.extension[start] = true;
    bool joins = false;
    bool fits = true;
    const Successors& paths = bench.forecast.successors;
    for (std::size_t i = 0; i < found.size() && fits; ++i) {
        const std::uint16_t v = found[i];
        for (std::uint8_t k = 0; k < paths.count[v]; ++k) {
            const std::uint16_t w = paths.to[v][k];
            if (groups[w] < 0) {
                continue;
            }
            if (traced[w]) {
                // Every instruction of the reach leads only into the reach;
                // one of its group leads to all of it.
                joins = joins || groups[w] == group;
            } else if (!bench.extension[w]) {
                bench.extension[w] = true;
                found.push_back(w);
            }
        }
        fits = fits && found.size() <= kMostExtension;
    }
    if (!joins || !fits) {
        for (const std::uint16_t a : found) {
            bench.extension[a] = false;
        }
        found.clear();
    }
    return found;
}

// Whether an instruction of the trial starts at `a`: traced in the copy now,
// not before the round.
bool IsNew(const TrialBench& bench, std::uint16_t a) {
    return IsTraced(StateAt(*bench.ws, a)) && !BaselineTraced(bench, a);
}

// The new instruction that ends right before `a`, if any.
bool NewBefore(const TrialBench& bench, std::uint16_t a, std::uint16_t& before) {
    for (int length = 1; length <= 3; ++length) {
        const auto b = static_cast<std::uint16_t>(a - length);
        if (IsNew(bench, b) && LengthOf(ByteAt(*bench.ws, b)) == length) {
            before = b;
            return true;
        }
    }
    return false;
}

bool EndsWithText(const TrialBench& bench, std::uint16_t a) {
    const auto last = static_cast<std::uint16_t>(a + LengthOf(ByteAt(*bench.ws, a)) - 1);
    return IsTextByte(ByteAt(*bench.ws, last));
}

// Whether the run of text that the new instruction at `a` lies in is text:
// judged as the trial's judgement does, from the instruction after the last
// one that ends in a byte that is not text, to the first such from `a` on.
Told JudgeTextRun(TrialBench& bench, std::uint16_t a) {
    std::uint16_t from = a;
    int steps = 0;
    for (std::uint16_t before = 0; NewBefore(bench, from, before) && EndsWithText(bench, before);
         from = before) {
        if (++steps > kTextRunReach) {
            return Told::Unknown;
        }
    }
    Judge judge{bench, false, from, {}};
    judge.textEnd = from;
    bool metA = false;
    for (std::uint16_t x = from;; ++steps) {
        const Instruction ins = DecodeAt(*bench.ws, x);
        CountText(judge, ins);
        if (judge.textRun >= kTextRun && judge.textRunWordy) {
            return Told::Fails;
        }
        metA = metA || x == a;
        x = static_cast<std::uint16_t>(x + ins.length);
        if ((metA && !EndsWithText(bench, ins.address)) || !IsNew(bench, x)) {
            return Told::Plausible;
        }
        if (steps > 2 * kTextRunReach) {
            return Told::Unknown;
        }
    }
}

// The rare instructions among the trial's first bytes from `start`.
int OddNearStart(const TrialBench& bench, const TrialReach& reach, std::uint16_t start) {
    int odd = 0;
    for (int k = 0; k < kNearStart; ++k) {
        const auto a = static_cast<std::uint16_t>(start + k);
        if (reach.traced[a] || bench.extension[a]) {
            const Instruction ins = DecodeAt(*bench.ws, a);
            odd += IsRare(ins.opcode) || IsDeadTest(*bench.ws, ins) ? 1 : 0;
        }
    }
    return odd;
}

// Adds the counts of the extension's judgement to the reach's.
void AddCounts(TrialResult& to, const TrialResult& more) {
    to.instructions += more.instructions;
    to.bytes += more.bytes;
    to.printable += more.printable;
    to.odd += more.odd;
    to.labelCalls += more.labelCalls;
    to.codeCalls += more.codeCalls;
    to.branchLinks += more.branchLinks;
    to.merges += more.merges;
    to.innerLinks += more.innerLinks;
    to.dataLinks += more.dataLinks;
    to.callOuts += more.callOuts;
    to.knownCallOuts += more.knownCallOuts;
    to.returns = to.returns || more.returns;
    to.returnsFromInterrupt = to.returnsFromInterrupt || more.returnsFromInterrupt;
}

// Judges the extension, traced in the reach's copy, with the reach: its
// instructions one by one, the reach's that overlap them, and the runs of
// text they lie in. The reach met no walk into data and passed over no
// inline data; where the extension may, the trial is made.
Told JudgeExtension(TrialBench& bench, const std::vector<std::uint16_t>& extension,
                    std::uint16_t start, bool besideDoubtful, TrialResult& result) {
    const TrialReach& reach = bench.reach[besideDoubtful ? 1 : 0];
    const bool sealedPass = !reach.sealed.empty();
    bool overlapped = false;
    for (const std::uint16_t a : extension) {
        if (MayMeet(bench, DecodeAt(*bench.ws, a), besideDoubtful, sealedPass)) {
            return Told::Unknown;
        }
        for (int back = 1; back <= 2; ++back) {
            const auto b = static_cast<std::uint16_t>(a - back);
            overlapped = overlapped || (reach.traced[b] && !IsSkipOpcode(ByteAt(*bench.ws, b)) &&
                                        LengthOf(ByteAt(*bench.ws, b)) > back);
        }
    }
    if (overlapped || !reach.plausible) {
        return Told::Fails;
    }
    Judge judge{bench, besideDoubtful, start, {}};
    std::vector<std::uint16_t> oddAt;
    judge.oddAt = &oddAt;
    judge.result.plausible = true;
    for (const std::uint16_t a : extension) {
        // Judged without the reach's instructions around it, the text run
        // of the extension's own is part of the trial's: where it fails, so
        // does the trial's.
        if (!JudgeInstruction(judge, a)) {
            return Told::Fails;
        }
        const Told run = JudgeTextRun(bench, a);
        if (run != Told::Plausible) {
            return run;
        }
    }
    result = bench.results[static_cast<std::size_t>(reach.result)];
    AddCounts(result, judge.result);
    result.oddNearStart = OddNearStart(bench, reach, start);
    JudgeStart(*bench.ws, start, result);
    return Told::Plausible;
}

// The trial from `start` told from the reach's last pass and the
// extension to it, judged in the reach's copy.
Told TellFromExtension(TrialBench& bench, TrialReach& reach, std::vector<std::uint16_t> extension,
                       std::uint16_t start, bool besideDoubtful, TrialResult& result) {
    if (extension.empty()) {
        return Told::Unknown;
    }
    std::sort(extension.begin(), extension.end());
    for (const std::uint16_t a : extension) {
        SetState(*reach.ws, a, AddressState::Code);
    }
    std::swap(bench.ws, reach.ws);
    const Told told = JudgeExtension(bench, extension, start, besideDoubtful, result);
    std::swap(bench.ws, reach.ws);
    for (const std::uint16_t a : extension) {
        SetState(*reach.ws, a, bench.baseline[a]);
        bench.extension[a] = false;
    }
    return told;
}

// Whether the first pass of the trial from `start` seals what the reach's
// first pass sealed: its paths run into the reach's group, and the few
// instructions it adds to the reach call no routine that takes inline data
// (whose data it would seal too). The forecast of the round's trials
// learns every called routine as first passes see it.
bool SealsAsReach(TrialBench& bench, const TrialReach& reach, std::uint16_t start,
                  bool besideDoubtful) {
    if (reach.firstTraced[start]) {
        return false;
    }
    if (!bench.forecast.made[besideDoubtful ? 1 : 0]) {
        ForecastTrials(bench, besideDoubtful);
    }
    const std::vector<std::uint16_t> first =
        Extension(bench, reach.firstTraced, bench.forecast.group, reach.group, start);
    bool same = !first.empty();
    for (const std::uint16_t a : first) {
        const Instruction ins = DecodeAt(*bench.ws, a);
        same = same && !(ins.flow == FlowKind::Call && TakesReturnAddressFirst(bench, ins.target));
        bench.extension[a] = false;
    }
    return same;
}

// The trial from `start` told from a reach made in two passes: where its
// first pass seals the same bytes, its second is the reach's second and a
// few more instructions, judged with those seals on the bench.
Told TrialBySealedReach(TrialBench& bench, TrialReach& reach, std::uint16_t start,
                        bool besideDoubtful, TrialResult& result) {
    if (!SealsAsReach(bench, reach, start, besideDoubtful)) {
        return Told::Unknown;
    }
    const std::vector<std::int32_t>& groups = SealedGroups(bench, reach.sealed);
    if (groups[start] < 0) {
        return Told::Unknown;
    }
    std::vector<std::uint16_t> extension =
        Extension(bench, reach.traced, groups, groups[reach.start], start);
    std::vector<Seal> seals;
    seals.reserve(reach.sealed.size());
    for (const std::uint16_t a : reach.sealed) {
        seals.push_back({a, bench.baseline[a]});
    }
    ApplySeals(bench, seals);
    const Told told =
        TellFromExtension(bench, reach, std::move(extension), start, besideDoubtful, result);
    RemoveSeals(bench, seals);
    return told;
}

}  // namespace

// The reach is the trial from the largest group, made when first wanted
// where that group is large.
void MakeReach(TrialBench& bench, std::uint16_t start, bool besideDoubtful) {
    if (!TellsFromOthers(bench)) {
        return;
    }
    if (!bench.forecast.grouped) {
        GroupTrials(bench);
    }
    const std::size_t mode = besideDoubtful ? 1 : 0;
    const std::int32_t core = bench.forecast.largestAt;
    if (bench.reach[mode].result < 0 && bench.forecast.largestSize >= kLeastReach &&
        core != start && bench.cached[mode][static_cast<std::size_t>(core)] < 0) {
        TrialFrom(bench, static_cast<std::uint16_t>(core), besideDoubtful);
    }
}

// Keeps the trial as its mode's reach when it is made from the largest
// group, in one pass or two (it sealed inline data once), met no walk into data
// (a plausible trial meets none), and is large enough. A trial whose paths run into a reach
// that fails fails too.
void KeepReach(TrialBench& bench, const Traced& traced, std::uint16_t start, bool besideDoubtful,
               std::int32_t group, std::int32_t index) {
    const std::size_t mode = besideDoubtful ? 1 : 0;
    TrialReach& reach = bench.reach[mode];
    if (!(traced.onePass || traced.sealed.size() == 1) || group < 0 ||
        group != bench.forecast.largestGroup || traced.added.size() < kLeastReach ||
        (!traced.result.plausible && !MeetsNoWalk(bench, traced.added, besideDoubtful))) {
        return;
    }
    if (!reach.ws) {
        reach.ws = std::make_unique<Workspace>();
        SetUpMemory(*reach.ws);
        for (std::size_t page = 0; page < kPageCount; ++page) {
            *reach.ws->memory.pages[page] = *bench.ws->memory.pages[page];
        }
    }
    for (std::size_t page = 0; page < kPageCount; ++page) {
        std::memcpy(reach.ws->states.pages[page]->data(), &bench.baseline[PageStart(page)],
                    kPageSize);
    }
    reach.sealed = traced.sealed.empty() ? std::vector<std::uint16_t>{} : traced.sealed[0];
    reach.firstTraced.assign(kMemorySize, false);
    for (const std::uint16_t a : traced.firstAdded) {
        reach.firstTraced[a] = true;
    }
    for (const std::uint16_t a : reach.sealed) {
        SetState(*reach.ws, a, AddressState::Code);
    }
    reach.start = start;
    reach.traced.assign(kMemorySize, false);
    for (const std::uint16_t a : traced.added) {
        reach.traced[a] = true;
        SetState(*reach.ws, a, AddressState::Code);
    }
    reach.group = group;
    reach.result = index;
    reach.plausible = traced.result.plausible;
    reach.size = traced.added.size();
}

// The trial from `start` told from the mode's reach, without tracing it
// again, where its paths run into the reach's group; false where it must be made.
Told TrialByReach(TrialBench& bench, std::uint16_t start, bool besideDoubtful,
                  TrialResult& result) {
    const std::size_t mode = besideDoubtful ? 1 : 0;
    TrialReach& reach = bench.reach[mode];
    if (reach.result < 0 || reach.traced[start]) {
        return Told::Unknown;
    }
    if (bench.extension.empty()) {
        bench.extension.assign(kMemorySize, false);
    }
    if (!reach.sealed.empty()) {
        return TrialBySealedReach(bench, reach, start, besideDoubtful, result);
    }
    return TellFromExtension(
        bench, reach, Extension(bench, reach.traced, bench.forecast.group, reach.group, start),
        start, besideDoubtful, result);
}

}  // namespace dadaze::suggest
