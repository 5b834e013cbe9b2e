#include "analysis/tracer.h"

#include "analysis/opcode_table.h"
#include "lister/hex.h"
#include "support/run_stop.h"
#include "support/text_stream.h"

namespace dadaze {

namespace {

constexpr std::uint8_t kRts = 0x39;
constexpr std::uint8_t kRti = 0x3B;
constexpr std::uint8_t kSwi = 0x3F;
constexpr std::uint8_t kJmpIndexed = 0x6E;
constexpr std::uint8_t kJmpExtended = 0x7E;
constexpr std::uint8_t kBsr = 0x8D;
constexpr std::uint8_t kJsrExtended = 0xBD;
constexpr std::uint8_t kBra = 0x20;

void WarnBadOpcode(Workspace& ws, std::uint16_t address) {
    Put(*ws.console, " Warning : Bad opcode at/near address ");
    WriteHex(*ws.console, address, 4);
    EndLine(*ws.console);
}

std::uint16_t RelativeTarget(const Workspace& ws, std::uint16_t a) {
    return static_cast<std::uint16_t>(a + 2 + SignExtend(ByteAt(ws, static_cast<std::uint16_t>(a + 1))));
}

std::uint16_t ExtendedAddress(const Workspace& ws, std::uint16_t a) {
    return static_cast<std::uint16_t>(ByteAt(ws, static_cast<std::uint16_t>(a + 1)) << 8 |
                                      ByteAt(ws, static_cast<std::uint16_t>(a + 2)));
}

void MarkData(Workspace& ws, std::uint16_t address) {
    if (StateAt(ws, address) == AddressState::Loaded) {
        SetState(ws, address, AddressState::DataRef);
    }
}

// The label a finished mark gives its target; a higher label already there stays.
void ApplyMark(Workspace& ws, std::uint16_t target, MarkRule rule) {
    const AddressState state = StateAt(ws, target);
    if (rule == MarkRule::Subroutine) {
        if (state != AddressState::VectorEntry) {
            SetState(ws, target, AddressState::SubrEntry);
        }
    } else if (rule == MarkRule::Jump) {
        if (state != AddressState::SubrEntry && state != AddressState::VectorEntry) {
            SetState(ws, target, AddressState::JumpTarget);
        }
    } else {
        SetState(ws, target, AddressState::VectorEntry);
    }
}

// What one traced instruction asks for beyond marking itself Code.
struct Flow {
    bool ends = false;     // the path stops after this instruction
    bool marks = false;    // a target is to be marked first
    std::uint16_t target = 0;
    MarkRule rule = MarkRule::Jump;
};

Flow FlowOf(Workspace& ws, std::uint16_t a, std::uint8_t opcode, AddrClass addrClass) {
    switch (opcode) {
        case kRts:
        case kRti:
        case kSwi:
        case kJmpIndexed:
            return {true, false, 0, MarkRule::Jump};
        case kJmpExtended:
            return {true, true, ExtendedAddress(ws, a), MarkRule::Jump};
        case kBsr:
            return {false, true, RelativeTarget(ws, a), MarkRule::Subroutine};
        case kJsrExtended:
            return {false, true, ExtendedAddress(ws, a), MarkRule::Subroutine};
        case kBra:
            return {true, true, RelativeTarget(ws, a), MarkRule::Jump};
        default:
            break;
    }
    switch (addrClass) {
        case AddrClass::Relative:
            return {false, true, RelativeTarget(ws, a), MarkRule::Jump};
        case AddrClass::Direct:
            MarkData(ws, ByteAt(ws, static_cast<std::uint16_t>(a + 1)));
            break;
        case AddrClass::Extended:
            MarkData(ws, ExtendedAddress(ws, a));
            break;
        default:
            break;
    }
    return {};
}

// The depth-first walk from `start`. A target met on the way suspends the
// path on ws.traceStack until the target's own path, with everything it
// names, is finished and labelled; then the path resumes (or ends).
void Walk(Workspace& ws, std::uint16_t start) {
    TraceFrame* const stack = ws.traceStack.get();
    std::size_t depth = 0;
    std::uint16_t a = start;
    for (;;) {
        bool pathGoesOn = true;
        while (pathGoesOn) {
            const AddressState state = StateAt(ws, a);
            if (state != AddressState::Loaded && state != AddressState::DataRef) {
                break;
            }
            if (!IsValidInstruction(ws, a)) {
                WarnBadOpcode(ws, a);
                break;
            }
            SetState(ws, a, AddressState::Code);
            const std::uint8_t opcode = ByteAt(ws, a);
            const AddrClass addrClass = ClassOf(opcode);
            const auto next = static_cast<std::uint16_t>(a + 1 + OperandLengthOf(addrClass));
            const Flow flow = FlowOf(ws, a, opcode, addrClass);
            pathGoesOn = !flow.ends;
            a = next;
            if (!flow.marks) {
                continue;
            }
            if (!IsValidInstruction(ws, flow.target)) {
                WarnBadOpcode(ws, flow.target);
                continue;
            }
            if (depth == kTraceStackDepth) {
                // Cannot happen: every frame waits at a distinct Code address.
                StopRun(202, "Run-time error 202 : trace nested too deeply");
            }
            stack[depth++] = TraceFrame{flow.target, next, flow.rule, flow.ends};
            a = flow.target;
            pathGoesOn = true;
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
    if (address > 0xFFFD || StateAt(ws, address) == AddressState::Unloaded) {
        return false;
    }
    const AddrClass addrClass = ClassOf(ByteAt(ws, address));
    if (addrClass == AddrClass::Undefined) {
        return false;
    }
    for (int i = 1; i <= OperandLengthOf(addrClass); ++i) {
        if (StateAt(ws, static_cast<std::uint16_t>(address + i)) == AddressState::Unloaded) {
            return false;
        }
    }
    return true;
}

void Trace(Workspace& ws, std::uint16_t address) { Walk(ws, address); }

void MarkSubroutine(Workspace& ws, std::uint16_t target) {
    MarkEntry(ws, target, MarkRule::Subroutine);
}

void MarkJumpTarget(Workspace& ws, std::uint16_t target) { MarkEntry(ws, target, MarkRule::Jump); }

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
    ResolveVectorsFromImage(ws, ws.rstSlot, 0xFFFE);
    ResolveVectorsFromImage(ws, ws.nmiSlot, 0xFFFC);
    ResolveVectorsFromImage(ws, ws.swiSlot, 0xFFFA);
    ResolveVectorsFromImage(ws, ws.irqSlot, 0xFFF8);
    for (VectorSlot* slot : {&ws.rstSlot, &ws.nmiSlot, &ws.swiSlot, &ws.irqSlot}) {
        TraceVectorEntries(ws, *slot);
    }
    for (int i = 0; i < ws.codeCount; ++i) {
        MarkJumpTarget(ws, ws.codeList[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < ws.subrCount; ++i) {
        MarkSubroutine(ws, ws.subrList[static_cast<std::size_t>(i)]);
    }
}

}  // namespace dadaze
