#pragma once
// The fuzzer's bytes read as a script: a byte or an address at a time, zeros
// once they run out, so every target can read as far as its shape needs.

#include <cstddef>
#include <cstdint>

namespace dadaze::fuzz {

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool Empty() const { return at >= size; }
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::uint16_t Address() {
        const std::uint8_t high = Byte();
        return static_cast<std::uint16_t>(high * 256 + Byte());
    }
};

}  // namespace dadaze::fuzz
