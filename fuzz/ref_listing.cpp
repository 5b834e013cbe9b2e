#include "ref_listing.h"

#include <algorithm>

#include "analysis/opcode_table.h"

namespace dadaze::fuzz {

namespace {

std::string Hex(unsigned value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return text;
}

bool IsData(RefState state) {
    return state == RefState::Loaded || state == RefState::DataRef;
}

// A vector entry takes the name of the first slot, RST, NMI, SWI, IRQ, that
// is Defined and holds its address.
std::string VectorName(const RefMachine& m, std::uint16_t address) {
    static constexpr const char* kNames[4] = {"RSTLOC", "NMILOC", "SWILOC", "IRQLOC"};
    for (std::size_t v = 0; v < 4; ++v) {
        if (m.slots[v].state == RefSlotState::Defined && m.slots[v].address == address) {
            return kNames[v];
        }
    }
    return "??????";  // no slot names it: the model's own trace never does this
}

// The label or operand text of an address, without the blanks around it.
std::string Field(const RefMachine& m, std::uint16_t address, bool labelMode) {
    switch (m.states[address]) {
        case RefState::VectorEntry:
            return VectorName(m, address);
        case RefState::SubrEntry:
            return "S_" + Hex(address, 4);
        case RefState::JumpTarget:
            return "L_" + Hex(address, 4);
        case RefState::DataRef:
            return "D_" + Hex(address, 4);
        default:
            return labelMode ? "      " : "$" + Hex(address, 4);
    }
}

std::string LineStart(const RefMachine& m, std::uint16_t address, bool showAddresses) {
    if (showAddresses) {
        return Hex(address, 4) + "   " + Field(m, address, true) + "   ";
    }
    return Field(m, address, true) + "   ";
}

std::string OperandAddress(const RefMachine& m, std::uint16_t address) {
    return "   " + Field(m, address, false) + "   ";
}

std::string Operand(const RefMachine& m, std::uint16_t a) {
    const std::uint8_t first = m.bytes[static_cast<std::uint16_t>(a + 1)];
    const std::uint8_t second = m.bytes[static_cast<std::uint16_t>(a + 2)];
    switch (ClassOf(m.bytes[a])) {
        case AddrClass::Undefined:
        case AddrClass::Inherent:
            return "";
        case AddrClass::Relative:
            return OperandAddress(
                m, static_cast<std::uint16_t>(a + 2 + static_cast<std::int8_t>(first)));
        case AddrClass::Indexed:
            return "   $" + Hex(first, 2) + ",X";
        case AddrClass::Direct:
            return OperandAddress(m, first);
        case AddrClass::Immediate8:
            return "   #$" + Hex(first, 2);
        case AddrClass::Immediate16:
            return "   #$" + Hex(first, 2) + Hex(second, 2);
        case AddrClass::Extended:
            return OperandAddress(m, static_cast<std::uint16_t>(first * 256 + second));
    }
    return "";
}

}  // namespace

std::string ExpectedListing(const RefMachine& m, bool showAddresses) {
    std::string out;
    std::int32_t a = 0;
    while (a <= 0xFFFF) {
        const auto address = static_cast<std::uint16_t>(a);
        const RefState state = m.states[address];
        if (state == RefState::Unloaded) {
            ++a;
        } else if (IsData(state)) {
            int onLine = 0;
            while (a <= 0xFFFF && IsData(m.states[static_cast<std::uint16_t>(a)])) {
                const auto at = static_cast<std::uint16_t>(a);
                if (m.states[at] == RefState::DataRef || onLine % 8 == 0) {
                    onLine = 0;
                    out += "\r\n" + LineStart(m, at, showAddresses) + "FCB     $";
                } else {
                    out += ",  $";
                }
                out += Hex(m.bytes[at], 2);
                ++onLine;
                ++a;
            }
            out += "\r\n\r\n";
        } else {
            out += LineStart(m, address, showAddresses);
            out += MnemonicOf(m.bytes[address]);
            out += Operand(m, address);
            out += "\r\n";
            // The model traces only defined opcodes; one byte all the same, so
            // that the walk ends whatever the states say.
            a += 1 + std::max(0, RefOperandBytes(m.bytes[address]));
        }
    }
    return out;
}

std::optional<std::string> StripAddressColumn(std::string_view listing) {
    std::string out;
    std::size_t at = 0;
    while (at < listing.size()) {
        const std::size_t end = listing.find("\r\n", at);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view line = listing.substr(at, end - at);
        at = end + 2;
        if (!line.empty()) {
            if (line.size() < 7 || line.substr(4, 3) != "   ") {
                return std::nullopt;
            }
            for (char c : line.substr(0, 4)) {
                if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
                    return std::nullopt;
                }
            }
            line.remove_prefix(7);
        }
        out += line;
        out += "\r\n";
    }
    return out;
}

}  // namespace dadaze::fuzz
