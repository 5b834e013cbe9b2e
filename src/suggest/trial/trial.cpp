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
                       std::vector<std::uint16_t>& calls, std::vector<std::uint16_t>& oddAt,
                       std::vector<std::uint16_t>& added) {
    Judge judge{bench, besideDoubtful, start, {}};
    judge.oddAt = &oddAt;
    judge.result.plausible = true;
    for (const std::size_t page : pages) {
        for (std::size_t k = 0; k < kPageSize; ++k) {
            const auto a = static_cast<std::uint16_t>(PageStart(page) + k);
            if (!IsTraced(StateAt(*bench.ws, a)) || BaselineTraced(bench, a)) {
                continue;
            }
            added.push_back(a);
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
    std::vector<std::uint16_t> added;  // the instructions it traced
    // Before each later pass, the bytes sealed so far, in address order.
    std::vector<std::vector<std::uint16_t>> sealed;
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
        traced.added.clear();
        traced.result =
            JudgeTrial(bench, address, pages, besideDoubtful, calls, traced.oddAt, traced.added);
        const std::vector<Seal> more =
            pass < kSealPasses ? TrialCallSeals(bench, calls, pass == 0) : std::vector<Seal>{};
        RestorePages(bench, pages);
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

// The rare instructions that a start of the group may find among its
// first bytes: those up to kNearStart bytes past an address of the group.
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

// Whether a path of the instruction lands on the trace's walk into data.
bool LandsOnWalk(const TrialBench& bench, const Instruction& ins, bool besideDoubtful) {
    const auto next = static_cast<std::uint16_t>(ins.address + ins.length);
    return (FallsThrough(ins.flow) && MeetsWalk(bench, next, besideDoubtful)) ||
           (ins.hasTarget && MeetsWalk(bench, ins.target, besideDoubtful));
}

// Whether an instruction of the extension may pass over inline data (the
// trial may then take another pass) or meet the walk into data.
bool MayMeet(TrialBench& bench, const Instruction& ins, bool besideDoubtful) {
    return (ins.flow == FlowKind::Call && TakesReturnAddressFirst(bench, ins.target)) ||
           LandsOnWalk(bench, ins, besideDoubtful);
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

// Keeps the trial as its mode's reach when it is made from the largest
// group, in one pass (it passed over no inline data), met no walk into data
// (a plausible trial meets none), and is large enough. A trial whose paths run into a reach
// that fails fails too.
void KeepReach(TrialBench& bench, const Traced& traced, bool besideDoubtful, std::int32_t group,
               std::int32_t index) {
    const int mode = besideDoubtful ? 1 : 0;
    TrialReach& reach = bench.reach[mode];
    if (!traced.onePass || group < 0 || group != bench.forecast.largestGroup ||
        traced.added.size() < kLeastReach ||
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

// The instructions that a trial from `start` adds to the reach, when its
// paths run into the reach's group, and they are few; empty otherwise. Marked in bench.extension.
std::vector<std::uint16_t> Extension(TrialBench& bench, const TrialReach& reach,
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
            if (reach.traced[w]) {
                // Every instruction of the reach leads only into the reach;
                // one of its group leads to all of it.
                joins = joins || bench.forecast.group[w] == reach.group;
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

// What the judgement of a trial told from a reach comes to.
enum class Told : std::uint8_t {
    Plausible,
    Fails,   // not plausible, and it met no walk into data
    Unknown  // the trial must be made to tell
};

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
    bool overlapped = false;
    for (const std::uint16_t a : extension) {
        if (MayMeet(bench, DecodeAt(*bench.ws, a), besideDoubtful)) {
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

// The trial from `start` told from the mode's reach, without tracing it
// again, where its paths run into the reach's group; false where it must be made.
Told TrialByReach(TrialBench& bench, std::uint16_t start, bool besideDoubtful,
                  TrialResult& result) {
    const int mode = besideDoubtful ? 1 : 0;
    TrialReach& reach = bench.reach[mode];
    if (reach.result < 0 || reach.traced[start]) {
        return Told::Unknown;
    }
    if (bench.extension.empty()) {
        bench.extension.assign(kMemorySize, false);
    }
    std::vector<std::uint16_t> extension = Extension(bench, reach, start);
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

// Trials are told from others, or forecast, once the round's trials have
// traced as many instructions as memory has addresses: before, they cost
// less than what telling them needs.
bool TellsFromOthers(const TrialBench& bench) {
    return bench.tellFromOthers && bench.tracedInRound >= kMemorySize;
}

constexpr std::size_t kSealedGroupingsKept = 4;

// The groups of a later pass with those bytes sealed, made once for the
// last few sets of seals.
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

// Keeps a trial made in more than one pass for its group.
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

// The reach is the trial from the largest group, made when first wanted
// where that group is large.
void MakeReach(TrialBench& bench, std::uint16_t start, bool besideDoubtful) {
    if (!TellsFromOthers(bench)) {
        return;
    }
    if (!bench.forecast.grouped) {
        GroupTrials(bench);
    }
    const int mode = besideDoubtful ? 1 : 0;
    const std::int32_t core = bench.forecast.largestAt;
    if (bench.reach[mode].result < 0 && bench.forecast.largestSize >= kLeastReach &&
        core != start && bench.cached[mode][static_cast<std::size_t>(core)] < 0) {
        TrialFrom(bench, static_cast<std::uint16_t>(core), besideDoubtful);
    }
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
    if (group >= 0) {
        const std::int32_t sealed =
            bench.sealedFor[besideDoubtful ? 1 : 0][static_cast<std::size_t>(group)];
        if (sealed >= 0 &&
            SamePasses(bench, bench.sealedTrials[static_cast<std::size_t>(sealed)], address)) {
            const SealedTrial& made = bench.sealedTrials[static_cast<std::size_t>(sealed)];
            TrialResult result = bench.results[static_cast<std::size_t>(made.result)];
            result.oddNearStart = 0;
            for (const std::uint16_t a : made.oddNear) {
                result.oddNearStart += static_cast<std::uint16_t>(a - address) < kNearStart ? 1 : 0;
            }
            JudgeStart(*bench.ws, address, result);
            bench.results.push_back(result);
            bench.oddNear.emplace_back();
            return index;
        }
    }
    TrialResult told;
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
    KeepReach(bench, traced, besideDoubtful, group, index);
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
