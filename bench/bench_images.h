#pragma once
// The benchmark's 64 KB images, made the same way on every run: one of dense
// MC6800 code that the trace covers completely, one of pure data.

#include <cstdint>
#include <string>
#include <vector>

namespace dadaze::bench {

inline constexpr std::size_t kImageSize = 0x10000;

struct BenchImage {
    std::vector<std::uint8_t> bytes;         // all 65,536 bytes, loaded at 0000
    std::vector<std::uint16_t> codeEntries;  // instructions that follow a path's end
    bool resetFromImage = false;             // RST is taken from FFFE; the other vectors are off
};

// Straight-line code full of conditional branches, BSR and JSR calls, and
// direct and extended data references; every branch and call lands on an
// instruction start. Each path end (RTS, JMP, BRA) is followed by an
// instruction listed in codeEntries, so RST (0000, from FFFE) plus those
// entries reach every byte but FFFE-FFFF.
BenchImage MakeCodeImage();
// Pseudo-random bytes and no entry points: one data block of 8,192 FCB lines.
BenchImage MakeDataImage();
// The two images, made once.
const BenchImage& CodeImage();
const BenchImage& DataImage();
// A command file that loads `imageName` at 0000, switches the vectors off
// (all but RST for code) and names the image's entries as CODE lines.
std::string CommandFileFor(const BenchImage& image, const std::string& imageName);

}  // namespace dadaze::bench
