#pragma once
// The finder of the four vectors at the end of an image.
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
    std::array<std::uint16_t, kVectorCount> words{};  // by Vector
    std::array<bool, kVectorCount> suggested{};       // a line for the slot is to be written
};

// Where the image holds a vector's word: as FFF8-FFFF hold the four.
constexpr std::uint16_t WordAddressOf(const ImageEndVectors& vectors, Vector vector) {
    return static_cast<std::uint16_t>(vectors.imageEnd - 7 +
                                      (FactsOf(vector).location - kFirstVectorLocation));
}

// The highest loaded run, ending below FFFF, whose last four words look like
// the vectors: the RST word and every word that points into loaded memory
// start plausible code. Only slots still to be taken from the image get lines.
bool FindVectorsAtImageEnd(const Workspace& ws, ImageEndVectors& found);

}  // namespace dadaze::suggest
