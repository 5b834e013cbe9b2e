#include "lister/instruction_line.h"

#include "analysis/opcode_table.h"
#include "lister/line_text.h"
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

char* AppendLabel(char* at, std::string_view prefix, std::uint16_t address) {
    return AppendHex4(AppendText(at, prefix), address);
}

}  // namespace

char* AppendAddressField(char* at, const Workspace& ws, std::uint16_t address, bool labelMode,
                         bool showAddresses) {
    if (!labelMode || showAddresses) {
        at = AppendText(at, kGap);
    }
    switch (StateAt(ws, address)) {
        case AddressState::VectorEntry:
            at = AppendText(at, VectorName(ws, address));
            break;
        case AddressState::SubrEntry:
            at = AppendLabel(at, "S_", address);
            break;
        case AddressState::JumpTarget:
            at = AppendLabel(at, "L_", address);
            break;
        case AddressState::DataRef:
            at = AppendLabel(at, "D_", address);
            break;
        default:
            at = labelMode ? AppendText(at, "      ") : AppendLabel(at, "$", address);
            break;
    }
    return AppendText(at, kGap);
}

char* AppendInstruction(char* at, const Workspace& ws, std::uint16_t a, int& length) {
    const std::uint8_t opcode = ByteAt(ws, a);
    const AddrClass addrClass = ClassOf(opcode);
    // An undefined opcode never starts a traced instruction; should one
    // appear all the same, step one byte so that the walk still ends.
    length = addrClass == AddrClass::Undefined ? 1 : 1 + OperandLengthOf(addrClass);
    const std::uint8_t first = length > 1 ? ByteAt(ws, static_cast<std::uint16_t>(a + 1)) : 0;
    const std::uint8_t second = length > 2 ? ByteAt(ws, static_cast<std::uint16_t>(a + 2)) : 0;
    at = AppendText(at, MnemonicOf(opcode));
    switch (addrClass) {
        case AddrClass::Undefined:
        case AddrClass::Inherent:
            break;
        case AddrClass::Relative:
            at = AppendAddressField(at, ws, static_cast<std::uint16_t>(a + 2 + SignExtend(first)),
                                    false, false);
            break;
        case AddrClass::Indexed:
            at = AppendText(AppendHex2(AppendText(at, "   $"), first), ",X");
            break;
        case AddrClass::Direct:
            at = AppendAddressField(at, ws, first, false, false);
            break;
        case AddrClass::Immediate8:
            at = AppendHex2(AppendText(at, "   #$"), first);
            break;
        case AddrClass::Immediate16:
            at = AppendHex2(AppendHex2(AppendText(at, "   #$"), first), second);
            break;
        case AddrClass::Extended:
            at = AppendAddressField(at, ws, static_cast<std::uint16_t>(first << 8 | second), false,
                                    false);
            break;
    }
    return AppendText(at, "\r\n");
}

void WriteAddressField(Workspace& ws, std::uint16_t address, bool labelMode, bool showAddresses) {
    TextOut& out = *ws.listing;
    CommitText(out, AppendAddressField(ReserveText(out, kLineRoom), ws, address, labelMode,
                                       showAddresses));
}

void WriteInstructionLine(Workspace& ws, std::int32_t& listAddress, bool showAddresses) {
    (void)showAddresses;  // operands look the same with or without the address column
    TextOut& out = *ws.listing;
    int length = 1;
    CommitText(out, AppendInstruction(ReserveText(out, kLineRoom), ws,
                                      static_cast<std::uint16_t>(listAddress), length));
    listAddress += length;
}

}  // namespace dadaze
