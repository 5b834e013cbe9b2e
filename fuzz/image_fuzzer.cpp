// Arbitrary memory contents, vectors and CODE/SUBR entries, traced and listed
// in memory by the product's analysis and listing phases, and the same put
// to the reference models. The input is read as:
//   byte 0        two bits per vector slot (RST low): 0 Disabled, 2 Defined,
//                 1 and 3 FromImage
//   then          two address bytes (high first) for each Defined slot
//   then          a CODE count byte and that many addresses, then the same for SUBR
//   then          segments to the end: start (2 bytes), length (2 bytes), bytes;
//                 a segment's bytes wrap past FFFF like a LOAD does.
// The product's final StateMap and slots must equal the model's exactly, its
// console the model's warnings in order, and both listings (with and
// without the address column) the model's byte for byte; the listing without
// the column must also be the one with it, the column taken away.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "analysis/memory_model.h"
#include "analysis/tracer.h"
#include "fuzz_input.h"
#include "lister/listing.h"
#include "oracle.h"
#include "ref_listing.h"
#include "ref_trace.h"
#include "support/run_stop.h"
#include "support/text_stream.h"

namespace {

using namespace dadaze;
using namespace dadaze::fuzz;

RefMachine* machine;  // the model's memory, reused from run to run

void SetSlot(Input& in, VectorSlot& slot, RefSlot& model, unsigned choice) {
    if (choice == 0) {
        slot = VectorSlot{0, VectorState::Disabled};
        model = RefSlot{0, RefSlotState::Disabled};
    } else if (choice == 2) {
        const std::uint16_t address = in.Address();
        slot = VectorSlot{address, VectorState::Defined};
        model = RefSlot{address, RefSlotState::Defined};
    } else {
        slot = VectorSlot{0, VectorState::FromImage};
        model = RefSlot{0, RefSlotState::FromImage};
    }
}

void CheckStates(const Workspace& ws, const RefMachine& m) {
    for (std::uint32_t a = 0; a < 0x10000; ++a) {
        const auto address = static_cast<std::uint16_t>(a);
        const auto state = static_cast<int>(StateAt(ws, address));
        if (state != static_cast<int>(m.states[a])) {
            std::fprintf(stderr, "address %04X: state %d, the model's %d\n", a, state,
                         static_cast<int>(m.states[a]));
            Require(false, "the final StateMap against the model");
        }
        if (m.states[a] != RefState::Unloaded) {
            Require(ByteAt(ws, address) == m.bytes[a], "the analysis changed memory");
        }
    }
    for (std::size_t v = 0; v < 4; ++v) {
        const VectorSlot& slot = ws.vectorSlots[v];
        Require(static_cast<int>(slot.state) == static_cast<int>(m.slots[v].state),
                "a vector slot's state against the model");
        if (m.slots[v].state == RefSlotState::Defined) {
            Require(slot.address == m.slots[v].address,
                    "a vector slot's address against the model");
        }
    }
}

std::string ListAgain(Workspace& ws, bool showAddresses) {
    std::string text;
    auto listing = std::make_unique<TextOut>();
    OpenTextOutCapture(*listing, text);
    ws.listing = listing.get();
    ws.showAddresses = showAddresses;
    WriteListing(ws);
    FlushTextOut(*listing);
    ws.listing = nullptr;
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    machine = new RefMachine;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    RefMachine& m = *machine;
    ResetMachine(m);
    auto ws = std::make_unique<Workspace>();
    auto console = std::make_unique<TextOut>();
    std::string consoleText;
    OpenTextOutCapture(*console, consoleText);
    ws->console = console.get();
    SetUpMemory(*ws);

    const unsigned choices = in.Byte();
    SetSlot(in, SlotOf(*ws, Vector::Rst), m.slots[kRst], choices & 3);
    SetSlot(in, SlotOf(*ws, Vector::Nmi), m.slots[kNmi], (choices >> 2) & 3);
    SetSlot(in, SlotOf(*ws, Vector::Swi), m.slots[kSwi], (choices >> 4) & 3);
    SetSlot(in, SlotOf(*ws, Vector::Irq), m.slots[kIrq], (choices >> 6) & 3);
    for (int n = in.Byte(); n > 0; --n) {
        const std::uint16_t address = in.Address();
        ws->codeList[static_cast<std::size_t>(ws->codeCount++)] = address;
        m.codeList.push_back(address);
    }
    for (int n = in.Byte(); n > 0; --n) {
        const std::uint16_t address = in.Address();
        ws->subrList[static_cast<std::size_t>(ws->subrCount++)] = address;
        m.subrList.push_back(address);
    }
    while (!in.Empty()) {
        std::uint16_t address = in.Address();
        for (unsigned length = in.Address(); length > 0 && !in.Empty(); --length) {
            const std::uint8_t byte = in.Byte();
            SetByte(*ws, address, byte);
            SetState(*ws, address, AddressState::Loaded);
            m.bytes[address] = byte;
            m.states[address] = RefState::Loaded;
            ++address;
        }
    }

    std::string withColumn;
    std::string withoutColumn;
    try {
        RunAnalysis(*ws);
        FlushTextOut(*console);
        withColumn = ListAgain(*ws, true);
        withoutColumn = ListAgain(*ws, false);
    } catch (const RunStop& stop) {
        Require(false, stop.message.c_str());
    }

    RefAnalyse(m);
    CheckStates(*ws, m);
    RequireSameText(consoleText, WarningLines(m), "the trace warnings against the model");
    RequireSameText(withColumn, ExpectedListing(m, true), "the listing against the model");
    const std::optional<std::string> stripped = StripAddressColumn(withColumn);
    Require(stripped.has_value(), "every listing line has its address column");
    RequireSameText(withoutColumn, *stripped,
                    "the listing without the address column is the one with it, column removed");
    RequireSameText(withoutColumn, ExpectedListing(m, false),
                    "the listing without the address column against the model");
    CheckListing(withColumn, m, true);
    const ConsoleSummary summary = CheckConsole(consoleText);
    Require(!summary.sawError && !summary.sawClosingNote, "only warnings come from the trace");
    return 0;
}
