#include "suggest/facts/decode.h"

#include "analysis/opcode_table.h"

namespace dadaze::suggest {

namespace {

Flow FlowOf(std::uint8_t opcode, AddrClass addrClass) {
    switch (opcode) {
        case 0x39:  // RTS
        case 0x3B:  // RTI
        case 0x3F:  // SWI
            return Flow::End;
        case 0x6E:
            return Flow::JumpIndexed;
        case 0xAD:
            return Flow::CallIndexed;
        case 0x7E:
            return Flow::Jump;
        case 0x8D:
        case 0xBD:
            return Flow::Call;
        case 0x20:
            return Flow::Always;
        default:
            break;
    }
    if (addrClass == AddrClass::Undefined) {
        return Flow::Undefined;
    }
    return addrClass == AddrClass::Relative ? Flow::Branch : Flow::Next;
}

}  // namespace

std::uint8_t LengthOf(std::uint8_t opcode) {
    const AddrClass addrClass = ClassOf(opcode);
    if (addrClass == AddrClass::Undefined) {
        return 1;
    }
    return static_cast<std::uint8_t>(1 + OperandLengthOf(addrClass));
}

std::uint16_t WordAt(const Workspace& ws, std::uint16_t address) {
    return static_cast<std::uint16_t>(ByteAt(ws, address) << 8 |
                                      ByteAt(ws, static_cast<std::uint16_t>(address + 1)));
}

bool WordLoaded(const Workspace& ws, std::uint16_t address) {
    return address != 0xFFFF && StateAt(ws, address) != AddressState::Unloaded &&
           StateAt(ws, static_cast<std::uint16_t>(address + 1)) != AddressState::Unloaded;
}

Instruction DecodeAt(const Workspace& ws, std::uint16_t address) {
    Instruction ins;
    ins.address = address;
    ins.opcode = ByteAt(ws, address);
    const AddrClass addrClass = ClassOf(ins.opcode);
    ins.length = LengthOf(ins.opcode);
    ins.flow = FlowOf(ins.opcode, addrClass);
    const auto operand = static_cast<std::uint16_t>(address + 1);
    if (addrClass == AddrClass::Relative) {
        ins.hasTarget = true;
        ins.relative = true;
        ins.target = static_cast<std::uint16_t>(address + 2 + SignExtend(ByteAt(ws, operand)));
    } else if (ins.opcode == 0x7E || ins.opcode == 0xBD) {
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

bool FallsThrough(Flow flow) {
    return flow == Flow::Next || flow == Flow::Call || flow == Flow::Branch ||
           flow == Flow::CallIndexed;
}

bool IsTraced(AddressState state) {
    return state == AddressState::Code || IsLabelled(state);
}

bool IsLabelled(AddressState state) {
    return state == AddressState::SubrEntry || state == AddressState::JumpTarget ||
           state == AddressState::VectorEntry;
}

}  // namespace dadaze::suggest
