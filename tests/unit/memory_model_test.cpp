/*
 * Checks that the memory model keeps a separate byte and state for each of the 65,536 addresses,
 * starting as Unloaded, and that SignExtend maps a byte to its signed value. Each memory test sets
 * up its own Workspace before touching it.
 */
#include "analysis/memory_model.h"

#include <gtest/gtest.h>

namespace dadaze {
namespace {

TEST(MemoryModel, EveryAddressStartsUnloaded) {
    Workspace ws;
    SetUpMemory(ws);
    for (std::uint32_t a = 0; a <= 0xFFFF; ++a) {
        ASSERT_EQ(StateAt(ws, static_cast<std::uint16_t>(a)), AddressState::Unloaded) << a;
    }
}

TEST(MemoryModel, FFFFAndZeroAreDifferentPages) {
    Workspace ws;
    SetUpMemory(ws);
    SetByte(ws, 0xFFFF, 0x12);
    SetByte(ws, 0x0000, 0x34);
    SetByte(ws, 0x00FF, 0x56);
    SetByte(ws, 0xFF00, 0x78);
    SetState(ws, 0xFFFF, AddressState::Loaded);
    EXPECT_EQ(ByteAt(ws, 0xFFFF), 0x12);
    EXPECT_EQ(ByteAt(ws, 0x0000), 0x34);
    EXPECT_EQ(ByteAt(ws, 0x00FF), 0x56);
    EXPECT_EQ(ByteAt(ws, 0xFF00), 0x78);
    EXPECT_EQ(StateAt(ws, 0xFFFF), AddressState::Loaded);
    EXPECT_EQ(StateAt(ws, 0x0000), AddressState::Unloaded);
    EXPECT_EQ(StateAt(ws, 0xFFFE), AddressState::Unloaded);
}

// Each address has its own byte and state: no two pages share storage and no
// place within a page aliases another.
TEST(MemoryModel, EveryAddressHoldsItsOwnByteAndState) {
    Workspace ws;
    SetUpMemory(ws);
    // Multiplying by the odd 7 gives the same place in different pages different bytes: 0000 holds
    // 00, 0100 holds 07.
    const auto pattern = [](std::uint32_t a) {
        return static_cast<std::uint8_t>((a >> 8) * 7 + a);
    };
    // Memory is filled completely before anything is read back, so a later store that hit an
    // earlier address would show. The 32-bit counter can pass FFFF and end the loop.
    for (std::uint32_t a = 0; a <= 0xFFFF; ++a) {
        SetByte(ws, static_cast<std::uint16_t>(a), pattern(a));
        SetState(ws, static_cast<std::uint16_t>(a), static_cast<AddressState>(a % 7));
    }
    SetByte(ws, 0x1234, 0x11);
    SetByte(ws, 0x1234, 0x22);  // a second store replaces the first
    for (std::uint32_t a = 0; a <= 0xFFFF; ++a) {
        const auto address = static_cast<std::uint16_t>(a);
        ASSERT_EQ(ByteAt(ws, address), a == 0x1234 ? 0x22 : pattern(a)) << a;
        ASSERT_EQ(StateAt(ws, address), static_cast<AddressState>(a % 7)) << a;
    }
}

TEST(MemoryModel, SignExtend) {
    const struct {
        std::uint8_t in;
        std::int16_t out;
    } cases[] = {{0x00, 0}, {0x01, 1}, {0x7F, 127}, {0x80, -128}, {0xFE, -2}, {0xFF, -1}};
    for (const auto& c : cases) {
        // int{} makes a failure print the input as a number, not a character.
        EXPECT_EQ(SignExtend(c.in), c.out) << int{c.in};
    }
}

}  // namespace
}  // namespace dadaze
