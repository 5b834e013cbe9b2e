#pragma once
// The benchmarks' random numbers: xorshift32, small, fixed, and the same
// sequence on every platform, so that every image is made alike on every run.

#include <cstdint>

namespace dadaze::bench {

struct Random {
    std::uint32_t state = 0x6800u;
    std::uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    std::uint32_t Below(std::uint32_t n) { return Next() % n; }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(Next() >> 24); }
};

}  // namespace dadaze::bench
