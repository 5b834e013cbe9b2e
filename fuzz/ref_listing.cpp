/*
 * Renders a traced memory image as the exact listing text it should give, and takes the address
 * column off such a text again. ExpectedListing walks memory upwards and lets the state at each
 * position choose between skipping, a run of FCB data and one instruction; the Append helpers
 * write every piece onto the same string. StripAddressColumn works on text alone: given a listing
 * made with addresses, it returns the one made without them, since the flag changes only the first
 * seven characters of non-empty lines.
 */
#include "ref_listing.h"

#include <algorithm>

#include "analysis/opcode_table.h"

namespace dadaze::fuzz {

namespace {

// Each piece is appended to the listing in place: a whole memory's listing
// is a megabyte, and the fuzzers make one for every run.

void AppendHex(std::string& out, unsigned value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Highest digit first: 1A in two digits takes shift 4 for the 1, then shift 0 for the A. Bits
    // above the requested digits are dropped.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out.push_back(kDigits[(value >> shift) & 0xF]);
    }
}

bool IsData(RefState state) {
    return state == RefState::Loaded || state == RefState::DataRef;
}

// A vector entry takes the name of the first slot, RST, NMI, SWI, IRQ, that
// is Defined and holds its address.
const char* VectorName(const RefMachine& m, std::uint16_t address) {
    static constexpr const char* kNames[4] = {"RSTLOC", "NMILOC", "SWILOC", "IRQLOC"};
    for (std::size_t v = 0; v < 4; ++v) {
        if (m.slots[v].state == RefSlotState::Defined && m.slots[v].address == address) {
            return kNames[v];
        }
    }
    return "??????";  // no slot names it: the model's own trace never does this
}

// The label or operand text of an address, without the blanks around it.
void AppendField(std::string& out, const RefMachine& m, std::uint16_t address, bool labelMode) {
    // The state of the address itself picks the name, so a label and the operands that refer to it
    // agree. Names are six characters wide, like the blanks of an unnamed label, which keeps the
    // mnemonics in one column.
    switch (m.states[address]) {
        case RefState::VectorEntry:
            out += VectorName(m, address);
            return;
        case RefState::SubrEntry:
            out += "S_";
            break;
        case RefState::JumpTarget:
            out += "L_";
            break;
        case RefState::DataRef:
            out += "D_";
            break;
        default:
            if (labelMode) {
                out += "      ";
                return;
            }
            out += "$";
            break;
    }
    AppendHex(out, address, 4);
}

void AppendLineStart(std::string& out, const RefMachine& m, std::uint16_t address,
                     bool showAddresses) {
    if (showAddresses) {
        AppendHex(out, address, 4);
        out += "   ";
    }
    AppendField(out, m, address, true);
    out += "   ";
}

void AppendOperandAddress(std::string& out, const RefMachine& m, std::uint16_t address) {
    out += "   ";
    AppendField(out, m, address, false);
    out += "   ";
}

void AppendOperand(std::string& out, const RefMachine& m, std::uint16_t a) {
    // The casts wrap past FFFF to 0000, so both reads keep a 16-bit index even for an opcode at
    // the top of memory or one without operands.
    const std::uint8_t first = m.bytes[static_cast<std::uint16_t>(a + 1)];
    const std::uint8_t second = m.bytes[static_cast<std::uint16_t>(a + 2)];
    switch (ClassOf(m.bytes[a])) {
        case AddrClass::Undefined:
        case AddrClass::Inherent:
            break;
        case AddrClass::Relative:
            // The signed offset counts from the byte after the two-byte branch: FE at 0100 gives
            // 0102 - 2 = 0100. The cast wraps targets outside memory.
            AppendOperandAddress(
                out, m, static_cast<std::uint16_t>(a + 2 + static_cast<std::int8_t>(first)));
            break;
        case AddrClass::Indexed:
            out += "   $";
            AppendHex(out, first, 2);
            out += ",X";
            break;
        case AddrClass::Direct:
            AppendOperandAddress(out, m, first);
            break;
        case AddrClass::Immediate8:
            out += "   #$";
            AppendHex(out, first, 2);
            break;
        case AddrClass::Immediate16:
            out += "   #$";
            AppendHex(out, first, 2);
            AppendHex(out, second, 2);
            break;
        case AddrClass::Extended:
            AppendOperandAddress(out, m, static_cast<std::uint16_t>(first * 256 + second));
            break;
    }
}

}  // namespace

std::string ExpectedListing(const RefMachine& m, bool showAddresses) {
    std::string out;
    // Wider than an address so that it can reach 10000 and end the loop; 16 bits would wrap to
    // 0000 for ever.
    std::int32_t a = 0;
    while (a <= 0xFFFF) {
        const auto address = static_cast<std::uint16_t>(a);
        const RefState state = m.states[address];
        if (state == RefState::Unloaded) {
            ++a;
        } else if (IsData(state)) {
            int onLine = 0;
            // The bound must be tested first, because the cast would turn 10000 into 0000.
            while (a <= 0xFFFF && IsData(m.states[static_cast<std::uint16_t>(a)])) {
                const auto at = static_cast<std::uint16_t>(a);
                // A DataRef byte needs its label at the start of a line, so it cuts the current
                // one short and restarts the count. Ten plain Loaded bytes give lines of eight and
                // two.
                if (m.states[at] == RefState::DataRef || onLine % 8 == 0) {
                    onLine = 0;
                    out += "\r\n";
                    AppendLineStart(out, m, at, showAddresses);
                    out += "FCB     $";
                } else {
                    out += ",  $";
                }
                AppendHex(out, m.bytes[at], 2);
                ++onLine;
                ++a;
            }
            out += "\r\n\r\n";
        } else {
            // Only the first byte's state counts here; the operand bytes are stepped over whatever
            // their states.
            AppendLineStart(out, m, address, showAddresses);
            out += MnemonicOf(m.bytes[address]);
            AppendOperand(out, m, address);
            out += "\r\n";
            // The model traces only defined opcodes; one byte all the same, so
            // that the walk ends whatever the states say.
            a += 1 + std::max(0, RefOperandBytes(m.bytes[address]));
        }
    }
    return out;
}

// Returns nothing as soon as one line breaks the format; an empty listing gives an empty string.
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
            // The length test comes first because substr throws when its start lies past the end.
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
