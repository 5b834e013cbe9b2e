/*
 * Turns the listing's lines and the notes into the statements of the source. LayOut first maps
 * what each address holds, then checks the notes against that map while collecting what they ask
 * for, adds the vectors and the labelled data lines, and only then lets Builder run through the
 * lines. Builder reads the map and the collected requests as finished, so that order has to stay.
 * A note that does not fit ends the work before a statement is built.
 */
#include "crasm/source_layout.h"

#include <map>
#include <string>

#include "analysis/memory_model.h"
#include "analysis/vector_slots.h"
#include "support/hex.h"

namespace dadaze::crasm {

namespace {

// An ASC line shows at most this many bytes, a DB line as many as a line
// of the listing, a DW line four words.
constexpr int kTextPerLine = 64;
constexpr int kBytesPerLine = 8;
// Counted in words, not bytes: Add divides a statement's length by the item size before comparing.
constexpr int kWordsPerLine = 4;

enum class Held : std::uint8_t { Nothing, Instruction, Data };

// What the listing's lines hold at every address.
struct ByteMap {
    std::vector<Held> held = std::vector<Held>(kMemorySize, Held::Nothing);
    // The address of the line that holds the byte, which messages name when a note falls inside an
    // instruction.
    std::vector<std::uint16_t> start = std::vector<std::uint16_t>(kMemorySize, 0);
    // Filled for data lines only; bytes of instructions stay 0.
    std::vector<std::uint8_t> value = std::vector<std::uint8_t>(kMemorySize, 0);
};

struct Range {
    NoteKind kind = NoteKind::Text;
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    int line = 0;  // the notes line; 0 for the vectors
};

// What the notes ask of the layout, collected as their lines are checked.
struct Asked {
    // Addresses that may not be appended to a running statement: those of NAME and NOTE lines and
    // of labelled data lines.
    std::vector<bool> startsLine = std::vector<bool>(kMemorySize, false);
    std::map<std::uint16_t, Range> ranges;  // by first address
    std::map<std::uint16_t, int> notes;     // NOTE addresses, with their first line
};

bool IsListed(const ListingLine& line) {
    return line.kind == LineKind::Instruction || line.kind == LineKind::Data;
}

ByteMap MapBytes(const Listing& listing, const SourcePlan& plan) {
    ByteMap map;
    for (std::size_t i = 0; i < listing.lines.size(); ++i) {
        const ListingLine& line = listing.lines[i];
        if (!IsListed(line)) {
            continue;
        }
        const bool data = line.kind == LineKind::Data;
        // plan.lines runs parallel to listing.lines. The sum below is made in size_t and does not
        // wrap, so address plus length must stay within kMemorySize.
        for (int k = 0; k < plan.lines[i].length; ++k) {
            const std::size_t at = std::size_t{line.address} + static_cast<std::size_t>(k);
            map.held[at] = data ? Held::Data : Held::Instruction;
            map.start[at] = line.address;
            map.value[at] = data ? line.bytes[static_cast<std::size_t>(k)] : 0;
        }
    }
    return map;
}

std::string Hex4(std::uint16_t value) {
    return HexText(value, 4);
}

std::string RangeText(const Range& range) {
    return Hex4(range.first) + "-" + Hex4(range.last);
}

// The WORDS range that holds `address` in the second byte of a word.
const Range* WordAround(const Asked& asked, std::uint16_t address) {
    // In a WORDS range FE00-FE07, FE03 is 3 bytes in, an odd offset, so it is the second byte of
    // the word at FE02. FE02 itself begins a word and gives nullptr.
    auto after = asked.ranges.upper_bound(address);
    if (after == asked.ranges.begin()) {
        return nullptr;
    }
    const Range& range = std::prev(after)->second;
    const bool inside =
        range.kind == NoteKind::Words && address <= range.last && (address - range.first) % 2 != 0;
    return inside ? &range : nullptr;
}

std::optional<std::string> CheckNote(const ByteMap& map, const Asked& asked,
                                     std::uint16_t address) {
    const Held held = map.held[address];
    if (held == Held::Nothing) {
        return "no line of the listing holds " + Hex4(address);
    }
    // A data line can be split at any byte, so only an instruction is refused for a note in its
    // middle.
    if (held == Held::Instruction && map.start[address] != address) {
        return Hex4(address) + " lies inside the instruction at " + Hex4(map.start[address]) +
               "; a NOTE stands above the line where an instruction begins";
    }
    // Sees only the WORDS ranges of earlier notes lines; CheckRange covers a NOTE that came before
    // its range.
    if (const Range* words = WordAround(asked, address)) {
        return Hex4(address) + " lies inside the word at " +
               Hex4(static_cast<std::uint16_t>(address - 1)) + " of the WORDS range " +
               RangeText(*words) + " of line " + std::to_string(words->line);
    }
    return std::nullopt;
}

std::optional<std::string> CheckRange(const ByteMap& map, const Asked& asked, const Range& range) {
    // An int, because a 16-bit counter would wrap after FFFF and never pass a range that ends
    // there.
    for (int a = range.first; a <= range.last; ++a) {
        const auto at = static_cast<std::uint16_t>(a);
        if (map.held[at] == Held::Nothing) {
            return "the range " + RangeText(range) + " holds " + Hex4(at) +
                   ", which the listing does not show";
        }
        if (map.held[at] == Held::Instruction) {
            return "the range " + RangeText(range) + " holds the instruction at " +
                   Hex4(map.start[at]);
        }
    }
    if (range.kind != NoteKind::Words) {
        return std::nullopt;
    }
    for (auto note = asked.notes.lower_bound(range.first);
         note != asked.notes.end() && note->first <= range.last; ++note) {
        if ((note->first - range.first) % 2 != 0) {
            return "the range " + RangeText(range) + " would put the NOTE of line " +
                   std::to_string(note->second) + " at " + Hex4(note->first) + " inside a word";
        }
    }
    return std::nullopt;
}

// Checks each notes line against the listing, in the file's order, and
// collects what they ask.
std::optional<NotesProblem> Ask(const ByteMap& map, const std::vector<NoteLine>& notes,
                                Asked& asked) {
    for (const NoteLine& note : notes) {
        std::optional<std::string> reason;
        if (note.kind == NoteKind::Note) {
            reason = CheckNote(map, asked, note.first);
            asked.notes.emplace(note.first, note.line);
        } else if (note.kind != NoteKind::Name) {
            const Range range{note.kind, note.first, note.last, note.line};
            reason = CheckRange(map, asked, range);
            asked.ranges.emplace(range.first, range);
        }
        if (reason) {
            return NotesProblem{note.line, std::move(*reason)};
        }
        if (note.kind == NoteKind::Name || note.kind == NoteKind::Note) {
            asked.startsLine[note.first] = true;
        }
    }
    return std::nullopt;
}

// The vectors become four words unless the notes say something else about
// their bytes, or a note stands at the second byte of one.
void AskForVectors(const ByteMap& map, Asked& asked) {
    const Range vectors{NoteKind::Words, kFirstVectorLocation, 0xFFFF, 0};
    for (int a = vectors.first; a <= vectors.last; ++a) {
        const auto at = static_cast<std::uint16_t>(a);
        // Nothing is added unless the listing shows every vector byte as data, since a Words
        // statement takes its values from the map.
        if (map.held[at] != Held::Data ||
            ((a - vectors.first) % 2 != 0 && asked.notes.count(at) != 0)) {
            return;
        }
    }
    // No key lies above FFFF, so the range looked at is the last one; if it reaches the vectors,
    // the notes have decided about these bytes.
    auto after = asked.ranges.upper_bound(vectors.last);
    if (after != asked.ranges.begin() && std::prev(after)->second.last >= vectors.first) {
        return;
    }
    asked.ranges.emplace(vectors.first, vectors);
}

// Builds the statements in the listing's order.
struct Builder {
    const ByteMap& map;
    const Asked& asked;
    std::vector<Statement>& statements;
    bool open = false;  // whether the last statement may take more bytes
    // An int, since a range that ends at FFFF sets it to 10000 hex.
    int skipUntil = 0;  // the bytes below were taken by a range

