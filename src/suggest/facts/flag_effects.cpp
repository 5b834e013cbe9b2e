// Tests whose outcome nothing reads, found by the flag columns of the opcode table.

#include "suggest/facts/flag_effects.h"

#include "analysis/tracer.h"
#include "suggest/facts/code_facts.h"

namespace dadaze::suggest {

namespace {

constexpr int kLookAhead = 4;  // instructions followed after a test

}  // namespace

bool ReadsFlags(const Instruction& ins) {
    const bool passes = ins.flow == FlowKind::Next || ins.flow == FlowKind::Branch;
    return passes && FlagsReadBy(ins.opcode) != 0;
}

bool IsDeadTest(const Workspace& ws, const Instruction& ins) {
    // A skip byte (CPX #, BIT #) is a test that only hides the next bytes.
    if (!IsTest(ins.opcode) || IsSkipOpcode(ins.opcode)) {
        return false;
    }
    Flags pending = FlagsWrittenBy(ins.opcode);
    auto a = static_cast<std::uint16_t>(ins.address + ins.length);
    for (int step = 0; step < kLookAhead; ++step) {
        if (!IsValidInstruction(ws, a)) {
            return false;
        }
        // Past a jump, call, return or branch the flags may be read
        // anywhere: only straight-line code shows that nothing reads them.
        const Instruction next = DecodeAt(ws, a);
        if ((FlagsReadBy(next.opcode) & pending) != 0 || next.flow != FlowKind::Next ||
            IsSkipOpcode(next.opcode)) {
            return false;
        }
        pending = static_cast<Flags>(pending & ~FlagsWrittenBy(next.opcode));
        if (pending == 0) {
            return true;
        }
        a = static_cast<std::uint16_t>(a + next.length);
    }
    return false;
}

}  // namespace dadaze::suggest
