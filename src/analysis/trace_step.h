#pragma once
// One step of a trace, shared by the walk in order and the walk in any
// order: reading the instruction at an address with the states of its
// bytes, telling whether it is complete, and the address its operand names.
// A path keeps the pages it is on, so that most steps read their
// instruction without looking the pages up.

#include <bit>
#include <cstdint>
#include <cstring>

#include "analysis/memory_model.h"
#include "analysis/opcode_flow.h"

namespace dadaze {

// Loaded or DataRef, tested without a branch.
inline bool IsTraceable(AddressState state) {
    static_assert(static_cast<int>(AddressState::DataRef) ==
                  static_cast<int>(AddressState::Loaded) + 1);
    return static_cast<unsigned>(state) - static_cast<unsigned>(AddressState::Loaded) < 2u;
}

// Code or a label: the address has been traced.
inline bool IsTraced(AddressState state) {
    return static_cast<std::uint8_t>(state) >= static_cast<std::uint8_t>(AddressState::Code);
}

// The pages that hold an address.
struct PathPages {
    const std::uint8_t* bytes;
    AddressState* states;
};

inline PathPages PagesAt(Workspace& ws, std::uint32_t a) {
    return {ws.memory.pages[a >> 8]->data(), ws.states.pages[a >> 8]->data()};
}

// The pages of `to`, coming from `from` on `pages`.
inline PathPages PagesFor(Workspace& ws, PathPages pages, std::uint32_t from, std::uint32_t to) {
    return (from ^ to) >> 8 == 0 ? pages : PagesAt(ws, to);
}

// The bytes and the states of the three addresses from `a` on, each word
// with the byte of `a` lowest. The fourth state is replaced by whether an
// instruction may start at `a` (not at FFFE or FFFF): non-zero when it may.
struct Fetched {
    std::uint32_t bytes;
    std::uint32_t states;

    std::uint8_t Opcode() const { return static_cast<std::uint8_t>(bytes); }
    std::uint8_t First() const { return static_cast<std::uint8_t>(bytes >> 8); }
    std::uint8_t Second() const { return static_cast<std::uint8_t>(bytes >> 16); }
    AddressState State() const { return static_cast<AddressState>(states & 0xFF); }
};

inline std::uint32_t InAddressOrder(std::uint32_t word) {
    if constexpr (std::endian::native == std::endian::big) {
        return word >> 24 | (word >> 8 & 0xFF00u) | (word << 8 & 0xFF0000u) | word << 24;
    }
    return word;
}

// Inside a page the bytes and states are read four at a time (the fourth
// is the next address's, unused); the last three places of a page take them
// one by one, across into the next page and past FFFF.
inline Fetched FetchAt(const Workspace& ws, const std::uint8_t* bytePage,
                       const AddressState* statePage, std::uint32_t a) {
    const std::uint32_t place = a & 0xFF;
    Fetched fetched{};
    if (place <= kPageSize - 4) [[likely]] {
        std::memcpy(&fetched.bytes, bytePage + place, 4);
        std::memcpy(&fetched.states, statePage + place, 4);
        fetched.bytes = InAddressOrder(fetched.bytes);
        fetched.states = InAddressOrder(fetched.states) | 0xFF000000u;
        return fetched;
    }
    fetched.states = a <= 0xFFFD ? 0xFF000000u : 0u;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const auto address = static_cast<std::uint16_t>(a + i);
        fetched.bytes |= std::uint32_t{ByteAt(ws, address)} << (8 * i);
        fetched.states |= std::uint32_t{static_cast<std::uint8_t>(StateAt(ws, address))} << (8 * i);
    }
    return fetched;
}

inline Fetched FetchAt(const Workspace& ws, PathPages pages, std::uint32_t a) {
    return FetchAt(ws, pages.bytes, pages.states, a);
}

// Whether a complete, defined instruction starts where `fetched` was read:
// not at FFFE or FFFF, its own byte and every operand byte it has loaded.
// States of absent operand bytes are set to all ones, so a zero byte in the
// word is an unloaded byte that counts (or the place's flag).
inline bool IsComplete(const OpcodeFlow& opcode, const Fetched& fetched) {
    const std::uint32_t states = fetched.states | opcode.absentStates;
    const bool someUnloaded = ((states - 0x01010101u) & ~states & 0x80808080u) != 0;
    return opcode.defined && !someUnloaded;
}

// The address that the operand of the instruction at `a` names: all three
// readings are formed and the opcode's masks keep one, without a branch.
// The operand bytes are read whether the opcode has them or not; an opcode
// without a named address gets some address, whose state it leaves as it is.
inline std::uint16_t NamedAddress(const OpcodeFlow& opcode, std::uint32_t a,
                                  const Fetched& fetched) {
    const auto relative =
        static_cast<std::uint16_t>(a + 2 + static_cast<std::uint32_t>(SignExtend(fetched.First())));
    const auto extended = static_cast<std::uint16_t>(fetched.First() << 8 | fetched.Second());
    return static_cast<std::uint16_t>((relative & opcode.relativeMask) |
                                      (extended & opcode.extendedMask) |
                                      (fetched.First() & opcode.directMask));
}

// Whether a complete, defined instruction starts at `address`.
inline bool StartsInstructionAt(const Workspace& ws, std::uint16_t address) {
    const Fetched fetched = FetchAt(ws, ws.memory.pages[address >> 8]->data(),
                                    ws.states.pages[address >> 8]->data(), address);
    return IsComplete(kOpcodeFlows[fetched.Opcode()], fetched);
}

}  // namespace dadaze
