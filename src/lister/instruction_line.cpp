#include "lister/instruction_line.h"

#include "lister/line_assembly.h"
#include "lister/line_text.h"
#include "support/text_stream.h"

namespace dadaze {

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

Field VectorField(const Workspace& ws, std::uint16_t address) {
    return {WordOf(VectorName(ws, address)) | Later(WordOf("  "), 6), 6};
}

namespace {

// The field alone, appended in place at `at` (room for a whole line
// reserved by the caller), with the same pieces as the listing's lines.
char* AppendAddressField(char* at, const Workspace& ws, std::uint16_t address, bool labelMode,
                         bool showAddresses) {
    if (!labelMode || showAddresses) {
        at = AppendText(at, "   ");
    }
    const AddressState state = StateAt(ws, address);
    const TextWord digits = Hex4Text(address);
    const Field field = labelMode ? Field{LabelText(ws, address, state, digits), 6}
                                  : OperandField(ws, address, state, digits);
    StoreWord(at, field.text);
    return AppendText(at + field.length, "   ");
}

}  // namespace

void WriteAddressField(Workspace& ws, std::uint16_t address, bool labelMode, bool showAddresses) {
    TextOut& out = *ws.listing;
    CommitText(out, AppendAddressField(ReserveText(out, kLineRoom), ws, address, labelMode,
                                       showAddresses));
}

void WriteInstructionLine(Workspace& ws, std::int32_t& listAddress, bool showAddresses) {
    (void)showAddresses;  // operands look the same with or without the address column
    TextOut& out = *ws.listing;
    const auto a = static_cast<std::uint16_t>(listAddress);
    const LineEnd line = PutInstruction(ReserveText(out, kLineRoom), ws, a, ByteAt(ws, a),
                                        ByteAt(ws, static_cast<std::uint16_t>(a + 1)),
                                        ByteAt(ws, static_cast<std::uint16_t>(a + 2)));
    CommitText(out, line.end);
    listAddress += line.length;
}

}  // namespace dadaze
