#pragma once
// The run's store: the Workspace with the 64 KB target memory, the state of
// every target address, the vector slots, the CODE and SUBR lists and flags.
// Memory and states are held in 256-byte pages selected by the address's high
// byte, obtained once at set-up and kept for the whole run.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "analysis/trace_stack.h"
#include "analysis/vector_slots.h"

namespace dadaze {

struct TextOut;
struct TextIn;
struct BinPlatform;
struct OutputGuard;

// Ranked Unloaded < Loaded < DataRef < Code < JumpTarget < SubrEntry <
// VectorEntry; the numbers are not the ranking.
enum class AddressState : std::uint8_t {
    Unloaded = 0,
    Loaded = 1,
    DataRef = 2,
    Code = 3,
    SubrEntry = 4,
    JumpTarget = 5,
    VectorEntry = 6,
};

inline constexpr int kPageCount = 256;
inline constexpr int kPageSize = 256;
// Every address the processor can name: the size of every per-address map.
inline constexpr int kMemorySize = kPageCount * kPageSize;
inline constexpr std::size_t kCodeListLimit = 1000;
inline constexpr std::size_t kSubrListLimit = 2000;
inline constexpr std::size_t kLineTextLimit = 128;

using MemoryPage = std::array<std::uint8_t, kPageSize>;
using StatePage = std::array<AddressState, kPageSize>;

struct MemoryImage {
    std::array<std::unique_ptr<MemoryPage>, kPageCount> pages;
};

struct StateMap {
    std::array<std::unique_ptr<StatePage>, kPageCount> pages;
};

using CodeList = std::array<std::uint16_t, kCodeListLimit>;
using SubrList = std::array<std::uint16_t, kSubrListLimit>;

struct Workspace {
    TextIn* commandFile = nullptr;
    std::string lineText;          // the command-file line being interpreted
    std::uint64_t lineNumber = 0;  // wide, so that long files show true numbers
    std::int32_t listAddress = 0;  // listing cursor, 0 to 10000 hex
    bool showAddresses = false;
    TextOut* listing = nullptr;  // the listing: a file or the console
    TextOut* console = nullptr;  // standard output: every message
    MemoryImage memory;
    StateMap states;
    CodeList codeList{};
    SubrList subrList{};
    std::int16_t codeCount = 0;
    std::int16_t subrCount = 0;
    VectorSlots vectorSlots;  // one for each Vector, in its order
    bool sourceErrors = false;
    std::unique_ptr<TraceFrame[]>
        traceStack;  // the tracer's walk, kTraceStackDepth frames, or none yet
    const BinPlatform* binPlatform = nullptr;  // image files' system calls; null: the real ones
    OutputGuard* outputGuard = nullptr;        // keeps the listing file from overwriting inputs
};

// Obtains memory page n and state page n for n = 0 to 255 in turn (clearing
// each state page to Unloaded). Stops the run with status 203 when memory
// cannot be had.
void SetUpMemory(Workspace& ws);
// Sets up a run's Workspace: its memory as SetUpMemory does, its console,
// and the state the command file starts from: no line read, the CODE and
// SUBR lists empty, every vector taken from the image unless a line says
// otherwise, no source error.
void SetUpRun(Workspace& ws, TextOut& console);
// The tracer's stack, obtained when a trace first needs it: a run that
// traces nothing never takes its 393 KB. Stops the run with status 203 when
// memory cannot be had.
TraceFrame* TraceStackOf(Workspace& ws);

inline VectorSlot& SlotOf(Workspace& ws, Vector vector) {
    return ws.vectorSlots[IndexOf(vector)];
}

inline const VectorSlot& SlotOf(const Workspace& ws, Vector vector) {
    return ws.vectorSlots[IndexOf(vector)];
}

inline std::uint8_t ByteAt(const Workspace& ws, std::uint16_t address) {
    return (*ws.memory.pages[address >> 8])[address & 0xFF];
}

inline void SetByte(Workspace& ws, std::uint16_t address, std::uint8_t value) {
    (*ws.memory.pages[address >> 8])[address & 0xFF] = value;
}

inline AddressState StateAt(const Workspace& ws, std::uint16_t address) {
    return (*ws.states.pages[address >> 8])[address & 0xFF];
}

inline void SetState(Workspace& ws, std::uint16_t address, AddressState state) {
    (*ws.states.pages[address >> 8])[address & 0xFF] = state;
}

// The bytes and the states from `address` to the end of its page, for
// copying a run of bytes at a time; the run never carries into the next page.
inline std::span<std::uint8_t> BytesToPageEnd(Workspace& ws, std::uint16_t address) {
    return std::span<std::uint8_t>(*ws.memory.pages[address >> 8]).subspan(address & 0xFF);
}

inline std::span<AddressState> StatesToPageEnd(Workspace& ws, std::uint16_t address) {
    return std::span<AddressState>(*ws.states.pages[address >> 8]).subspan(address & 0xFF);
}

// An 8-bit two's-complement offset as a signed value, -128 to 127.
inline std::int16_t SignExtend(std::uint8_t value) {
    // The conversion to a signed byte wraps (C++20): no branch, which random
    // offsets would make guess wrong half of the time.
    return static_cast<std::int8_t>(value);
}

}  // namespace dadaze
