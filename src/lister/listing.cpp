#include "lister/listing.h"

#include "lister/instruction_line.h"
#include "lister/line_text.h"
#include "support/text_stream.h"

namespace dadaze {

namespace {

constexpr std::int32_t kEndOfMemory = 0x10000;

bool IsData(AddressState state) {
    return state == AddressState::Loaded || state == AddressState::DataRef;
}

// The address column and the label column that begin every listing line.
char* AppendLineStart(char* at, const Workspace& ws, std::uint16_t address, bool showAddresses) {
    if (showAddresses) {
        at = AppendHex4(at, address);
    }
    return AppendAddressField(at, ws, address, true, showAddresses);
}

// Each line is assembled in place in the stream's buffer and taken in one go.
void WriteCodeLine(Workspace& ws, std::int32_t& listAddress, bool showAddresses) {
    TextOut& out = *ws.listing;
    const auto address = static_cast<std::uint16_t>(listAddress);
    char* at = AppendLineStart(ReserveText(out, kLineRoom), ws, address, showAddresses);
    int length = 1;
    CommitText(out, AppendInstruction(at, ws, address, length));
    listAddress += length;
}

}  // namespace

void WriteListing(Workspace& ws) {
    const bool showAddresses = ws.showAddresses;
    std::int32_t& listAddress = ws.listAddress;
    listAddress = 0;
    while (listAddress < kEndOfMemory) {
        const AddressState state = StateAt(ws, static_cast<std::uint16_t>(listAddress));
        if (state == AddressState::Unloaded) {
            while (listAddress < kEndOfMemory &&
                   StateAt(ws, static_cast<std::uint16_t>(listAddress)) == AddressState::Unloaded) {
                ++listAddress;
            }
        } else if (IsData(state)) {
            WriteDataBlock(ws, listAddress, showAddresses);
        } else {
            WriteCodeLine(ws, listAddress, showAddresses);
        }
    }
}

void WriteDataBlock(Workspace& ws, std::int32_t& listAddress, bool showAddresses) {
    TextOut& out = *ws.listing;
    char* at = ReserveText(out, kLineRoom);
    int onLine = 0;
    while (listAddress < kEndOfMemory) {
        const auto address = static_cast<std::uint16_t>(listAddress);
        const AddressState state = StateAt(ws, address);
        if (!IsData(state)) {
            break;
        }
        // A line ends only when the next one begins, so the block's first
        // line stands after an empty line.
        if (state == AddressState::DataRef || onLine % 8 == 0) {
            onLine = 0;
            CommitText(out, at);
            at = AppendText(ReserveText(out, kLineRoom), "\r\n");
            at = AppendText(AppendLineStart(at, ws, address, showAddresses), "FCB     $");
        } else {
            at = AppendText(at, ",  $");
        }
        at = AppendHex2(at, ByteAt(ws, address));
        ++onLine;
        ++listAddress;
    }
    CommitText(out, AppendText(at, "\r\n\r\n"));
}

}  // namespace dadaze
