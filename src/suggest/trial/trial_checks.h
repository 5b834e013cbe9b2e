#pragma once
// The checks of one new instruction against the copy's baseline.
// The checks that a trial's new instruction must pass against the code
// traced before it, shared by the judgement of a trial and by the forecast
// of every trial of a round.

#include <cstdint>

#include "suggest/trial/trial.h"

namespace dadaze::suggest {

// The address's state as the trace before the round left it.
inline AddressState BaselineAt(const TrialBench& bench, std::uint16_t address) {
    return bench.baseline[address];
}
bool BaselineTraced(const TrialBench& bench, std::uint16_t address);
// A byte that no sound traced instruction reads as data or starts at; the
// trace's walk into data names bytes as data at random.
bool Untouched(const TrialBench& bench, std::uint16_t address);
// Whether the address lies in the operand of a traced instruction that it
// may not overlap.
bool StartsInsideTraced(const TrialBench& bench, std::uint16_t address);
// Whether a byte of the new instruction is the start of another instruction
// traced in the copy now that it may not overlap.
bool OverlapsTraced(const TrialBench& bench, const Instruction& ins);
// Three bytes of one value: fill, not an instruction.
bool IsFill(const Workspace& ws, const Instruction& ins);
// Whether a path that lands on `address` meets the trace's walk into data,
// which it may not unless the trial is made beside that walk.
bool MeetsWalk(const TrialBench& bench, std::uint16_t address, bool besideDoubtful);

}  // namespace dadaze::suggest
