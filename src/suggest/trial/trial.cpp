// Trial traces of candidates on a copy of the run, and how they are judged and scored.

#include "suggest/trial/trial.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "analysis/opcode_table.h"
#include "analysis/tracer.h"
#include "suggest/facts/flag_effects.h"
#include "suggest/facts/inline_routines.h"
#include "suggest/trial/trial_checks.h"
#include "suggest/trial/trial_judge.h"
#include "suggest/trial/trial_reach.h"
#include "suggest/trial/trial_seals.h"
#include "suggest/trial/trial_sharing.h"
#include "support/hex.h"
#include "support/text_stream.h"

namespace dadaze::suggest {

namespace {

constexpr int kQuickSteps = 48;
// Trials made again with the inline data that an earlier one found sealed.
constexpr int kSealPasses = 2;

// A share of a trial's bytes: `over` of every `under`.
struct Share {
    int over;
    int under;
};

// How printable a trial's bytes may be. Fewer than kTextJudgedFrom bytes are
// too few to tell: the opcodes of many one-byte instructions are letters. Of
// more, three quarters printable is text, whatever it decodes to; over three
// fifths is code that may well be text, which loses kMuchTextPenalty points.
constexpr int kTextJudgedFrom = 6;
constexpr Share kMostlyText = {3, 4};
constexpr Share kMuchText = {3, 5};
constexpr int kMuchTextPenalty = 3;

bool AtLeast(int part, int whole, Share share) {
    return part * share.under >= whole * share.over;
}

bool MoreThan(int part, int whole, Share share) {
    return part * share.under > whole * share.over;
}

// What a trial's ties to the traced code are worth. A call to a labelled
// routine is the surest sign of code and counts most; each kind counts only
// up to a few, so that data that happens to decode at length cannot outweigh
// a short routine.
constexpr int kLabelCallPoints = 3;
constexpr int kLabelCallsCounted = 3;
constexpr int kCodeCallsCounted = 2;  // a point each
constexpr int kJoinsCounted = 2;      // a point each
constexpr int kDataLinksCounted = 3;  // a point each
// A point for a trial of some length, and another for a long one.
constexpr int kSomeInstructions = 4;
constexpr int kManyInstructions = 10;
// Calls out of the loaded memory cost a point each, instructions rare in
// code two each, up to a limit.
constexpr int kCallOutsCounted = 3;
constexpr int kRarePoints = 2;
constexpr int kRarePointsCounted = 6;
// Calls out into memory where the traced code calls too (another ROM of
// the board) cost nothing and count a point each, up to a limit; branches
// onto the trial's own instructions a point for each two, up to a limit.
constexpr int kKnownCallOutsCounted = 2;
constexpr int kInnerLinksPerPoint = 2;
constexpr int kInnerLinkPointsCounted = 2;

// Whether what follows the call may be inline data, which the trial's
// seals then pass over: the routine is not traced yet, or it takes such data.
bool MayTakeInlineData(TrialBench& bench, const Instruction& call) {
    std::int8_t& known = bench.takesInlineData[call.target];
    if (known < 0) {
        known = !BaselineTraced(bench, call.target) ||
                        !ReturnAddressShape(*bench.ws, call.target).empty()
                    ? 1
                    : 0;
    }
    return known == 1;
}

// A straight-line decode from the candidate without the tracer, which turns
// away most data at little cost before a trial trace is made.
bool QuickReject(TrialBench& bench, std::uint16_t start, bool besideDoubtful, bool& metWalk) {
    const Workspace& ws = *bench.ws;
    std::uint16_t a = start;
    for (int step = 0; step < kQuickSteps; ++step) {
        const AddressState state = BaselineAt(bench, a);
        if (IsTraced(state)) {
            metWalk = bench.facts->walked[a] && !besideDoubtful;
            return step == 0 || metWalk;
        }
        if (!Untouched(bench, a) || !IsValidInstruction(ws, a) || StartsInsideTraced(bench, a)) {
            return true;
        }
        const Instruction ins = DecodeAt(ws, a);
        if (OverlapsTraced(bench, ins) || IsFill(ws, ins) ||
            (ins.relative && StateAt(ws, ins.target) == AddressState::Unloaded)) {
            return true;
        }
        if (!FallsThrough(ins.flow) ||
            (ins.flow == FlowKind::Call && MayTakeInlineData(bench, ins))) {
            return false;
        }
        a = static_cast<std::uint16_t>(a + ins.length);
    }
    return false;
}

// The pages that the trial changed, restored afterwards.
std::vector<std::size_t> ChangedPages(const TrialBench& bench) {
    std::vector<std::size_t> pages;
    for (std::size_t page = 0; page < kPageCount; ++page) {
        if (std::memcmp(bench.ws->states.pages[page]->data(), &bench.baseline[PageStart(page)],
                        kPageSize) != 0) {
            pages.push_back(page);
        }
    }
    return pages;
}

void RestorePages(TrialBench& bench, const std::vector<std::size_t>& pages) {
    for (const std::size_t page : pages) {
        std::memcpy(bench.ws->states.pages[page]->data(), &bench.baseline[PageStart(page)],
                    kPageSize);
    }
}

// Whether the candidate is turned away before a trace is made: not a loaded
// byte untouched by the trace, no whole instruction, or data to the quick look.
bool Rejected(TrialBench& bench, std::uint16_t address, bool besideDoubtful,
              TrialResult& rejected) {
    rejected = {};
    rejected.failedAt = address;
    return BaselineAt(bench, address) != AddressState::Loaded ||
           !IsValidInstruction(*bench.ws, address) ||
           QuickReject(bench, address, besideDoubtful, rejected.metWalk);
}

// Traces the candidate in the copy and judges what it adds. Where it calls
// a routine that only its own trace shows to take inline data, the data is
// sealed and the trial made again.
Traced RunTrial(TrialBench& bench, std::uint16_t address, bool besideDoubtful) {
    std::vector<Seal> seals;
    Traced traced;
    for (int pass = 0; pass <= kSealPasses; ++pass) {
        MarkJumpTarget(*bench.ws, address);
        FlushTextOut(*bench.console);
        bench.warnings.clear();
        const std::vector<std::size_t> pages = ChangedPages(bench);
        std::vector<std::uint16_t> calls;
        traced.oddAt.clear();
        traced.added.clear();
        traced.result =
            JudgeTrial(bench, address, pages, besideDoubtful, calls, traced.oddAt, traced.added);
        const std::vector<Seal> more =
            pass < kSealPasses ? TrialCallSeals(bench, calls, pass == 0) : std::vector<Seal>{};
        RestorePages(bench, pages);
        if (pass == 0 && !more.empty()) {
            traced.firstAdded = traced.added;
        }
        if (more.empty()) {
            traced.onePass = pass == 0;
            break;
        }
        ApplySeals(bench, more);
        seals.insert(seals.end(), more.begin(), more.end());
        std::vector<std::uint16_t> sealed;
        sealed.reserve(seals.size());
        for (const Seal& seal : seals) {
            sealed.push_back(seal.address);
        }
        std::sort(sealed.begin(), sealed.end());
        traced.sealed.push_back(std::move(sealed));
    }
    RemoveSeals(bench, seals);
    JudgeStart(*bench.ws, address, traced.result);
    return traced;
}

// Makes the trial and keeps it; returns its index. Trials from one group
// trace the same instructions and judge them alike: one made in a single
// pass answers for them all.
std::int32_t MakeTrial(TrialBench& bench, std::uint16_t address, bool besideDoubtful) {
    MakeReach(bench, address, besideDoubtful);
    const auto index = static_cast<std::int32_t>(bench.results.size());
    TrialResult rejected;
    if (Rejected(bench, address, besideDoubtful, rejected)) {
        bench.results.push_back(rejected);
        bench.oddNear.emplace_back();
        return index;
    }
    const bool tells = TellsFromOthers(bench);
    if (tells && !bench.forecast.grouped) {
        GroupTrials(bench);
    }
    const std::int32_t group = tells ? bench.forecast.group[address] : -1;
    std::int32_t* const madeFor =
        group >= 0
            ? &bench.forecast.madeFor[besideDoubtful ? 1 : 0][static_cast<std::size_t>(group)]
            : nullptr;
    if (madeFor != nullptr && *madeFor >= 0) {
        bench.results.push_back(ForStart(bench, static_cast<std::size_t>(*madeFor), address));
        bench.oddNear.emplace_back();
        return index;
    }
    TrialResult told;
    if (group >= 0 && TellFromSealed(bench, group, address, besideDoubtful, told)) {
        bench.results.push_back(told);
        bench.oddNear.emplace_back();
        return index;
    }
    if (group >= 0 && TrialByReach(bench, address, besideDoubtful, told) == Told::Plausible) {
        bench.results.push_back(told);
        bench.oddNear.emplace_back();
        return index;
    }
    Traced traced = RunTrial(bench, address, besideDoubtful);
    bench.tracedInRound += traced.added.size();
    bench.results.push_back(traced.result);
    if (madeFor != nullptr && traced.onePass) {
        *madeFor = index;
        bench.oddNear.push_back(OddNearGroup(bench.forecast.group, group, traced.oddAt));
    } else {
        bench.oddNear.emplace_back();
    }
    if (group >= 0) {
        KeepSealedTrial(bench, traced, address, besideDoubtful, group, index);
    }
    KeepReach(bench, traced, address, besideDoubtful, group, index);
    return index;
}

}  // namespace

void PrepareBench(TrialBench& bench, const Workspace& ws, const CodeFacts& facts) {
    if (!bench.ws) {
        bench.ws = std::make_unique<Workspace>();
        SetUpMemory(*bench.ws);
        for (std::size_t page = 0; page < kPageCount; ++page) {
            *bench.ws->memory.pages[page] = *ws.memory.pages[page];
        }
        bench.console = std::make_unique<TextOut>();
        OpenTextOutCapture(*bench.console, bench.warnings);
        bench.ws->console = bench.console.get();
    }
    bench.baseline.resize(kMemorySize);
    for (std::size_t page = 0; page < kPageCount; ++page) {
        *bench.ws->states.pages[page] = *ws.states.pages[page];
        std::memcpy(&bench.baseline[PageStart(page)], ws.states.pages[page]->data(), kPageSize);
    }
    bench.facts = &facts;
    bench.sealed.assign(kMemorySize, false);
    bench.takesInlineData.assign(kMemorySize, -1);
    bench.traceClosed = TraceIsClosed(*bench.ws);
    bench.takesFirst.assign(kMemorySize, -1);
    for (auto& table : bench.cached) {
        table.assign(kMemorySize, -1);
    }
    bench.results.clear();
    bench.oddNear.clear();
    bench.tracedInRound = 0;
    for (auto& table : bench.sealedFor) {
        table.clear();
    }
    bench.sealedTrials.clear();
    bench.sealedGroupings.clear();
    for (TrialReach& reach : bench.reach) {
        reach.traced.clear();
        reach.group = -1;
        reach.result = -1;
        reach.size = 0;
    }
    bench.forecast = {};
}

const TrialResult& TrialFrom(TrialBench& bench, std::uint16_t address, bool besideDoubtful) {
    std::int32_t& slot = bench.cached[besideDoubtful ? 1 : 0][address];
    if (slot < 0) {
        slot = MakeTrial(bench, address, besideDoubtful);
    }
    return bench.results[static_cast<std::size_t>(slot)];
}

bool TrialSurelyFails(TrialBench& bench, std::uint16_t address, bool besideDoubtful) {
    const std::int32_t slot = bench.cached[besideDoubtful ? 1 : 0][address];
    if (slot >= 0) {
        const TrialResult& made = bench.results[static_cast<std::size_t>(slot)];
        return !made.plausible && !made.metWalk;
    }
    // A trial from a byte that is traced or names as data, or from no
    // whole instruction, is turned away before it is made.
    if (BaselineAt(bench, address) != AddressState::Loaded ||
        !IsValidInstruction(*bench.ws, address)) {
        return true;
    }
    if (!TellsFromOthers(bench)) {
        return false;
    }
    if (!bench.forecast.made[besideDoubtful ? 1 : 0]) {
        ForecastTrials(bench, besideDoubtful);
    }
    if (bench.forecast.surelyFails[besideDoubtful ? 1 : 0][address] != 0) {
        return true;
    }
    // Else the trial may be told from the reach: its paths run into it.
    MakeReach(bench, address, besideDoubtful);
    TrialResult told;
    return bench.forecast.group[address] >= 0 &&
           TrialByReach(bench, address, besideDoubtful, told) == Told::Fails;
}

namespace {

// Mostly printable bytes: text that happens to decode.
bool ReadsAsText(const TrialResult& result) {
    return result.bytes >= kTextJudgedFrom && AtLeast(result.printable, result.bytes, kMostlyText);
}

}  // namespace

bool LooksLikeCode(const TrialResult& result) {
    if (!result.plausible || result.opensWithText || ReadsAsText(result)) {
        return false;
    }
    return result.instructions >= 2 ||
           result.labelCalls + result.codeCalls + result.branchLinks + result.merges > 0;
}

int TrialStrength(const TrialResult& r) {
    int strength = kLabelCallPoints * std::min(r.labelCalls, kLabelCallsCounted) +
                   std::min(r.codeCalls, kCodeCallsCounted) +
                   std::min(r.branchLinks + r.merges, kJoinsCounted) +
                   std::min(r.dataLinks, kDataLinksCounted);
    strength += (r.instructions >= kSomeInstructions ? 1 : 0) +
                (r.instructions >= kManyInstructions ? 1 : 0);
    strength += std::min(r.knownCallOuts, kKnownCallOutsCounted) +
                std::min(r.innerLinks / kInnerLinksPerPoint, kInnerLinkPointsCounted);
    strength -= std::min(r.callOuts - r.knownCallOuts, kCallOutsCounted) +
                std::min(kRarePoints * r.odd, kRarePointsCounted);
    if (r.bytes >= kTextJudgedFrom && MoreThan(r.printable, r.bytes, kMuchText)) {
        strength -= kMuchTextPenalty;
    }
    return strength;
}

std::string DescribeTrial(const TrialResult& r) {
    std::string text = "decodes as " + std::to_string(r.instructions) + " instruction" +
                       (r.instructions == 1 ? "" : "s");
    const auto count = [&text](int n, const char* what) {
        if (n > 0) {
            text += ", " + std::to_string(n) + " " + what;
        }
    };
    count(r.labelCalls, "to labels");
    count(r.codeCalls, "to code");
    count(r.branchLinks + r.merges, "joins");
    count(r.dataLinks, "shared data");
    count(r.innerLinks, "loops and skips");
    count(r.knownCallOuts, "calls out where traced code calls");
    count(r.callOuts - r.knownCallOuts, "calls out");
    count(r.odd, "rare in code");
    return text;
}

std::string DescribeFailure(const TrialResult& r) {
    if (!r.plausible) {
        return std::string(r.metWalk ? "runs onto the trace's walk into data" : "fails") + " at " +
               HexText(r.failedAt, 4);
    }
    if (r.opensWithText || ReadsAsText(r)) {
        return "reads as text";
    }
    return "a lone instruction that joins no traced code";
}

}  // namespace dadaze::suggest
