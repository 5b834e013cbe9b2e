// Decoding an instruction through the opcode table, and the plain facts of bytes and states.

#include "suggest/facts/decode.h"

namespace dadaze::suggest {

// The high byte comes first, so bytes 12 34 read as 1234. The cast on the second address wraps
// FFFF round to 0000.
std::uint16_t WordAt(const Workspace& ws, std::uint16_t address) {
    return static_cast<std::uint16_t>(ByteAt(ws, address) << 8 |
                                      ByteAt(ws, static_cast<std::uint16_t>(address + 1)));
}

// FFFF is refused because its second byte would wrap to 0000, which is not the next byte of an
// image.
bool WordLoaded(const Workspace& ws, std::uint16_t address) {
    return address != 0xFFFF && StateAt(ws, address) != AddressState::Unloaded &&
           StateAt(ws, static_cast<std::uint16_t>(address + 1)) != AddressState::Unloaded;
}

Instruction DecodeAt(const Workspace& ws, std::uint16_t address) {
    Instruction ins;
    ins.address = address;
    ins.opcode = ByteAt(ws, address);
    const AddrClass addrClass = ClassOf(ins.opcode);
    ins.length = static_cast<std::uint8_t>(LengthOf(ins.opcode));
    ins.flow = FlowKindOf(ins.opcode);
    const auto operand = static_cast<std::uint16_t>(address + 1);
    // An extended operand is a jump's or call's target, or the data that
    // the instruction reads or writes.
    const bool extendedTarget = addrClass == AddrClass::Extended &&
                                (ins.flow == FlowKind::Jump || ins.flow == FlowKind::Call);
    // Immediate, indexed and inherent operands match no case and leave both flags false, so a jump
    // through X has no target here.
    if (addrClass == AddrClass::Relative) {
        ins.hasTarget = true;
        ins.relative = true;
        // The offset counts from the end of the two-byte instruction: at 1000, an offset byte of
        // FE (-2) gives 1000, a branch to itself. BSR comes this way too, so code that wants
        // branches alone must also rule out FlowKind::Call.
        ins.target = static_cast<std::uint16_t>(address + 2 + SignExtend(ByteAt(ws, operand)));
    } else if (extendedTarget) {
        ins.hasTarget = true;
        ins.target = WordAt(ws, operand);
    } else if (addrClass == AddrClass::Direct) {
        ins.hasData = true;
        ins.data = ByteAt(ws, operand);
    } else if (addrClass == AddrClass::Extended) {
        ins.hasData = true;
        ins.data = WordAt(ws, operand);
    }
    return ins;
}

// An instruction that carries a label has a state of its own instead of Code, so both must be
// tested.
bool IsTraced(AddressState state) {
    return state == AddressState::Code || IsLabelled(state);
}

bool IsLabelled(AddressState state) {
    return state == AddressState::SubrEntry || state == AddressState::JumpTarget ||
           state == AddressState::VectorEntry;
}

bool IsPrintable(std::uint8_t byte) {
    return byte >= 0x20 && byte < 0x7F;
}

bool IsTextByte(std::uint8_t byte) {
    return IsPrintable(byte) || byte == 0x0D || byte == 0x0A;
}

}  // namespace dadaze::suggest
