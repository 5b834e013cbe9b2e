// dadaze-crasm's rewrite of a listing, in-process: any text, and listings
// that the reference models make of arbitrary memory. crasm itself is
// another program, so the source is assembled by a model of crasm
// (ref_crasm.h), which knows the subset of its syntax that dadaze-crasm
// writes and how crasm picks the direct or the extended form.
//
// An input whose first byte is neither 00 nor 01 is the listing's text, up
// to its first NUL byte, and a notes file after it. An input that begins
// with 00 describes a machine instead, read as:
//   byte 1        bit 0: the trace's warnings stand before the listing, as on
//                 standard output; bit 1: the closing note stands after it;
//                 bit 2: the listing has no address column
//   byte 2        two bits per vector slot (RST low): 0 Disabled, 2 Defined,
//                 1 and 3 FromImage; then two address bytes for each Defined slot
//   then          a CODE count byte and that many addresses, then the same for SUBR
//   then          segments to the end: start (2 bytes), length (2 bytes), bytes
// and its listing is the one that the trace and listing models give. One
// that begins with 01 has a count byte and that many notes records of five
// bytes before the machine (see NotesOfRecords), from which the harness
// writes a notes file about the machine's addresses.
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
//
// With notes, a listing that is refused is refused as without them. Else
// either a notes line is refused, with its number and a reason on one line
// (never for notes of nothing but comments, or of NAME lines with good
// names of their own at addresses of their own), or the source assembles
// as above, every NAME's name has its address in the assembled source, and
// every NOTE's text stands in it as a comment line.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "analysis/opcode_table.h"
#include "crasm/source_text.h"
#include "fuzz_input.h"
#include "oracle.h"
#include "ref_crasm.h"
#include "ref_listing.h"
#include "ref_trace.h"