    void Take(const ListingLine& line, std::size_t index, const LinePlan& plan) {
        if (line.kind != LineKind::Data) {
            statements.push_back(
                Statement{KindOf(line.kind), index, line.address, plan.length, {}});
            open = false;
            return;
        }
        // Each data line begins a new statement, so outside the ranges bytes of two listing lines
        // are never joined.
        open = false;
        for (int k = 0; k < line.byteCount; ++k) {
            const int a = line.address + k;
            // A range is taken whole at its first byte, even across later lines, whose bytes are
            // then passed over here.
            if (a < skipUntil) {
                continue;
            }
            if (const auto range = asked.ranges.find(static_cast<std::uint16_t>(a));
                range != asked.ranges.end()) {
                TakeRange(range->second, index);
                continue;
            }
            Add(StatementKind::Bytes, index, static_cast<std::uint16_t>(a), kBytesPerLine, 1);
        }
    }

    static StatementKind KindOf(LineKind kind) {
        switch (kind) {
            case LineKind::Empty:
                return StatementKind::Empty;
            case LineKind::Message:
                return StatementKind::Message;
            case LineKind::Instruction:
            case LineKind::Data:
                break;
        }
        // Take sends no Data line here, so what remains is an instruction.
        return StatementKind::Instruction;
    }

