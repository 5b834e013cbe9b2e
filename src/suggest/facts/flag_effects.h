#pragma once
// Which bits of the condition codes an instruction reads and which it
// sets: enough to see a test whose outcome nothing reads. Code tests a
// value to branch on it; data decoded as code tests and then overwrites.

#include <cstdint>

#include "analysis/memory_model.h"
#include "suggest/facts/decode.h"

namespace dadaze::suggest {

inline constexpr std::uint8_t kFlagC = 0x01;
inline constexpr std::uint8_t kFlagV = 0x02;
inline constexpr std::uint8_t kFlagZ = 0x04;
inline constexpr std::uint8_t kFlagN = 0x08;

struct FlagEffect {
    std::uint8_t reads = 0;
    std::uint8_t writes = 0;
};

// The opcode's effect on N, Z, V and C; calls, jumps and the interrupt
// instructions count as reading them all.
FlagEffect FlagEffectOf(std::uint8_t opcode);
// Whether the instruction goes by the flags that earlier ones set: a
// conditional branch, ADC, SBC, ROL, ROR, DAA, TPA.
bool ReadsFlags(const Instruction& ins);
// A compare or test (CMP, BIT, TST, CPX, CBA) whose every flag the next
// few instructions on its path set again before one of them reads it.
bool IsDeadTest(const Workspace& ws, const Instruction& ins);

}  // namespace dadaze::suggest
