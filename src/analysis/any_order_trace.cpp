#include "analysis/any_order_trace.h"

#include <algorithm>

#include "analysis/trace_step.h"

namespace dadaze {

namespace {

// A path from `a` straight on to its end. Every target that it names and
// that is still to be traced goes on the stack. False where the walk in
// order would write a warning.
//
// Every instruction pushes at most one frame and is traced once in a run,
// so the depth stays below 65,536 + 1 (kTraceStackDepth) for an entry.
bool WalkStraightOn(Workspace& ws, std::uint32_t a, TraceFrame* stack, std::size_t& depth) {
    PathPages pages = PagesAt(ws, a);
    for (;;) {
        const Fetched fetched = FetchAt(ws, pages, a);
        if (!IsTraceable(fetched.State())) {
            return true;
        }
        const OpcodeFlow& opcode = kOpcodeFlows[fetched.Opcode()];
        if (!IsComplete(opcode, fetched)) {
            return false;
        }
        pages.states[a & 0xFF] = AddressState::Code;
        const std::uint16_t named = NamedAddress(opcode, a, fetched);
        const AddressState namedState = StateAt(ws, named);
        // Every instruction stores the state of the address it names, most
        // of them unchanged, and always writes a frame, which counts only
        // for a target still to be traced: all without a branch on what the
        // instruction is, which real code leaves to chance.
        const NamingOutcome outcome = OutcomeOf(opcode.naming, namedState);
        SetState(ws, named, outcome.state);
        if (outcome.unloaded != 0) {
            return false;
        }
        stack[depth] = TraceFrame{named, 0, opcode.rule, false};
        depth += outcome.toTrace;
        if (opcode.ends) {
            return true;
        }
        const std::uint32_t next = (a + opcode.length) & 0xFFFF;
        pages = PagesFor(ws, pages, a, next);
        a = next;
    }
}

// One entry with everything that it reaches. A target is labelled once its
// own path is traced, or at once when another path traced it first.
bool TraceEntry(Workspace& ws, std::uint16_t entry, MarkRule rule) {
    TraceFrame* const stack = TraceStackOf(ws);
    stack[0] = TraceFrame{entry, 0, rule, false};
    std::size_t depth = 1;
    while (depth > 0) {
        const TraceFrame frame = stack[--depth];
        if (!IsTraced(StateAt(ws, frame.target)) &&
            (!StartsInstructionAt(ws, frame.target) ||
             !WalkStraightOn(ws, frame.target, stack, depth))) {
            return false;
        }
        SetState(ws, frame.target, NamedState(NamingOf(frame.rule), StateAt(ws, frame.target)));
    }
    return true;
}

}  // namespace

bool TraceInAnyOrder(Workspace& ws) {
    for (const VectorSlot& slot : ws.vectorSlots) {
        // A Defined vector that does not start a valid instruction is passed
        // over without a message.
        if (slot.state == VectorState::Defined && StartsInstructionAt(ws, slot.address) &&
            !TraceEntry(ws, slot.address, MarkRule::Vector)) {
            return false;
        }
    }
    for (int i = 0; i < ws.codeCount; ++i) {
        if (!TraceEntry(ws, ws.codeList[static_cast<std::size_t>(i)], MarkRule::Jump)) {
            return false;
        }
    }
    for (int i = 0; i < ws.subrCount; ++i) {
        if (!TraceEntry(ws, ws.subrList[static_cast<std::size_t>(i)], MarkRule::Subroutine)) {
            return false;
        }
    }
    return true;
}

void UndoTrace(Workspace& ws) {
    // Before the analysis every address is Unloaded or Loaded, and the trace
    // changes only loaded ones.
    for (const auto& page : ws.states.pages) {
        for (AddressState& state : *page) {
            state = std::min(state, AddressState::Loaded);
        }
    }
}

}  // namespace dadaze
