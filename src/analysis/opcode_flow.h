#pragma once
// The flow rules of the tracer: for each opcode, what a traced instruction
// does to the flow of control and to the address its operand names, in one
// entry of a constant table; and the states that naming gives an address.
// The tracer looks an instruction up once and tells its kinds apart by the
// entry's fields and masks, not by branches, which the random mix of
// instructions in real code would mostly make guess wrong.

#include <array>
#include <cstdint>

#include "analysis/memory_model.h"
#include "analysis/opcode_table.h"
#include "analysis/trace_stack.h"

namespace dadaze {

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

// The flow rules, from the opcode table's flow kind: a jump through X ends
// the path as a return does, a call through X goes on as if it were none,
// and any other instruction that goes straight on names the data that its
// direct or extended operand addresses.
constexpr Flow FlowOf(std::uint8_t opcode) {
    switch (FlowKindOf(opcode)) {
        case FlowKind::None:
            return Flow::Undefined;
        case FlowKind::End:
        case FlowKind::JumpIndexed:
            return Flow::End;
        case FlowKind::Jump:
            return Flow::JumpExtended;
        case FlowKind::Call:
            return ClassOf(opcode) == AddrClass::Relative ? Flow::CallRelative : Flow::CallExtended;
        case FlowKind::Always:
            return Flow::Always;
        case FlowKind::Branch:
            return Flow::Branch;
        case FlowKind::Next:
        case FlowKind::CallIndexed:
            break;
    }
    switch (ClassOf(opcode)) {
        case AddrClass::Direct:
            return Flow::DataDirect;
        case AddrClass::Extended:
            return Flow::DataExtended;
        default:
            return Flow::Next;
    }
}

// What an instruction does to the state of the address its operand names:
// nothing, a data reference, or the label of a mark whose target is traced
// already. Each is a row of kNamedState.
enum class Naming : std::uint8_t { None, Data, Jump, Subroutine, Vector };

// One opcode's entry, 16 bytes.
struct alignas(16) OpcodeFlow {
    // All ones for the reading of the operand that names an address and
    // zero for the other two, so that the address is chosen without a branch.
    std::uint16_t relativeMask;
    std::uint16_t extendedMask;
    std::uint16_t directMask;
    std::uint8_t length;  // bytes of the instruction, opcode included; 1 when undefined
    Naming naming;
    MarkRule rule;  // the label that a mark of the named address gives
    bool marks;     // the named address is a target to trace and label
    bool ends;      // the path stops after this instruction
    bool defined;
    // The states of the operand bytes that the opcode does not have, as
    // all-ones bytes in the places of the three states from the opcode's on.
    std::uint32_t absentStates;
};

constexpr OpcodeFlow MakeOpcodeFlow(std::uint8_t opcode) {
    const Flow flow = FlowOf(opcode);
    OpcodeFlow entry{};
    entry.defined = flow != Flow::Undefined;
    entry.length = static_cast<std::uint8_t>(LengthOf(opcode));
    entry.absentStates = entry.length == 1 ? 0x00FFFF00u : (entry.length == 2 ? 0x00FF0000u : 0u);
    entry.rule = MarkRule::Jump;
    // An operand that names nothing is read as a relative one; its address
    // keeps its state (row None).
    bool extended = false;
    bool direct = false;
    switch (flow) {
        case Flow::JumpExtended:
            extended = true;
            entry.naming = Naming::Jump;
            entry.marks = true;
            entry.ends = true;
            break;
        case Flow::CallRelative:
            entry.naming = Naming::Subroutine;
            entry.rule = MarkRule::Subroutine;
            entry.marks = true;
            break;
        case Flow::CallExtended:
            extended = true;
            entry.naming = Naming::Subroutine;
            entry.rule = MarkRule::Subroutine;
            entry.marks = true;
            break;
        case Flow::Always:
            entry.naming = Naming::Jump;
            entry.marks = true;
            entry.ends = true;
            break;
        case Flow::Branch:
            entry.naming = Naming::Jump;
            entry.marks = true;
            break;
        case Flow::DataDirect:
            direct = true;
            entry.naming = Naming::Data;
            break;
        case Flow::DataExtended:
            extended = true;
            entry.naming = Naming::Data;
            break;
        case Flow::End:
            entry.ends = true;
            break;
        case Flow::Undefined:
        case Flow::Next:
            break;
    }
    entry.relativeMask = static_cast<std::uint16_t>(extended || direct ? 0 : 0xFFFF);
    entry.extendedMask = static_cast<std::uint16_t>(extended ? 0xFFFF : 0);
    entry.directMask = static_cast<std::uint16_t>(direct ? 0xFFFF : 0);
    return entry;
}

constexpr std::array<OpcodeFlow, 256> MakeOpcodeFlows() {
    std::array<OpcodeFlow, 256> table{};
    for (std::size_t opcode = 0; opcode < table.size(); ++opcode) {
        table[opcode] = MakeOpcodeFlow(static_cast<std::uint8_t>(opcode));
    }
    return table;
}

inline constexpr std::array<OpcodeFlow, 256> kOpcodeFlows = MakeOpcodeFlows();

static_assert(sizeof(OpcodeFlow) == 16);
static_assert(FlowOf(0x20) == Flow::Always && FlowOf(0x26) == Flow::Branch);
static_assert(FlowOf(0xAD) == Flow::Next && FlowOf(0x3E) == Flow::Next);
static_assert(kOpcodeFlows[0xCE].length == 3 && kOpcodeFlows[0x01].length == 1);
static_assert(kOpcodeFlows[0x7E].marks && kOpcodeFlows[0x7E].ends &&
              kOpcodeFlows[0x7E].extendedMask == 0xFFFF);
static_assert(kOpcodeFlows[0xBD].marks && !kOpcodeFlows[0xBD].ends);
static_assert(kOpcodeFlows[0x96].directMask == 0xFFFF && kOpcodeFlows[0x96].naming == Naming::Data);
static_assert(!kOpcodeFlows[0x00].defined && kOpcodeFlows[0x00].length == 1);

// What naming an address in some state does: the state the address takes,
// and, for a mark, whether the target is still to be traced (toTrace) or is
// not loaded at all (unloaded). A table look-up tells both without a branch
// on whether the instruction marks at all, which real code leaves to chance.
struct NamingOutcome {
    AddressState state;
    std::uint8_t toTrace;   // 1: trace the target first, its label waits
    std::uint8_t unloaded;  // 1: the target is not loaded (a bad opcode there)
};

// A row of outcomes, indexed by a state's number (eight for a power of two;
// the last is unused).
using NamingRow = std::array<NamingOutcome, 8>;

// A data reference turns Loaded into DataRef; a label goes only on an
// address that is traced already (Code or a label) and never below a higher
// one. An address not traced yet keeps its state: its mark traces it first.
constexpr NamingRow NamingRowOf(Naming naming) {
    using S = AddressState;
    NamingRow row{};
    for (std::size_t state = 0; state < row.size(); ++state) {
        row[state].state = static_cast<S>(state < 7 ? state : 0);
    }
    auto at = [&row](S state) -> NamingOutcome& { return row[static_cast<std::size_t>(state)]; };
    switch (naming) {
        case Naming::None:
            break;
        case Naming::Data:
            at(S::Loaded).state = S::DataRef;
            break;
        case Naming::Jump:
            at(S::Code).state = S::JumpTarget;
            break;
        case Naming::Subroutine:
            at(S::Code).state = S::SubrEntry;
            at(S::JumpTarget).state = S::SubrEntry;
            break;
        case Naming::Vector:
            at(S::Code).state = S::VectorEntry;
            at(S::JumpTarget).state = S::VectorEntry;
            at(S::SubrEntry).state = S::VectorEntry;
            break;
    }
    if (naming == Naming::Jump || naming == Naming::Subroutine) {
        at(S::Loaded).toTrace = 1;
        at(S::DataRef).toTrace = 1;
        at(S::Unloaded).unloaded = 1;
    }
    return row;
}

inline constexpr std::array<NamingRow, 5> kNamingRows = {
    NamingRowOf(Naming::None), NamingRowOf(Naming::Data), NamingRowOf(Naming::Jump),
    NamingRowOf(Naming::Subroutine), NamingRowOf(Naming::Vector)};

// What `naming` does to an address in `state`.
constexpr NamingOutcome OutcomeOf(Naming naming, AddressState state) {
    return kNamingRows[static_cast<std::size_t>(naming)][static_cast<std::size_t>(state)];
}

// The state that `naming` gives an address in `state`.
constexpr AddressState NamedState(Naming naming, AddressState state) {
    return OutcomeOf(naming, state).state;
}

static_assert(NamedState(Naming::Jump, AddressState::SubrEntry) == AddressState::SubrEntry);
static_assert(OutcomeOf(Naming::Subroutine, AddressState::DataRef).toTrace == 1);
static_assert(OutcomeOf(Naming::Data, AddressState::Unloaded).unloaded == 0);

constexpr Naming NamingOf(MarkRule rule) {
    switch (rule) {
        case MarkRule::Subroutine:
            return Naming::Subroutine;
        case MarkRule::Jump:
            return Naming::Jump;
        case MarkRule::Vector:
            break;
    }
    return Naming::Vector;
}

}  // namespace dadaze
