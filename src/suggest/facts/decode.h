#pragma once
// Instructions as the finders see them, decoded through the opcode table.
// Each holds its length, its flow kind (with the jumps and calls through X,
// which the finders look for and the tracer does not follow) and the
// addresses its operand names.

#include <cstdint>

#include "analysis/memory_model.h"
#include "analysis/opcode_table.h"

namespace dadaze::suggest {

struct Instruction {
    std::uint16_t address = 0;
    std::uint8_t opcode = 0;
    std::uint8_t length = 1;  // bytes, opcode included
    FlowKind flow = FlowKind::None;
    bool hasTarget = false;  // a branch, JMP, JSR or BSR target
    std::uint16_t target = 0;
    bool hasData = false;  // a direct or extended data operand
    std::uint16_t data = 0;
    bool relative = false;  // the target is a relative branch's
};

// The instruction at `address`; meaningful where IsValidInstruction holds.
Instruction DecodeAt(const Workspace& ws, std::uint16_t address);
// Whether the state is that of a traced instruction's first byte.
bool IsTraced(AddressState state);
// Whether the state carries a label: a call, jump, CODE, SUBR or vector target.
bool IsLabelled(AddressState state);
// The byte or the 16-bit word (high byte first) at an address.
std::uint16_t WordAt(const Workspace& ws, std::uint16_t address);
// Whether both bytes of the word at `address` are loaded.
bool WordLoaded(const Workspace& ws, std::uint16_t address);
// Printable ASCII.
bool IsPrintable(std::uint8_t byte);
// Printable ASCII, and the CR and LF that start and end lines of text.
bool IsTextByte(std::uint8_t byte);

}  // namespace dadaze::suggest
