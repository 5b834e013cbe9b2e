#pragma once
// Tests whose outcome nothing reads, by the opcode table's flag columns.
// Code tests a value to branch on it; data decoded as code tests and then
// overwrites.

#include "analysis/memory_model.h"
#include "suggest/facts/decode.h"

namespace dadaze::suggest {

// Whether the instruction goes by the flags that earlier ones set and then
// goes on: a conditional branch, ADC, SBC, ROL, ROR, DAA, TPA or WAI.
bool ReadsFlags(const Instruction& ins);
// A compare or test (CMP, BIT, TST, CPX, CBA) whose every flag the next
// few instructions on its path set again before one of them reads it.
bool IsDeadTest(const Workspace& ws, const Instruction& ins);

}  // namespace dadaze::suggest
