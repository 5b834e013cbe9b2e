#pragma once
// Vectors at the end of an image. Many boards put a small ROM below FFF8 and
// mirror its last eight bytes there, so the four vectors are the image's
// last four words: IRQ, SWI, NMI, RST, high byte first. Looked for when
// nothing is traced at all.

#include <array>
#include <cstdint>

#include "analysis/memory_model.h"

namespace dadaze::suggest {

struct ImageEndVectors {
    std::uint16_t imageStart = 0;  // the loaded run whose last eight bytes they are
    std::uint16_t imageEnd = 0;
    std::array<std::uint16_t, 4> words{};  // IRQ, SWI, NMI, RST
    std::array<bool, 4> suggested{};       // a line for the slot is to be written
};

inline constexpr std::array<const char*, 4> kVectorNames = {"IRQ", "SWI", "NMI", "RST"};

// The highest loaded run, ending below FFFF, whose last four words look like
// the vectors: the RST word and every word that points into loaded memory
// start plausible code. Only slots still to be taken from the image get lines.
bool FindVectorsAtImageEnd(const Workspace& ws, ImageEndVectors& found);

// The slot of vector i (0 IRQ to 3 RST).
const VectorSlot& VectorSlotOf(const Workspace& ws, int i);
VectorSlot& VectorSlotOf(Workspace& ws, int i);

}  // namespace dadaze::suggest
