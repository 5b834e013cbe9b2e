// Arbitrary memory contents, vectors and CODE/SUBR entries, traced and listed
// in memory. The input is read as:
//   byte 0        two bits per vector slot (RST low): 0 Disabled, 2 Defined,
//                 1 and 3 FromImage
//   then          two address bytes (high first) for each Defined slot
//   then          a CODE count byte and that many addresses, then the same for SUBR
//   then          segments to the end: start (2 bytes), length (2 bytes), bytes;
//                 a segment's bytes wrap past FFFF like a LOAD does.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "analysis/memory_model.h"
#include "analysis/opcode_table.h"
#include "analysis/tracer.h"
#include "lister/listing.h"
#include "oracle.h"
#include "support/run_stop.h"
#include "support/text_stream.h"

namespace {

using namespace dadaze;

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool Empty() const { return at >= size; }
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::uint16_t Address() {
        const std::uint8_t high = Byte();
        return static_cast<std::uint16_t>(high * 256 + Byte());
    }
};

void SetSlot(Input& in, VectorSlot& slot, unsigned choice) {
    if (choice == 0) {
        slot = VectorSlot{0, VectorState::Disabled};
    } else if (choice == 2) {
        slot = VectorSlot{in.Address(), VectorState::Defined};
    } else {
        slot = VectorSlot{0, VectorState::FromImage};
    }
}

void CheckStates(const Workspace& ws, const fuzz::ExpectedMemory& memory) {
    const VectorSlot* slots[] = {&ws.rstSlot, &ws.nmiSlot, &ws.swiSlot, &ws.irqSlot};
    for (std::uint32_t a = 0; a < 0x10000; ++a) {
        const auto address = static_cast<std::uint16_t>(a);
        const AddressState state = StateAt(ws, address);
        fuzz::Require(memory.loaded[a] == (state != AddressState::Unloaded),
                      "loaded bytes keep a state");
        if (memory.loaded[a]) {
            fuzz::Require(ByteAt(ws, address) == memory.bytes[a], "the analysis changed memory");
        }
        if (state == AddressState::Unloaded || state == AddressState::Loaded ||
            state == AddressState::DataRef) {
            continue;
        }
        const AddrClass addrClass = ClassOf(memory.bytes[a]);
        fuzz::Require(a <= 0xFFFD && addrClass != AddrClass::Undefined,
                      "a traced undefined opcode");
        for (int i = 1; i <= OperandLengthOf(addrClass); ++i) {
            fuzz::Require(memory.loaded[a + static_cast<std::uint32_t>(i)],
                          "a traced instruction cut short");
        }
        if (state == AddressState::VectorEntry) {
            bool named = false;
            for (const VectorSlot* slot : slots) {
                named = named || (slot->state == VectorState::Defined && slot->address == address);
            }
            fuzz::Require(named, "a VectorEntry that no Defined slot names");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    auto ws = std::make_unique<Workspace>();
    auto console = std::make_unique<TextOut>();
    auto listing = std::make_unique<TextOut>();
    auto memory = std::make_unique<fuzz::ExpectedMemory>();
    std::string consoleText;
    std::string listingText;
    OpenTextOutCapture(*console, consoleText);
    OpenTextOutCapture(*listing, listingText);
    ws->console = console.get();
    ws->listing = listing.get();
    ws->showAddresses = true;
    SetUpMemory(*ws);

    const unsigned choices = in.Byte();
    SetSlot(in, ws->rstSlot, choices & 3);
    SetSlot(in, ws->nmiSlot, (choices >> 2) & 3);
    SetSlot(in, ws->swiSlot, (choices >> 4) & 3);
    SetSlot(in, ws->irqSlot, (choices >> 6) & 3);
    for (int n = in.Byte(); n > 0; --n) {
        ws->codeList[static_cast<std::size_t>(ws->codeCount++)] = in.Address();
    }
    for (int n = in.Byte(); n > 0; --n) {
        ws->subrList[static_cast<std::size_t>(ws->subrCount++)] = in.Address();
    }
    while (!in.Empty()) {
        std::uint16_t address = in.Address();
        for (unsigned length = in.Address(); length > 0 && !in.Empty(); --length) {
            const std::uint8_t byte = in.Byte();
            SetByte(*ws, address, byte);
            SetState(*ws, address, AddressState::Loaded);
            memory->bytes[address] = byte;
            memory->loaded[address] = true;
            ++address;
        }
    }

    try {
        RunAnalysis(*ws);
        WriteListing(*ws);
        FlushTextOut(*console);
        FlushTextOut(*listing);
    } catch (const RunStop& stop) {
        fuzz::Require(false, stop.message.c_str());
    }

    CheckStates(*ws, *memory);
    fuzz::CheckListing(listingText, *memory, ws.get());
    const fuzz::ConsoleSummary summary = fuzz::CheckConsole(consoleText);
    fuzz::Require(!summary.sawError && !summary.sawClosingNote,
                  "only warnings come from the trace");
    fuzz::Require(consoleText.find(" Error") == std::string::npos, "no errors from the trace");
    return 0;
}
