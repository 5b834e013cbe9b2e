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
#include "suggest/trial/trial_seals.h"
#include "support/hex.h"
#include "support/text_stream.h"

namespace dadaze::suggest {

namespace {

constexpr int kQuickSteps = 48;
// Trials made again with the inline data that an earlier one found sealed.
constexpr int kSealPasses = 2;
// A run of this many printable bytes in new code is text, not instructions.
constexpr int kTextRun = 8;
// Of this many bytes at a candidate, all but one text: text, not code.
constexpr int kTextWindow = 8;
// Bytes from the candidate in which its opening lies.
constexpr int kNearStart = 16;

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

AddressState BaselineAt(const TrialBench& bench, std::uint16_t address) {
    return bench.baseline[address];
}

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

struct Judge {
    TrialBench& bench;
    bool besideDoubtful;
    std::uint16_t start;
    TrialResult result;
    std::uint16_t textEnd = 0;
    int textRun = 0;
    // The first printable byte of the run that is no one-byte operation on
    // an accumulator, or -1; and whether another such byte followed. Text
    // has letters of many kinds; shifts and rotates in a row ("HHHYHY") and
    // one instruction repeated (INS eight times, "11111111") are code.
    int textRunFirst = -1;
    bool textRunWordy = false;
    std::vector<std::uint16_t>* oddAt = nullptr;  // where the rare instructions are
};

bool Fail(Judge& judge, std::uint16_t at) {
    judge.result.plausible = false;
    judge.result.failedAt = at;
    return false;
}

// Where a path or a target lands: traced now (by the trial or before), and
// not on the trace's walk into data.
bool LandsOnCode(Judge& judge, std::uint16_t address) {
    const TrialBench& bench = judge.bench;
    if (!IsTraced(StateAt(*bench.ws, address)) || bench.sealed[address]) {
        return false;
    }
    const bool walk = MeetsWalk(bench, address, judge.besideDoubtful);
    judge.result.metWalk = judge.result.metWalk || walk;
    return !walk;
}

// PSH A, ASL B, CLR A...: the mnemonic names the accumulator.
bool IsAccumulatorOperation(const Instruction& ins) {
    const std::string_view mnemonic = MnemonicOf(ins.opcode);
    return ClassOf(ins.opcode) == AddrClass::Inherent &&
           (mnemonic.back() == 'A' || mnemonic.back() == 'B');
}

void CountText(Judge& judge, const Instruction& ins) {
    const Workspace& ws = *judge.bench.ws;
    if (ins.address != judge.textEnd) {
        judge.textRun = 0;
    }
    for (int k = 0; k < ins.length; ++k) {
        const std::uint8_t byte = ByteAt(ws, static_cast<std::uint16_t>(ins.address + k));
        if (!IsTextByte(byte)) {
            judge.textRun = 0;
            continue;
        }
        ++judge.result.printable;
        if (judge.textRun++ == 0) {
            judge.textRunFirst = -1;
            judge.textRunWordy = false;
        }
        if (k == 0 && IsAccumulatorOperation(ins)) {
            continue;
        }
        if (judge.textRunFirst < 0) {
            judge.textRunFirst = byte;
        } else if (judge.textRunFirst != byte) {
            judge.textRunWordy = true;
        }
    }
    judge.textEnd = static_cast<std::uint16_t>(ins.address + ins.length);
}

bool JudgeTarget(Judge& judge, const Instruction& ins) {
    const TrialBench& bench = judge.bench;
    TrialResult& r = judge.result;
    if (StateAt(*bench.ws, ins.target) == AddressState::Unloaded) {
        if (ins.relative) {
            return Fail(judge, ins.address);
        }
        ++r.callOuts;
        r.knownCallOuts += bench.facts->callsOutInto[BlockOf(ins.target)] ? 1 : 0;
        return true;
    }
    if (!LandsOnCode(judge, ins.target)) {
        return Fail(judge, ins.target);
    }
    if (!BaselineTraced(bench, ins.target)) {
        r.innerLinks += ins.relative && ins.flow != FlowKind::Call ? 1 : 0;
        return true;
    }
    // A BSR to a known subroutine is a call like a JSR to it.
    const bool callsSubroutine =
        ins.flow == FlowKind::Call && BaselineAt(bench, ins.target) == AddressState::SubrEntry;
    if (ins.relative && !callsSubroutine) {
        ++r.branchLinks;
    } else if (IsLabelled(BaselineAt(bench, ins.target))) {
        ++r.labelCalls;
    } else {
        ++r.codeCalls;
    }
    return true;
}

bool JudgeInstruction(Judge& judge, std::uint16_t a) {
    TrialBench& bench = judge.bench;
    const Workspace& ws = *bench.ws;
    TrialResult& r = judge.result;
    if (!Untouched(bench, a) || StartsInsideTraced(bench, a)) {
        return Fail(judge, a);
    }
    const Instruction ins = DecodeAt(ws, a);
    if (OverlapsTraced(bench, ins) || IsFill(ws, ins)) {
        return Fail(judge, a);
    }
    if (FallsThrough(ins.flow)) {
        const auto next = static_cast<std::uint16_t>(a + ins.length);
        const bool intoData = ins.flow == FlowKind::Call && bench.sealed[next];
        if (!intoData && !LandsOnCode(judge, next)) {
            return Fail(judge, next);
        }
        r.merges += BaselineTraced(bench, next) && !intoData ? 1 : 0;
    }
    if (ins.hasTarget && !JudgeTarget(judge, ins)) {
        return false;
    }
    if (ins.hasData && bench.facts->dataUsed[ins.data]) {
        ++r.dataLinks;
    }
    // What ROM code rarely holds but text and tables decode to: the table's
    // rare instructions (LF decodes to CLV, "?" to SWI, ">" to WAI; CR
    // decodes to SEC, which is not one of them), and tests whose outcome
    // nothing reads.
    if (IsRare(ins.opcode) || IsDeadTest(ws, ins)) {
        ++r.odd;
        const int from = static_cast<std::uint16_t>(a - judge.start);
        r.oddNearStart += from < kNearStart ? 1 : 0;
        judge.oddAt->push_back(a);
    }
    const StackEffect stack = StackEffectOf(ins.opcode);
    r.returns = r.returns || stack == StackEffect::Return;
    r.returnsFromInterrupt = r.returnsFromInterrupt || stack == StackEffect::ReturnFromInterrupt;
    ++r.instructions;
    r.bytes += ins.length;
    CountText(judge, ins);
    return judge.textRun < kTextRun || !judge.textRunWordy || Fail(judge, a);
}

std::size_t PageStart(std::size_t page) {
    return page * kPageSize;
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

// Judges the instructions that the trial added (on `pages`) and lists its
// calls, all of them, for the seals of the next pass.
TrialResult JudgeTrial(TrialBench& bench, std::uint16_t start,
                       const std::vector<std::size_t>& pages, bool besideDoubtful,
                       std::vector<std::uint16_t>& calls, std::vector<std::uint16_t>& oddAt) {
    Judge judge{bench, besideDoubtful, start, {}};
    judge.oddAt = &oddAt;
    judge.result.plausible = true;
    for (const std::size_t page : pages) {
        for (std::size_t k = 0; k < kPageSize; ++k) {
            const auto a = static_cast<std::uint16_t>(PageStart(page) + k);
            if (!IsTraced(StateAt(*bench.ws, a)) || BaselineTraced(bench, a)) {
                continue;
            }
            if (judge.result.plausible) {
                JudgeInstruction(judge, a);
            }
            if (FlowKindOf(ByteAt(*bench.ws, a)) == FlowKind::Call) {
                calls.push_back(a);
            }
        }
    }
    return judge.result;
}

// Traces the candidate in the copy and judges what it adds. Where it calls
// a routine that only its own trace shows to take inline data, the data is
// sealed and the trial made again.
// Whether the bytes at the candidate read as text, whatever they decode to:
// a short piece of it decodes as an instruction or two and a BRA.
bool OpensWithText(const Workspace& ws, std::uint16_t start) {
    int text = 0;
    for (int k = 0; k < kTextWindow; ++k) {
        const auto a = static_cast<std::uint16_t>(start + k);
        text += StateAt(ws, a) != AddressState::Unloaded && IsTextByte(ByteAt(ws, a)) ? 1 : 0;
    }
    return text >= kTextWindow - 1;
}

// What a trial says of its start alone.
void JudgeStart(const Workspace& ws, std::uint16_t start, TrialResult& result) {
    result.opensWithText = OpensWithText(ws, start);
    result.testsFlagsFirst = ReadsFlags(DecodeAt(ws, start));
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

// A trial traced in the copy: whether it took one pass, without seals (its
// result then holds for every start of its group), and where the rare
// instructions it judged are.
struct Traced {
    TrialResult result;
    bool onePass = false;
    std::vector<std::uint16_t> oddAt;
};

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
        traced.result = JudgeTrial(bench, address, pages, besideDoubtful, calls, traced.oddAt);
        const std::vector<Seal> more =
            pass < kSealPasses ? TrialCallSeals(bench, calls, pass == 0) : std::vector<Seal>{};
        RestorePages(bench, pages);
        if (more.empty()) {
            traced.onePass = pass == 0;
            break;
        }
        ApplySeals(bench, more);
        seals.insert(seals.end(), more.begin(), more.end());
    }
    RemoveSeals(bench, seals);
    JudgeStart(*bench.ws, address, traced.result);
    return traced;
}

// The rare instructions that a start of the group may find among its
// first bytes: those up to kNearStart bytes past an address of the group.
std::vector<std::uint16_t> OddNearGroup(const TrialBench& bench, std::int32_t group,
                                        const std::vector<std::uint16_t>& oddAt) {
    std::vector<std::uint16_t> near;
    for (const std::uint16_t a : oddAt) {
        for (int back = 0; back < kNearStart; ++back) {
            if (bench.forecast.group[static_cast<std::uint16_t>(a - back)] == group) {
                near.push_back(a);
                break;
            }
        }
    }
    return near;
}

// The result of a trial made from another start of the same group, for `start`.
TrialResult ForStart(const TrialBench& bench, std::size_t made, std::uint16_t start) {
    TrialResult result = bench.results[made];
    result.oddNearStart = 0;
    for (const std::uint16_t a : bench.oddNear[made]) {
        result.oddNearStart += static_cast<std::uint16_t>(a - start) < kNearStart ? 1 : 0;
    }
    JudgeStart(*bench.ws, start, result);
    return result;
}

// Makes the trial and keeps it; returns its index. Trials from one group
// trace the same instructions and judge them alike: one made in a single
// pass answers for them all.
std::int32_t MakeTrial(TrialBench& bench, std::uint16_t address, bool besideDoubtful) {
    const auto index = static_cast<std::int32_t>(bench.results.size());
    TrialResult rejected;
    if (Rejected(bench, address, besideDoubtful, rejected)) {
        bench.results.push_back(rejected);
        bench.oddNear.emplace_back();
        return index;
    }
    if (!bench.forecast.grouped) {
        GroupTrials(bench);
    }
    const std::int32_t group = bench.forecast.group[address];
    std::int32_t* const madeFor =
        group >= 0
            ? &bench.forecast.madeFor[besideDoubtful ? 1 : 0][static_cast<std::size_t>(group)]
            : nullptr;
    if (madeFor != nullptr && *madeFor >= 0) {
        bench.results.push_back(ForStart(bench, static_cast<std::size_t>(*madeFor), address));
        bench.oddNear.emplace_back();
        return index;
    }
    Traced traced = RunTrial(bench, address, besideDoubtful);
    bench.results.push_back(traced.result);
    if (madeFor != nullptr && traced.onePass) {
        *madeFor = index;
        bench.oddNear.push_back(OddNearGroup(bench, group, traced.oddAt));
    } else {
        bench.oddNear.emplace_back();
    }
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
    if (!bench.forecast.made[besideDoubtful ? 1 : 0]) {
        ForecastTrials(bench, besideDoubtful);
    }
    const bool surely = bench.forecast.surelyFails[besideDoubtful ? 1 : 0][address] != 0;
    return surely;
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