namespace {

using namespace dadaze;
using namespace dadaze::fuzz;

RefMachine* machine;  // the trace model's memory, reused from run to run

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

// Names for NAME lines: good ones, and ones that crasm or dadaze-crasm
// cannot take; a record's own name N<index> is always good.
constexpr const char* kNames[] = {
    "LOOP",
    "loop",
    "A",
    "X",
    "Msg.1",
    "_start",
    "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ",
    "1A",
    ".L",
    "LDAA",
    "nam",
    "S_1234",
    "RSTLOC",
    "FWD",
    "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ",
    "A-B",
    "Tab",
    "equ",
};
constexpr const char* kTexts[] = {
    "",
    "a comment",
    "x;y \"quoted\"",
    "tab\there",
    "\xC3\xA9t\xC3\xA9",
    "ctrl\x01",
    "----------------------------------------------------------------------------------------"
    "------------",
    "----------------------------------------------------------------------------------------"
    "-------------",
};
constexpr const char* kLineEnds[] = {"\n", "\r\n", "\r", "\n"};

struct NoteRecord {
    std::uint8_t kind, p, q, r, s;
};

std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// A notes file of records: kind bits 0-1 NAME, NOTE, TEXT, WORDS; bit 2 an
// absolute address p q, else the (p q mod count)-th loaded address; bit 3
// keeps an odd length of WORDS; bit 4 gives a NAME the record's own name
// and no other; bits 5-6 the line end; bit 7 the key word in lower case.
// r picks the name or the range's length, s the text.
std::string NotesOfRecords(const std::vector<NoteRecord>& records, const RefMachine& m,
                           bool& onlyOwnNames) {
    std::vector<unsigned> loaded;
    for (unsigned a = 0; a < 0x10000; ++a) {
        if (m.states[a] != RefState::Unloaded) {
            loaded.push_back(a);
        }
    }
    std::string notes;
    std::set<unsigned> named;
    onlyOwnNames = true;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const NoteRecord& record = records[i];
        const unsigned pq = record.p * 256U + record.q;
        const unsigned address =
            (record.kind & 4) != 0 || loaded.empty() ? pq : loaded[pq % loaded.size()];
        const unsigned kind = record.kind & 3;
        static constexpr const char* kKeys[] = {"NAME", "NOTE", "TEXT", "WORDS"};
        std::string key = kKeys[kind];
        if ((record.kind & 0x80) != 0) {
            for (char& c : key) {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        std::string line = key + " " + Hex4(address);
        const std::string text = kTexts[record.s % std::size(kTexts)];
        if (kind == 0) {
            const bool own = (record.kind & 0x10) != 0;
            line += " " + (own ? "N" + std::to_string(i) : kNames[record.r % std::size(kNames)]);
            line += own ? "" : " " + text;
            onlyOwnNames = onlyOwnNames && own && named.insert(address).second;
        } else if (kind == 1) {
            line += " " + text;
            onlyOwnNames = false;
        } else {
            unsigned length = record.r % 64U + 1;
            length += kind == 3 && (record.kind & 8) == 0 ? length % 2 : 0;
            line += " " + Hex4(std::min(address + length - 1, 0xFFFFU));
            onlyOwnNames = false;
        }
        notes += line + kLineEnds[(record.kind >> 5) & 3];
    }
    return notes;
}

// The NAME and NOTE lines of notes that dadaze-crasm took, read plainly.
struct NotedLine {
    std::string key;
    unsigned address = 0;
    std::string name;
    std::string text;
};

std::vector<NotedLine> NotedLines(const std::string& notes) {
    std::vector<NotedLine> lines;
    std::size_t at = notes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < notes.size()) {
        std::size_t end = notes.find_first_of("\r\n", at);
        end = end == std::string::npos ? notes.size() : end;
        const std::string text = notes.substr(at, end - at);
        at = end + (notes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        // The first three tokens, and where the second ends.
        std::vector<std::string> tokens;
        std::size_t secondEnd = 0;
        for (std::size_t k = 0; k < text.size() && tokens.size() < 3;) {
            const std::size_t start = text.find_first_not_of(" \t", k);
            if (start == std::string::npos) {
                break;
            }
            k = std::min(text.find_first_of(" \t", start), text.size());
            tokens.push_back(text.substr(start, k - start));
            secondEnd = tokens.size() == 2 ? k : secondEnd;
        }
        if (tokens.size() < 2) {
            continue;
        }
        std::string key = tokens[0];
        for (char& c : key) {
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        if (key != "NAME" && key != "NOTE") {
            continue;
        }
        NotedLine line{key, static_cast<unsigned>(std::stoul(tokens[1], nullptr, 16)), "", ""};
        if (key == "NAME") {
            line.name = tokens.size() > 2 ? tokens[2] : "";
        } else {
            const std::string rest = text.substr(secondEnd);
            const std::size_t first = rest.find_first_not_of(" \t");
            const std::size_t last = rest.find_last_not_of(" \t");
            line.text = first == std::string::npos ? "" : rest.substr(first, last - first + 1);
        }
        lines.push_back(line);
    }
    return lines;
}

// The lines of a notes file, which CR, CR LF or LF end.
int NotesLineCount(const std::string& notes) {
    int count = 0;
    for (std::size_t at = 0; at < notes.size(); ++count) {
        const std::size_t end = notes.find_first_of("\r\n", at);
        at = end == std::string::npos ? notes.size()
                                      : end + (notes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return count;
}

bool OnlyComments(const std::string& notes) {
    for (std::size_t at = 0; at < notes.size();) {
        std::size_t end = notes.find_first_of("\r\n", at);
        end = end == std::string::npos ? notes.size() : end;
        const std::size_t first = notes.find_first_not_of(" \t", at);
        if (first < end && notes[first] != '*' && notes[first] != ';') {
            return false;
        }
        at = end + 1;
    }
    return true;
}

void CheckNotesApplied(const std::string& notes, const std::string& source,
                       const RefAssembly& assembled) {
    for (const NotedLine& line : NotedLines(notes)) {
        if (line.key == "NAME") {
            std::string upper = line.name;
            for (char& c : upper) {
                c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            }
            const auto found = assembled.symbols.find(upper);
            Require(found != assembled.symbols.end() &&
                        static_cast<unsigned>(found->second) == line.address,
                    "a NAME's name has its address in the source");
        } else {
            const std::string comment = line.text.empty() ? "\n;\n" : "\n; " + line.text + "\n";
            Require(source.find(comment) != std::string::npos,
                    "a NOTE's text stands in the source as a comment line");
        }
    }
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
    const bool generated = size > 0 && data[0] <= 1;
    Generated made;
    std::string notes;
    bool onlyOwnNames = false;
    if (generated) {
        Input in{data + 1, size - 1};
        std::vector<NoteRecord> records;
        if (data[0] == 1) {
            for (int n = in.Byte(); n > 0 && !in.Empty(); --n) {
                records.push_back(
                    NoteRecord{in.Byte(), in.Byte(), in.Byte(), in.Byte(), in.Byte()});
            }
        }
        made = ListingOfMachine(in);
        notes = NotesOfRecords(records, *machine, onlyOwnNames);
    } else {
        const std::string input(reinterpret_cast<const char*>(data), size);
        const std::size_t nul = input.find('\0');
        made.listing = input.substr(0, nul);
        notes = nul == std::string::npos ? "" : input.substr(nul + 1);
    }
    const std::string& text = made.listing;

    const crasm::Rewrite rewrite = crasm::RewriteListing(text, notes);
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
        if (rewrite.notesProblem) {
            std::fprintf(stderr, "notes line %d refused: %s\n", rewrite.notesProblem->line,
                         rewrite.notesProblem->reason.c_str());
            Require(!OnlyComments(notes), "notes of comments alone are taken");
            Require(!onlyOwnNames, "NAME lines of good names of their own are taken");
            Require(rewrite.notesProblem->line >= 1 &&
                        rewrite.notesProblem->line <= NotesLineCount(notes),
                    "the notes line refused is in the notes");
            Require(!rewrite.notesProblem->reason.empty() &&
                        rewrite.notesProblem->reason.find_first_of("\r\n") == std::string::npos,
                    "a notes line is refused with a reason on one line");
            RequireEqual(rewrite.source, "", "no source for refused notes");
            return 0;
        }
        const RefAssembly assembled = RefAssemble(rewrite.source);
        RequireEqual(assembled.error, "", "the source assembles");
        CheckSameBytes(assembled.bytes, verdict.bytes,
                       "the source assembles to the bytes of the listed lines");
        CheckNotesApplied(notes, rewrite.source, assembled);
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
