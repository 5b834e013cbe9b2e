#pragma once
// A reference model of the analysis phase, for the oracles: the vectors taken
// from the image, the depth-first trace from every entry point, the final
// state of every address and the bad-opcode warnings in the order the walk
// meets them. It is written from the rules of the trace alone, as plain
// recursion over a memory of its own, and shares nothing with the product's
// tracer but the opcode table's mnemonic and class columns. Kept simple
// rather than fast.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dadaze::fuzz {

// The address states with the product's numbers; ranked Unloaded < Loaded <
// DataRef < Code < JumpTarget < SubrEntry < VectorEntry.
enum class RefState : std::uint8_t {
    Unloaded = 0,
    Loaded = 1,
    DataRef = 2,
    Code = 3,
    SubrEntry = 4,
    JumpTarget = 5,
    VectorEntry = 6,
};

enum class RefSlotState : std::uint8_t { Disabled = 0, FromImage = 1, Defined = 2 };

struct RefSlot {
    std::uint16_t address = 0;
    RefSlotState state = RefSlotState::FromImage;
};

enum RefVector { kRst = 0, kNmi = 1, kSwi = 2, kIrq = 3 };

// The target system as the model sees it: filled by a loader model, then
// analysed by RefAnalyse.
struct RefMachine {
    std::array<std::uint8_t, 65536> bytes{};
    std::array<RefState, 65536> states{};  // Unloaded or Loaded until the analysis
    std::array<RefSlot, 4> slots{};        // RST, NMI, SWI, IRQ
    std::vector<std::uint16_t> codeList;
    std::vector<std::uint16_t> subrList;
    std::vector<std::uint16_t> warnings;  // addresses of the bad-opcode warnings, in order
};

// Everything back to the start of a run: nothing loaded, slots FromImage.
void ResetMachine(RefMachine& machine);

// Resolves the vectors and traces every entry point, as the analysis phase does.
void RefAnalyse(RefMachine& machine);

// The console lines of the warnings, each with its CR LF.
std::string WarningLines(const RefMachine& machine);

// Bytes after the opcode by class, as the model counts them.
int RefOperandBytes(std::uint8_t opcode);

}  // namespace dadaze::fuzz
