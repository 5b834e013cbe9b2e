// The judgement of the instructions that a trial adds.

#include "suggest/trial/trial_judge.h"

#include <string_view>

#include "analysis/opcode_table.h"
#include "suggest/facts/flag_effects.h"
#include "suggest/trial/trial_checks.h"

namespace dadaze::suggest {

namespace {

// Of this many bytes at a candidate, all but one text: text, not code.
constexpr int kTextWindow = 8;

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

}  // namespace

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

void JudgeStart(const Workspace& ws, std::uint16_t start, TrialResult& result) {
    result.opensWithText = OpensWithText(ws, start);
    result.testsFlagsFirst = ReadsFlags(DecodeAt(ws, start));
}

}  // namespace dadaze::suggest
