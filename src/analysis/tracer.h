#pragma once
// The code tracer: follows the flow of control from every entry point and
// marks instruction starts (Code), their labels (SubrEntry, JumpTarget,
// VectorEntry) and the data they address (DataRef). The walk is depth-first:
// a target's whole mark is finished before the path that named it goes on.

#include <cstdint>
#include <string_view>

#include "analysis/memory_model.h"

namespace dadaze {

// What the trace says, followed by the address in 4 hex digits, of an entry
// or a target that does not start a whole, defined instruction.
inline constexpr std::string_view kBadOpcodeWarning = " Warning : Bad opcode at/near address ";

// Whether a complete, defined instruction starts at the address.
bool IsValidInstruction(const Workspace& ws, std::uint16_t address);
// Follows one path of straight-line flow from the address, with every mark it meets.
void Trace(Workspace& ws, std::uint16_t address);
// Traces a call target or SUBR entry and labels it SubrEntry.
void MarkSubroutine(Workspace& ws, std::uint16_t target);
// Traces a jump or branch target or CODE entry and labels it JumpTarget.
void MarkJumpTarget(Workspace& ws, std::uint16_t target);
// Takes a FromImage slot's entry from the image when both vector bytes are loaded.
void ResolveVectorsFromImage(Workspace& ws, VectorSlot& slot, std::uint16_t location);
// Traces a Defined slot's entry and labels it VectorEntry.
void TraceVectorEntries(Workspace& ws, VectorSlot& slot);
// The whole analysis phase: vectors resolved, vectors traced, CODE, then SUBR entries.
void RunAnalysis(Workspace& ws);

}  // namespace dadaze
