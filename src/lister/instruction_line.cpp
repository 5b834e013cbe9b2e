#include "lister/instruction_line.h"

#include "analysis/opcode_table.h"
#include "lister/hex.h"
#include "support/text_stream.h"

namespace dadaze {

namespace {

constexpr std::string_view kGap = "   ";

// A VectorEntry is named after the first Defined slot, in the order RST, NMI,
// SWI, IRQ, that holds its address. Slots that are not Defined hold no real
// address (0000 at the start) and must not lend their name.
std::string_view VectorName(const Workspace& ws, std::uint16_t address) {
    const struct {
        const VectorSlot& slot;
        std::string_view name;
    } named[] = {{ws.rstSlot, "RSTLOC"},
                 {ws.nmiSlot, "NMILOC"},
                 {ws.swiSlot, "SWILOC"},
                 {ws.irqSlot, "IRQLOC"}};
    for (const auto& entry : named) {
        if (entry.slot.state == VectorState::Defined && entry.slot.address == address) {
            return entry.name;
        }
    }
    // The tracer marks VectorEntry only where a Defined slot points.
    return "RSTLOC";
}

void WriteLabel(TextOut& out, std::string_view prefix, std::uint16_t address) {
    Put(out, prefix);
    WriteHex(out, address, 4);
}

}  // namespace

void WriteAddressField(Workspace& ws, std::uint16_t address, bool labelMode, bool showAddresses) {
    TextOut& out = *ws.listing;
    if (!labelMode || showAddresses) {
        Put(out, kGap);
    }
    switch (StateAt(ws, address)) {
        case AddressState::VectorEntry:
            Put(out, VectorName(ws, address));
            break;
        case AddressState::SubrEntry:
            WriteLabel(out, "S_", address);
            break;
        case AddressState::JumpTarget:
            WriteLabel(out, "L_", address);
            break;
        case AddressState::DataRef:
            WriteLabel(out, "D_", address);
            break;
        default:
            if (labelMode) {
                Put(out, "      ");
            } else {
                WriteLabel(out, "$", address);
            }
            break;
    }
    Put(out, kGap);
}

void WriteInstructionLine(Workspace& ws, std::int32_t& listAddress, bool showAddresses) {
    (void)showAddresses;  // operands look the same with or without the address column
    TextOut& out = *ws.listing;
    const auto a = static_cast<std::uint16_t>(listAddress);
    const std::uint8_t opcode = ByteAt(ws, a);
    const AddrClass addrClass = ClassOf(opcode);
    const std::uint8_t first =
        addrClass == AddrClass::Inherent ? 0 : ByteAt(ws, static_cast<std::uint16_t>(a + 1));
    Put(out, MnemonicOf(opcode));
    switch (addrClass) {
        case AddrClass::Undefined:
        case AddrClass::Inherent:
            break;
        case AddrClass::Relative:
            WriteAddressField(ws, static_cast<std::uint16_t>(a + 2 + SignExtend(first)), false,
                              false);
            break;
        case AddrClass::Indexed:
            Put(out, "   $");
            WriteHex(out, first, 2);
            Put(out, ",X");
            break;
        case AddrClass::Direct:
            WriteAddressField(ws, first, false, false);
            break;
        case AddrClass::Immediate8:
            Put(out, "   #$");
            WriteHex(out, first, 2);
            break;
        case AddrClass::Immediate16:
            Put(out, "   #$");
            WriteHex(out, first, 2);
            WriteHex(out, ByteAt(ws, static_cast<std::uint16_t>(a + 2)), 2);
            break;
        case AddrClass::Extended:
            WriteAddressField(ws,
                              static_cast<std::uint16_t>(
                                  first << 8 | ByteAt(ws, static_cast<std::uint16_t>(a + 2))),
                              false, false);
            break;
    }
    // An undefined opcode never starts a traced instruction; should one
    // appear all the same, step one byte so that the walk still ends.
    listAddress += addrClass == AddrClass::Undefined ? 1 : 1 + OperandLengthOf(addrClass);
    EndLine(out);
}

}  // namespace dadaze
