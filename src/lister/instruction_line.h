#pragma once
// The columns of a listing line: the label or operand address field, and the
// mnemonic and operand of one instruction.

#include <cstdint>

#include "analysis/memory_model.h"

namespace dadaze {

// The label column (labelMode) or an operand address, with its blanks.
void WriteAddressField(Workspace& ws, std::uint16_t address, bool labelMode, bool showAddresses);
// The same two as text appended in place at `at` (room for a whole line
// reserved by the caller); each gives the end of what it wrote.
// AppendInstruction also gives the instruction's length in bytes.
char* AppendAddressField(char* at, const Workspace& ws, std::uint16_t address, bool labelMode,
                         bool showAddresses);
char* AppendInstruction(char* at, const Workspace& ws, std::uint16_t address, int& length);

// Mnemonic, operand and line end of the instruction at listAddress, which
// then moves past the instruction.
void WriteInstructionLine(Workspace& ws, std::int32_t& listAddress, bool showAddresses);

}  // namespace dadaze
