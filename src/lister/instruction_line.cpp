#include "lister/instruction_line.h"

#include <array>
#include <bit>
#include <cstring>

#include "analysis/opcode_table.h"
#include "lister/line_text.h"
#include "support/text_stream.h"

namespace dadaze {

namespace {

constexpr std::string_view kGap = "   ";
constexpr std::size_t kLabelWidth = 6;
constexpr char kBlankLabel[] = "      ";
// The label prefix of each address state, by its number; blanks: no label.
constexpr char kLabelPrefixes[] = "    D_  S_L_  ";
static_assert(sizeof kLabelPrefixes == 2 * 7 + 1);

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

// What a line needs of an opcode, in one place: the mnemonic field held in
// the entry itself, the class and the instruction's length. An undefined
// opcode never starts a traced instruction; should one appear all the same,
// it counts one byte so that the walk still ends.
struct LineForm {
    std::array<char, 5> mnemonic;
    AddrClass addrClass;
    std::uint8_t length;
};

constexpr std::array<LineForm, 256> MakeLineForms() {
    std::array<LineForm, 256> forms{};
    for (std::size_t opcode = 0; opcode < forms.size(); ++opcode) {
        const OpcodeEntry& entry = OpcodeTable[opcode];
        LineForm& form = forms[opcode];
        for (std::size_t i = 0; i < form.mnemonic.size(); ++i) {
            form.mnemonic[i] = entry.mnemonic[i];
        }
        form.addrClass = entry.addrClass;
        form.length = static_cast<std::uint8_t>(
            entry.addrClass == AddrClass::Undefined ? 1 : 1 + OperandLengthOf(entry.addrClass));
    }
    return forms;
}

constexpr std::array<LineForm, 256> kLineForms = MakeLineForms();

}  // namespace

char* AppendAddressField(char* at, const Workspace& ws, std::uint16_t address, bool labelMode,
                         bool showAddresses) {
    if (!labelMode || showAddresses) {
        at = AppendText(at, kGap);
    }
    const AddressState state = StateAt(ws, address);
    if (state == AddressState::VectorEntry) {
        std::memcpy(at, VectorName(ws, address).data(), kLabelWidth);
        return AppendText(at + kLabelWidth, kGap);
    }
    // The three other forms are built side by side in registers and the
    // right one is stored: the states of neighbouring lines follow no
    // pattern, so a branch here would mostly guess wrong.
    const auto index = static_cast<std::size_t>(state);
    const bool labelled = kLabelPrefixes[2 * index] != ' ';
    std::uint64_t label;   // the prefix and four digits, e.g. "S_F000"
    std::uint64_t number;  // "$" and four digits
    std::uint64_t blank;   // six blanks
    char forms[3][8];
    if constexpr (std::endian::native == std::endian::little) {
        std::uint16_t prefix;
        std::memcpy(&prefix, &kLabelPrefixes[2 * index], 2);
        const std::uint64_t digits = Hex4Word(address);
        label = prefix | digits << 16;
        number = std::uint64_t{'$'} | digits << 8;
        blank = 0x0000202020202020ULL;
    } else {
        std::memcpy(forms[0], &kLabelPrefixes[2 * index], 2);
        AppendHex4(forms[0] + 2, address);
        forms[1][0] = '$';
        AppendHex4(forms[1] + 1, address);
        std::memcpy(forms[2], kBlankLabel, 6);
        std::memcpy(&label, forms[0], 8);
        std::memcpy(&number, forms[1], 8);
        std::memcpy(&blank, forms[2], 8);
    }
    const std::uint64_t chosen = labelled ? label : (labelMode ? blank : number);
    std::memcpy(at, &chosen, sizeof chosen);
    at += (labelled || labelMode) ? kLabelWidth : kLabelWidth - 1;
    return AppendText(at, kGap);
}

char* AppendInstruction(char* at, const Workspace& ws, std::uint16_t a, int& length) {
    const LineForm& form = kLineForms[ByteAt(ws, a)];
    const AddrClass addrClass = form.addrClass;
    length = form.length;
    // Instructions end at FFFD at the latest, so the operand bytes never
    // wrap; they are read whether or not the class has them, without a branch.
    const std::uint8_t first = ByteAt(ws, static_cast<std::uint16_t>(a + 1));
    const std::uint8_t second = ByteAt(ws, static_cast<std::uint16_t>(a + 2));
    at = AppendText(at, std::string_view(form.mnemonic.data(), 5));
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
