// dadaze-crasm's rewrite of a listing, in-process: any text, and listings
// that the reference models make of arbitrary memory. crasm itself is
// another program, so the source is assembled by a model of crasm
// (ref_crasm.h), which knows the subset of its syntax that dadaze-crasm
// writes and how crasm picks the direct or the extended form.
//
// An input whose first byte is not 00 is the listing's text. An input that
// begins with 00 describes a machine instead, read as:
//   byte 1        bit 0: the trace's warnings stand before the listing, as on
//                 standard output; bit 1: the closing note stands after it;
//                 bit 2: the listing has no address column
//   byte 2        two bits per vector slot (RST low): 0 Disabled, 2 Defined,
//                 1 and 3 FromImage; then two address bytes for each Defined slot
//   then          a CODE count byte and that many addresses, then the same for SUBR
//   then          segments to the end: start (2 bytes), length (2 bytes), bytes
// and its listing is the one that the trace and listing models give.
//
// For every text, a second model reads it as dadaze-crasm must: a listing
// that it refuses must be refused with the same line and words; one that it
// takes must be rewritten, and the source must assemble without an error to
// exactly the bytes that the listed lines stand for (the FCB bytes, and each
// instruction's opcode and operand in the form that the listing shows),
// every one at its address and nothing else. A listing that the models
// make of a machine must be taken (unless a vector's name lies inside
// another line's bytes, the column is missing or nothing is loaded), and its
// bytes are the machine's loaded bytes, but for an extended instruction with
// an address below 0100 that is the last before unloaded memory: the listing
// does not show its form, and it is read as the direct one.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "analysis/opcode_table.h"
#include "crasm/source_text.h"
#include "oracle.h"
#include "ref_crasm.h"
#include "ref_listing.h"
#include "ref_trace.h"

namespace {

using namespace dadaze;
using namespace dadaze::fuzz;

RefMachine* machine;  // the trace model's memory, reused from run to run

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

struct Generated {
    std::string listing;
    bool withColumn = true;
};

Generated ListingOfMachine(Input& in) {
    RefMachine& m = *machine;
    ResetMachine(m);
    const unsigned shape = in.Byte();
    const unsigned choices = in.Byte();
    for (std::size_t v = 0; v < 4; ++v) {
        const unsigned choice = (choices >> (2 * v)) & 3;
        if (choice == 0) {
            m.slots[v] = RefSlot{0, RefSlotState::Disabled};
        } else if (choice == 2) {
            m.slots[v] = RefSlot{in.Address(), RefSlotState::Defined};
        }
    }
    for (int n = in.Byte(); n > 0; --n) {
        m.codeList.push_back(in.Address());
    }
    for (int n = in.Byte(); n > 0; --n) {
        m.subrList.push_back(in.Address());
    }
    while (!in.Empty()) {
        std::uint16_t address = in.Address();
        for (unsigned length = in.Address(); length > 0 && !in.Empty(); --length) {
            m.bytes[address] = in.Byte();
            m.states[address] = RefState::Loaded;
            ++address;
        }
    }
    RefAnalyse(m);
    Generated generated;
    generated.withColumn = (shape & 4) == 0;
    if ((shape & 1) != 0) {
        generated.listing += WarningLines(m);
    }
    generated.listing += ExpectedListing(m, generated.withColumn);
    if ((shape & 2) != 0) {
        generated.listing += "NB. Source error(s) detected.\r\n";
    }
    return generated;
}

int LineCount(const std::string& text) {
    int count = 0;
    for (std::size_t start = 0; start < text.size(); ++count) {
        const std::size_t end = text.find('\n', start);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return count;
}

// Whether an extended instruction at `a` with an address below 0100, the
// last before unloaded memory, stands in `listed` as its direct form: the
// listing does not show which of the two it was, and the direct one is taken.
bool ExtendedReadAsDirect(const RefMemory& loaded, const RefMemory& listed, std::size_t a) {
    if (a + 2 >= loaded.size() || loaded[a] < 0 || listed[a] < 0) {
        return false;
    }
    const OpcodeEntry& extended = OpcodeTable[static_cast<std::size_t>(loaded[a])];
    const OpcodeEntry& direct = OpcodeTable[static_cast<std::size_t>(listed[a])];
    const bool last = a + 3 == loaded.size() || loaded[a + 3] < 0;
    return extended.addrClass == AddrClass::Extended && direct.addrClass == AddrClass::Direct &&
           extended.mnemonic == direct.mnemonic && loaded[a + 1] == 0 &&
           listed[a + 1] == loaded[a + 2] && listed[a + 2] < 0 && last;
}

void CheckSameBytes(const RefMemory& actual, const RefMemory& expected, const char* what) {
    for (std::size_t a = 0; a < actual.size(); ++a) {
        if (actual[a] != expected[a]) {
            std::fprintf(stderr, "address %04zX: %d, expected %d\n", a, actual[a], expected[a]);
            Require(false, what);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    machine = new RefMachine;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool generated = size > 0 && data[0] == 0;
    Generated made;
    if (generated) {
        Input in{data + 1, size - 1};
        made = ListingOfMachine(in);
    } else {
        made.listing.assign(reinterpret_cast<const char*>(data), size);
    }
    const std::string& text = made.listing;

    const crasm::Rewrite rewrite = crasm::RewriteListing(text);
    const RefListingVerdict verdict = RefReadListing(text);
    if (verdict.refusedLine) {
        Require(rewrite.problem.has_value(), "a listing that the model refuses is refused");
        RequireEqual(rewrite.source, "", "no source for a refused listing");
        RequireEqual(std::to_string(rewrite.problem->line), std::to_string(*verdict.refusedLine),
                     "the line refused");
        RequireEqual(rewrite.problem->reason, verdict.reason, "why the listing is refused");
        Require(rewrite.problem->line <= LineCount(text), "the line refused is in the listing");
    } else {
        if (rewrite.problem) {
            std::fprintf(stderr, "refused at line %d: %s\n", rewrite.problem->line,
                         rewrite.problem->reason.c_str());
        }
        Require(!rewrite.problem.has_value(), "a listing that the model takes is taken");
        const RefAssembly assembled = RefAssemble(rewrite.source);
        RequireEqual(assembled.error, "", "the source assembles");
        CheckSameBytes(assembled.bytes, verdict.bytes,
                       "the source assembles to the bytes of the listed lines");
    }

    if (generated) {
        bool loadedAny = false;
        for (const RefState state : machine->states) {
            loadedAny = loadedAny || state != RefState::Unloaded;
        }
        if (verdict.refusedLine) {
            const bool vectorInside =
                verdict.reason.find("LOC lies inside the bytes of another line") !=
                std::string::npos;
            Require(vectorInside || !made.withColumn || !loadedAny,
                    "a listing of the models is refused only for a vector's name, the column or "
                    "an empty memory");
        } else {
            Require(made.withColumn, "a listing without the address column is refused");
            RefMemory loaded;
            for (std::size_t a = 0; a < loaded.size(); ++a) {
                loaded[a] = machine->states[a] == RefState::Unloaded ? -1 : machine->bytes[a];
            }
            RefMemory listed = verdict.bytes;
            for (std::size_t a = 0; a < loaded.size(); ++a) {
                if (loaded[a] != listed[a] && ExtendedReadAsDirect(loaded, listed, a)) {
                    for (std::size_t k = 0; k < 3; ++k) {
                        listed[a + k] = loaded[a + k];
                    }
                }
            }
            CheckSameBytes(listed, loaded, "the listing stands for the machine's bytes");
        }
    }
    return 0;
}
