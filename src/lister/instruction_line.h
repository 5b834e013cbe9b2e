#pragma once
// The columns of a listing line written one at a time: the label or operand
// address field, and the mnemonic and operand of one instruction. The
// listing walk assembles whole lines from the same pieces (line_assembly.h).

#include <cstdint>

#include "analysis/memory_model.h"

namespace dadaze {

// The label column (labelMode) or an operand address, with its blanks.
void WriteAddressField(Workspace& ws, std::uint16_t address, bool labelMode, bool showAddresses);
// Mnemonic, operand and line end of the instruction at listAddress, which
// then moves past the instruction.
void WriteInstructionLine(Workspace& ws, std::int32_t& listAddress, bool showAddresses);

}  // namespace dadaze
