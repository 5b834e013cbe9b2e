#include "analysis/tracer.h"

#include <array>

#include "analysis/opcode_table.h"
#include "lister/hex.h"
#include "support/run_stop.h"
#include "support/text_stream.h"

namespace dadaze {

namespace {

// What a traced instruction does to the flow of control, by opcode.
enum class Flow : std::uint8_t {
    Undefined,     // no instruction starts with this byte
    Next,          // straight on to the next instruction
    End,           // RTS, RTI, SWI, JMP indexed: the path ends
    JumpExtended,  // JMP extended: mark the target, the path ends
    CallRelative,  // BSR: mark the subroutine, go on
    CallExtended,  // JSR extended: mark the subroutine, go on
    Always,        // BRA: mark the target, the path ends
    Branch,        // conditional branches: mark the target, go on
    DataDirect,    // a direct operand names a data byte, go on
    DataExtended,  // an extended operand names a data byte, go on
};

struct OpcodeFlow {
    std::uint8_t length;  // bytes of the instruction, opcode included
    Flow flow;
};

constexpr OpcodeFlow FlowFor(std::uint8_t opcode) {
    const AddrClass addrClass = ClassOf(opcode);
    if (addrClass == AddrClass::Undefined) {
        return {1, Flow::Undefined};
    }
    const auto length = static_cast<std::uint8_t>(1 + OperandLengthOf(addrClass));
    switch (opcode) {
        case 0x39:  // RTS
        case 0x3B:  // RTI
        case 0x3F:  // SWI
        case 0x6E:  // JMP indexed
            return {length, Flow::End};
        case 0x7E:
            return {length, Flow::JumpExtended};
        case 0x8D:
            return {length, Flow::CallRelative};
        case 0xBD:
            return {length, Flow::CallExtended};
        case 0x20:
            return {length, Flow::Always};
        default:
            break;
    }
    switch (addrClass) {
        case AddrClass::Relative:
            return {length, Flow::Branch};
        case AddrClass::Direct:
            return {length, Flow::DataDirect};
        case AddrClass::Extended:
            return {length, Flow::DataExtended};
        default:
            return {length, Flow::Next};
    }
}

constexpr std::array<OpcodeFlow, 256> MakeFlowTable() {
    std::array<OpcodeFlow, 256> table{};
    for (std::size_t opcode = 0; opcode < table.size(); ++opcode) {
        table[opcode] = FlowFor(static_cast<std::uint8_t>(opcode));
    }
    return table;
}

constexpr std::array<OpcodeFlow, 256> kFlowTable = MakeFlowTable();

static_assert(kFlowTable[0x20].flow == Flow::Always && kFlowTable[0x26].flow == Flow::Branch);
static_assert(kFlowTable[0xAD].flow == Flow::Next && kFlowTable[0x3E].flow == Flow::Next);
static_assert(kFlowTable[0xCE].length == 3 && kFlowTable[0x01].length == 1);

bool IsTraceable(AddressState state) {
    return state == AddressState::Loaded || state == AddressState::DataRef;
}

void WarnBadOpcode(Workspace& ws, std::uint16_t address) {
    Put(*ws.console, " Warning : Bad opcode at/near address ");
    WriteHex(*ws.console, address, 4);
    EndLine(*ws.console);
}

std::uint16_t RelativeTarget(const Workspace& ws, std::uint16_t a) {
    return static_cast<std::uint16_t>(a + 2 +
                                      SignExtend(ByteAt(ws, static_cast<std::uint16_t>(a + 1))));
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

// The validity test, visible to the walk so that it is inlined there.
inline bool StartsInstruction(const Workspace& ws, std::uint16_t address) {
    // The opcode byte is read only once its address is known to be loaded.
    if (address > 0xFFFD || StateAt(ws, address) == AddressState::Unloaded) {
        return false;
    }
    const OpcodeFlow opcode = kFlowTable[ByteAt(ws, address)];
    // Below FFFE the operand bytes never wrap; the states are read without
    // branches and only those the instruction has count.
    const bool second =
        StateAt(ws, static_cast<std::uint16_t>(address + 1)) != AddressState::Unloaded;
    const bool third =
        StateAt(ws, static_cast<std::uint16_t>(address + 2)) != AddressState::Unloaded;
    const bool operandsLoaded = (opcode.length < 2 || second) && (opcode.length < 3 || third);
    return opcode.flow != Flow::Undefined && operandsLoaded;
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
struct Step {
    bool ends = false;   // the path stops after this instruction
    bool marks = false;  // a target is to be marked first
    std::uint16_t target = 0;
    MarkRule rule = MarkRule::Jump;
};

Step StepOf(Workspace& ws, std::uint16_t a, Flow flow) {
    switch (flow) {
        case Flow::End:
            return {true, false, 0, MarkRule::Jump};
        case Flow::JumpExtended:
            return {true, true, ExtendedAddress(ws, a), MarkRule::Jump};
        case Flow::CallRelative:
            return {false, true, RelativeTarget(ws, a), MarkRule::Subroutine};
        case Flow::CallExtended:
            return {false, true, ExtendedAddress(ws, a), MarkRule::Subroutine};
        case Flow::Always:
            return {true, true, RelativeTarget(ws, a), MarkRule::Jump};
        case Flow::Branch:
            return {false, true, RelativeTarget(ws, a), MarkRule::Jump};
        case Flow::DataDirect:
            MarkData(ws, ByteAt(ws, static_cast<std::uint16_t>(a + 1)));
            return {};
        case Flow::DataExtended:
            MarkData(ws, ExtendedAddress(ws, a));
            return {};
        case Flow::Undefined:
        case Flow::Next:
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
            if (!IsTraceable(StateAt(ws, a))) {
                break;
            }
            if (!StartsInstruction(ws, a)) {
                WarnBadOpcode(ws, a);
                break;
            }
            SetState(ws, a, AddressState::Code);
            const OpcodeFlow opcode = kFlowTable[ByteAt(ws, a)];
            const auto next = static_cast<std::uint16_t>(a + opcode.length);
            const Step flow = StepOf(ws, a, opcode.flow);
            pathGoesOn = !flow.ends;
            a = next;
            if (!flow.marks) {
                continue;
            }
            if (!IsTraceable(StateAt(ws, flow.target)) &&
                StateAt(ws, flow.target) != AddressState::Unloaded) {
                // Traced already: its path would end at once, so the mark
                // takes effect without suspending this path.
                ApplyMark(ws, flow.target, flow.rule);
                continue;
            }
            if (!StartsInstruction(ws, flow.target)) {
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
    return StartsInstruction(ws, address);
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
