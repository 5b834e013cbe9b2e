#pragma once
// The round trip's tools: memory as the loaded images or crasm's S-records
// give it, crasm run on a source, and the two memories compared address by
// address.

#include <array>
#include <string>

#include "run_binary.h"

namespace dadaze::test {

// Target memory as bytes 0 to 255, or -1 where nothing is (loaded or assembled).
using Memory = std::array<int, 65536>;

Memory EmptyMemory();

// `image` loaded at `start`, wrapping round at FFFF.
Memory LoadedMemory(const std::string& image, int start);

// The bytes of crasm's S-records; each byte must be written once only.
Memory FromSRecords(const std::string& records);

// Assembles `source` with crasm in `dir`; a missing crasm or any error or
// warning fails the test.
Memory Assemble(const TempDir& dir, const std::string& source);

// Every address must hold the same byte, or nothing, in both.
void ExpectSameMemory(const Memory& assembled, const Memory& loaded);

}  // namespace dadaze::test
