#include "lister/listing.h"

#include "lister/line_assembly.h"
#include "lister/line_text.h"
#include "lister/listing_layout.h"
#include "support/text_stream.h"

namespace dadaze {

namespace {

constexpr int kBytesPerLine = static_cast<int>(kDataBytesPerLine);

bool IsData(AddressState state) {
    return state == AddressState::Loaded || state == AddressState::DataRef;
}

bool IsInstruction(AddressState state) {
    return static_cast<std::uint8_t>(state) >= static_cast<std::uint8_t>(AddressState::Code);
}

// The instruction lines from listAddress on, as long as one instruction
// follows another. Each line is assembled in place in the stream's buffer
// and taken in one go. The pages of the address are kept while the run
// stays in them: the next address then costs no look-up of its page.
void WriteInstructionLines(Workspace& ws, std::int32_t& listAddress, bool showAddresses) {
    TextOut& out = *ws.listing;
    auto a = static_cast<std::uint32_t>(listAddress);
    const std::uint8_t* bytes = ws.memory.pages[a >> 8]->data();
    const AddressState* states = ws.states.pages[a >> 8]->data();
    for (;;) {
        const std::uint32_t place = a & 0xFF;
        const auto address = static_cast<std::uint16_t>(a);
        // The operand bytes of the last places of a page are in the next one.
        const bool inPage = place < kPageSize - 2;
        const std::uint8_t first =
            inPage ? bytes[place + 1] : ByteAt(ws, static_cast<std::uint16_t>(address + 1));
        const std::uint8_t second =
            inPage ? bytes[place + 2] : ByteAt(ws, static_cast<std::uint16_t>(address + 2));
        char* at =
            PutLineStart(ReserveText(out, kLineRoom), ws, address, states[place], showAddresses);
        const LineEnd line = PutInstruction(at, ws, address, bytes[place], first, second);
        CommitText(out, line.end);
        const std::uint32_t next = a + static_cast<std::uint32_t>(line.length);
        if (next >= kMemorySize) {
            a = next;
            break;
        }
        if ((next ^ a) >> 8 != 0) {
            bytes = ws.memory.pages[next >> 8]->data();
            states = ws.states.pages[next >> 8]->data();
        }
        a = next;
        if (!IsInstruction(states[a & 0xFF])) {
            break;
        }
    }
    listAddress = static_cast<std::int32_t>(a);
}

}  // namespace

void WriteListing(Workspace& ws) {
    const bool showAddresses = ws.showAddresses;
    std::int32_t& listAddress = ws.listAddress;
    listAddress = 0;
    while (listAddress < kMemorySize) {
        const AddressState state = StateAt(ws, static_cast<std::uint16_t>(listAddress));
        if (state == AddressState::Unloaded) {
            while (listAddress < kMemorySize &&
                   StateAt(ws, static_cast<std::uint16_t>(listAddress)) == AddressState::Unloaded) {
                ++listAddress;
            }
        } else if (IsData(state)) {
            WriteDataBlock(ws, listAddress, showAddresses);
        } else {
            WriteInstructionLines(ws, listAddress, showAddresses);
        }
    }
}

void WriteDataBlock(Workspace& ws, std::int32_t& listAddress, bool showAddresses) {
    TextOut& out = *ws.listing;
    char* at = ReserveText(out, kLineRoom);
    int onLine = 0;
    while (listAddress < kMemorySize) {
        const auto address = static_cast<std::uint16_t>(listAddress);
        const AddressState state = StateAt(ws, address);
        if (!IsData(state)) {
            break;
        }
        // A line ends only when the next one begins, so the block's first
        // line stands after an empty line.
        if (state == AddressState::DataRef || onLine % kBytesPerLine == 0) {
            onLine = 0;
            CommitText(out, at);
            at = AppendText(ReserveText(out, kLineRoom), kLineEnd);
            at = AppendText(PutLineStart(at, ws, address, state, showAddresses), kDataLead);
        } else {
            at = AppendText(at, kNextDataByte);
        }
        at = AppendHex2(at, ByteAt(ws, address));
        ++onLine;
        ++listAddress;
    }
    CommitText(out, AppendText(at, JoinedText<kLineEnd, kLineEnd>::kText));
}

}  // namespace dadaze
