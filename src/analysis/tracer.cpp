#include "analysis/tracer.h"

#include "analysis/any_order_trace.h"
#include "analysis/trace_step.h"
#include "support/hex.h"
#include "support/run_stop.h"
#include "support/text_stream.h"

namespace dadaze {

namespace {

void WarnBadOpcode(Workspace& ws, std::uint16_t address) {
    Put(*ws.console, kBadOpcodeWarning);
    WriteHex(*ws.console, address, 4);
    EndLine(*ws.console);
}

// The label a finished mark gives its target; a higher label already there stays.
void ApplyMark(Workspace& ws, std::uint16_t target, MarkRule rule) {
    SetState(ws, target, NamedState(NamingOf(rule), StateAt(ws, target)));
}

// The depth-first walk from `start`. A target met on the way suspends the
// path on ws.traceStack until the target's own path, with everything it
// names, is finished and labelled; then the path resumes (or ends).
void Walk(Workspace& ws, std::uint16_t start) {
    TraceFrame* const stack = TraceStackOf(ws);
    std::size_t depth = 0;
    std::uint32_t a = start;
    for (;;) {
        PathPages pages = PagesAt(ws, a);
        for (;;) {
            const Fetched fetched = FetchAt(ws, pages, a);
            if (!IsTraceable(fetched.State())) {
                break;
            }
            const OpcodeFlow& opcode = kOpcodeFlows[fetched.Opcode()];
            if (!IsComplete(opcode, fetched)) {
                WarnBadOpcode(ws, static_cast<std::uint16_t>(a));
                break;
            }
            pages.states[a & 0xFF] = AddressState::Code;
            const std::uint16_t named = NamedAddress(opcode, a, fetched);
            const AddressState namedState = StateAt(ws, named);
            // Every instruction stores the state of the address it names, most
            // of them unchanged: cheaper than a branch that guesses wrong. A
            // target not traced yet keeps its state until its mark is done.
            const NamingOutcome outcome = OutcomeOf(opcode.naming, namedState);
            SetState(ws, named, outcome.state);
            const std::uint32_t next = (a + opcode.length) & 0xFFFF;
            if ((outcome.toTrace | outcome.unloaded) != 0) {
                if (!StartsInstructionAt(ws, named)) {
                    WarnBadOpcode(ws, named);
                } else {
                    if (depth == kTraceStackDepth) {
                        // Cannot happen: every frame waits at a distinct Code address.
                        StopRun(kExitTraceTooDeep,
                                RunTimeError(kExitTraceTooDeep, "trace nested too deeply"));
                    }
                    stack[depth++] = TraceFrame{named, static_cast<std::uint16_t>(next),
                                                opcode.rule, opcode.ends};
                    a = named;
                    pages = PagesAt(ws, a);
                    continue;
                }
            }
            if (opcode.ends) {
                break;
            }
            pages = PagesFor(ws, pages, a, next);
            a = next;
        }
        // This path has ended: finish the marks that waited for it.
        for (;;) {
            if (depth == 0) {
                return;
            }
            const TraceFrame frame = stack[--depth];
            ApplyMark(ws, frame.target, frame.rule);
            if (!frame.pathEnds) {
                a = frame.resume;
                break;
            }
        }
    }
}

void MarkEntry(Workspace& ws, std::uint16_t target, MarkRule rule) {
    if (!IsValidInstruction(ws, target)) {
        WarnBadOpcode(ws, target);
        return;
    }
    Walk(ws, target);
    ApplyMark(ws, target, rule);
}

}  // namespace

bool IsValidInstruction(const Workspace& ws, std::uint16_t address) {
    return StartsInstructionAt(ws, address);
}

void Trace(Workspace& ws, std::uint16_t address) {
    Walk(ws, address);
}

void MarkSubroutine(Workspace& ws, std::uint16_t target) {
    MarkEntry(ws, target, MarkRule::Subroutine);
}

void MarkJumpTarget(Workspace& ws, std::uint16_t target) {
    MarkEntry(ws, target, MarkRule::Jump);
}

void ResolveVectorsFromImage(Workspace& ws, VectorSlot& slot, std::uint16_t location) {
    const auto low = static_cast<std::uint16_t>(location + 1);
    if (slot.state != VectorState::FromImage || StateAt(ws, location) == AddressState::Unloaded ||
        StateAt(ws, low) == AddressState::Unloaded) {
        return;
    }
    slot.address = static_cast<std::uint16_t>(ByteAt(ws, location) << 8 | ByteAt(ws, low));
    slot.state = VectorState::Defined;
}

void TraceVectorEntries(Workspace& ws, VectorSlot& slot) {
    if (slot.state != VectorState::Defined || !IsValidInstruction(ws, slot.address)) {
        return;
    }
    Walk(ws, slot.address);
    ApplyMark(ws, slot.address, MarkRule::Vector);
}

void RunAnalysis(Workspace& ws) {
    for (const Vector vector : kVectors) {
        ResolveVectorsFromImage(ws, SlotOf(ws, vector), FactsOf(vector).location);
    }
    // Where no warning is due the order of the walk shows nowhere, and the
    // walk in any order is the quicker one.
    if (TraceInAnyOrder(ws)) {
        return;
    }
    UndoTrace(ws);
    for (VectorSlot& slot : ws.vectorSlots) {
        TraceVectorEntries(ws, slot);
    }
    for (int i = 0; i < ws.codeCount; ++i) {
        MarkJumpTarget(ws, ws.codeList[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < ws.subrCount; ++i) {
        MarkSubroutine(ws, ws.subrList[static_cast<std::size_t>(i)]);
    }
}

}  // namespace dadaze
