#pragma once
// One MC6800 instruction as the finders see it: its length, what it does to
// the flow of control, and the addresses its operand names. The tracer keeps
// its own flow table; this one also tells indexed jumps and calls apart,
// which the finders look for and the tracer does not follow.

#include <cstdint>

#include "analysis/memory_model.h"

namespace dadaze::suggest {

enum class Flow : std::uint8_t {
    Undefined,    // no instruction starts with this byte
    Next,         // straight on
    End,          // RTS, RTI, SWI: the path ends
    Jump,         // JMP extended: to the target, the path ends
    Call,         // JSR extended, BSR: to the target, then on
    Always,       // BRA: to the target, the path ends
    Branch,       // conditional branch: to the target or on
    JumpIndexed,  // JMP n,X: the path ends where the trace cannot see
    CallIndexed,  // JSR n,X: a call the trace cannot see, then on
};

struct Instruction {
    std::uint16_t address = 0;
    std::uint8_t opcode = 0;
    std::uint8_t length = 1;  // bytes, opcode included
    Flow flow = Flow::Undefined;
    bool hasTarget = false;  // a branch, JMP, JSR or BSR target
    std::uint16_t target = 0;
    bool hasData = false;  // a direct or extended data operand
    std::uint16_t data = 0;
    bool relative = false;  // the target is a relative branch's
};

// The instruction at `address`; meaningful where IsValidInstruction holds.
Instruction DecodeAt(const Workspace& ws, std::uint16_t address);
// The opcode's length in bytes (1 for an undefined opcode).
std::uint8_t LengthOf(std::uint8_t opcode);
// Whether the path goes on to the next instruction after this one.
bool FallsThrough(Flow flow);
// Whether the state is that of a traced instruction's first byte.
bool IsTraced(AddressState state);
// Whether the state carries a label: a call, jump, CODE, SUBR or vector target.
bool IsLabelled(AddressState state);
// The byte or the 16-bit word (high byte first) at an address.
std::uint16_t WordAt(const Workspace& ws, std::uint16_t address);
// Whether both bytes of the word at `address` are loaded.
bool WordLoaded(const Workspace& ws, std::uint16_t address);

}  // namespace dadaze::suggest
