#include "lister/listing.h"

#include "lister/hex.h"
#include "lister/instruction_line.h"
#include "support/text_stream.h"

namespace dadaze {

namespace {

constexpr std::int32_t kEndOfMemory = 0x10000;

bool IsData(AddressState state) {
    return state == AddressState::Loaded || state == AddressState::DataRef;
}

void WriteAddressColumn(Workspace& ws, std::int32_t listAddress, bool showAddresses) {
    if (showAddresses) {
        WriteHex(*ws.listing, static_cast<std::uint16_t>(listAddress), 4);
    }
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
            WriteAddressColumn(ws, listAddress, showAddresses);
            WriteAddressField(ws, static_cast<std::uint16_t>(listAddress), true, showAddresses);
            WriteInstructionLine(ws, listAddress, showAddresses);
        }
    }
}

void WriteDataBlock(Workspace& ws, std::int32_t& listAddress, bool showAddresses) {
    TextOut& out = *ws.listing;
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
            EndLine(out);
            WriteAddressColumn(ws, listAddress, showAddresses);
            WriteAddressField(ws, address, true, showAddresses);
            Put(out, "FCB     $");
        } else {
            Put(out, ",  $");
        }
        WriteHex(out, ByteAt(ws, address), 2);
        ++onLine;
        ++listAddress;
    }
    EndLine(out);
    EndLine(out);
}

}  // namespace dadaze
