// The checks of one new instruction against the code traced before the trial.

#include "suggest/trial/trial_checks.h"

#include "suggest/facts/code_facts.h"

namespace dadaze::suggest {

namespace {

// A traced instruction of the baseline that a candidate may not overlap.
// Doubtful ones do not count: they are the trace's walk into data, which
// the real code under them overlaps as a matter of course.
bool Blocks(const TrialBench& bench, std::uint16_t start) {
    return !bench.facts->doubtful[start] && !IsSkipOpcode(ByteAt(*bench.ws, start));
}

}  // namespace

bool BaselineTraced(const TrialBench& bench, std::uint16_t address) {
    return IsTraced(bench.baseline[address]);
}

bool Untouched(const TrialBench& bench, std::uint16_t address) {
    const AddressState state = bench.baseline[address];
    return state == AddressState::Loaded ||
           (state == AddressState::DataRef && !bench.facts->dataUsed[address]);
}

bool StartsInsideTraced(const TrialBench& bench, std::uint16_t address) {
    const std::uint8_t back = bench.facts->inside[address];
    return back != 0 && Blocks(bench, static_cast<std::uint16_t>(address - back));
}

bool OverlapsTraced(const TrialBench& bench, const Instruction& ins) {
    if (IsSkipOpcode(ins.opcode)) {
        return false;
    }
    for (int k = 1; k < ins.length; ++k) {
        const auto operand = static_cast<std::uint16_t>(ins.address + k);
        const bool doubtful = BaselineTraced(bench, operand) && bench.facts->doubtful[operand];
        if (IsTraced(StateAt(*bench.ws, operand)) && !doubtful) {
            return true;
        }
    }
    return false;
}

bool IsFill(const Workspace& ws, const Instruction& ins) {
    return ins.length == 3 &&
           ByteAt(ws, static_cast<std::uint16_t>(ins.address + 1)) == ins.opcode &&
           ByteAt(ws, static_cast<std::uint16_t>(ins.address + 2)) == ins.opcode;
}

bool MeetsWalk(const TrialBench& bench, std::uint16_t address, bool besideDoubtful) {
    return BaselineTraced(bench, address) && bench.facts->walked[address] && !besideDoubtful;
}

}  // namespace dadaze::suggest