    // Adds `size` bytes at `address` to the open statement, or opens one.
    void Add(StatementKind kind, std::size_t index, std::uint16_t address, int limit, int size) {
        Statement* last = open ? &statements.back() : nullptr;
        // Four words have length 8, and 8 / 2 = 4 reaches kWordsPerLine, so a fifth opens a new
        // statement.
        const int itemsBefore = last == nullptr ? 0 : last->length / size;
        if (last == nullptr || last->kind != kind || itemsBefore == limit ||
            asked.startsLine[address]) {
            statements.push_back(Statement{kind, index, address, 0, {}});
            // push_back may move the statements, so the pointer is taken anew.
            last = &statements.back();
            open = true;
        }
        for (int k = 0; k < size; ++k) {
            last->bytes.push_back(map.value[static_cast<std::uint16_t>(address + k)]);
        }
        last->length += size;
    }

    void TakeRange(const Range& range, std::size_t index) {
        open = false;
        if (range.kind == NoteKind::Words) {
            // Needs an even length, which the notes reader checks and the four vectors have.
            for (int a = range.first; a <= range.last; a += 2) {
                Add(StatementKind::Words, index, static_cast<std::uint16_t>(a), kWordsPerLine, 2);
            }
        } else {
            for (int a = range.first; a <= range.last; ++a) {
                const auto at = static_cast<std::uint16_t>(a);
                // Bytes that are not text go out as plain bytes even in a TEXT range: 4F 4B 00 47
                // becomes a Text of 2, a Bytes of 1 and a Text of 1.
                const bool text = IsTextByte(map.value[at]);
                Add(text ? StatementKind::Text : StatementKind::Bytes, index, at,
                    text ? kTextPerLine : kBytesPerLine, 1);
            }
        }
        open = false;
        skipUntil = range.last + 1;
    }
};

}  // namespace

bool IsTextByte(std::uint8_t byte) {
    return (byte >= 0x20 && byte < 0x7F) || byte == '\r' || byte == '\n' || byte == '\t';
}

Layout LayOut(const Listing& listing, const SourcePlan& plan, const std::vector<NoteLine>& notes) {
    Layout layout;
    const ByteMap map = MapBytes(listing, plan);
    Asked asked;
    if ((layout.problem = Ask(map, notes, asked))) {
        return layout;
    }
    AskForVectors(map, asked);
    for (const ListingLine& line : listing.lines) {
        // This counts inside a range, which runs on across listing lines; outside one, each data
        // line starts anew anyway.
        if (line.kind == LineKind::Data && !line.label.empty()) {
            asked.startsLine[line.address] = true;
        }
    }
    Builder builder{map, asked, layout.statements};
    for (std::size_t i = 0; i < listing.lines.size(); ++i) {
        builder.Take(listing.lines[i], i, plan.lines[i]);
    }
    return layout;
}

}  // namespace dadaze::crasm
