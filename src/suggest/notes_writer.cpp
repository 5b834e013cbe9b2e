// The notes file for dadaze-crasm: strings as TEXT, tables as WORDS, evidence as NOTE lines.

#include "suggest/notes_writer.h"

#include <algorithm>
#include <map>

#include "suggest/facts/code_facts.h"
#include "suggest/facts/decode.h"
#include "suggest/facts/inline_routines.h"
#include "suggest/facts/opcodes.h"
#include "support/hex.h"

namespace dadaze::suggest {

namespace {

// dadaze-crasm takes a note's text up to 100 bytes; longer evidence goes
// on further NOTE lines for the same address.
constexpr std::size_t kLongestNoteText = 100;
// Bytes of a message that X points at, at most, as the inline finder reads.
constexpr int kMessageReach = 256;
// Instructions between the LDX and the call that leave X alone, at most.
constexpr int kCallReach = 6;

// What the listing of the written command file shows, and what the notes
// have claimed of it so far.
struct NotesPlan {
    std::vector<bool> data = std::vector<bool>(kMemorySize, false);   // an FCB byte
    std::vector<bool> start = std::vector<bool>(kMemorySize, false);  // an instruction line
    std::vector<bool> taken = std::vector<bool>(kMemorySize, false);  // in a range already
    std::map<std::uint16_t, std::vector<std::string>> lines;          // by address, in order
};

// The listing's own walk: an instruction line takes its whole length, a
// byte that no instruction line holds is data.
void MapListing(const Workspace& ws, NotesPlan& plan) {
    for (int a = 0; a < kMemorySize;) {
        const auto address = static_cast<std::uint16_t>(a);
        const AddressState state = StateAt(ws, address);
        if (!IsTraced(state)) {
            plan.data[address] = state != AddressState::Unloaded;
            ++a;
            continue;
        }
        plan.start[address] = true;
        a += LengthOf(ByteAt(ws, address));
    }
}

// Whether the range is data that no other range holds. The last eight
// bytes of memory are the vectors, which dadaze-crasm writes as words of
// its own accord.
bool IsFree(const NotesPlan& plan, std::uint16_t first, std::uint16_t last) {
    if (first > last || last >= kFirstVectorLocation) {
        return false;
    }
    for (int a = first; a <= last; ++a) {
        if (!plan.data[static_cast<std::size_t>(a)] || plan.taken[static_cast<std::size_t>(a)]) {
            return false;
        }
    }
    return true;
}

void AddRange(NotesPlan& plan, std::string_view key, std::uint16_t first, std::uint16_t last) {
    if (!IsFree(plan, first, last)) {
        return;
    }
    std::fill(plan.taken.begin() + first, plan.taken.begin() + last + 1, true);
    plan.lines[first].push_back(std::string(key) + " " + HexText(first, 4) + " " +
                                HexText(last, 4));
}

// Text up to its last byte, which may be a terminator: a 00, an 04 or
// another control byte, or a letter with bit 7 set. At least one byte is
// a character: an empty message is no text to show.
bool IsStringText(const Workspace& ws, std::uint16_t first, std::uint16_t last) {
    bool printable = false;
    for (auto a = first; a != last; a = static_cast<std::uint16_t>(a + 1)) {
        const std::uint8_t byte = ByteAt(ws, a);
        if (!IsTextByte(byte)) {
            return false;
        }
        printable = printable || IsPrintable(byte);
    }
    const auto end = static_cast<std::uint8_t>(ByteAt(ws, last) & 0x7F);
    return (end < 0x20 || IsTextByte(end)) && (printable || IsPrintable(end));
}

void AddString(NotesPlan& plan, const Workspace& ws, std::uint16_t first, std::uint16_t last) {
    if (first <= last && IsStringText(ws, first, last)) {
        AddRange(plan, "TEXT", first, last);
    }
}

// A table's words as WORDS, each run of adjacent words as one range, and
// the bytes between them (a key, a name) as TEXT where they are characters.
void AddTable(NotesPlan& plan, const Workspace& ws, const DataExtent& table) {
    std::uint32_t text = table.first;  // the first byte not yet in a word
    std::size_t i = 0;
    const std::vector<std::uint16_t>& words = table.words;
    while (i < words.size()) {
        const std::uint16_t first = words[i];
        if (first < text || first + 1u > table.last) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < words.size() && words[j] == words[j - 1] + 2u && words[j] + 1u <= table.last) {
            ++j;
        }
        if (first > text) {
            const auto last = static_cast<std::uint16_t>(first - 1);
            const auto from = static_cast<std::uint16_t>(text);
            if (from == last ? IsPrintable(ByteAt(ws, from)) : IsStringText(ws, from, last)) {
                AddRange(plan, "TEXT", from, last);
            }
        }
        const auto last = static_cast<std::uint16_t>(words[j - 1] + 1);
        AddRange(plan, "WORDS", first, last);
        text = last + 1u;
        i = j;
    }
    if (text == table.last && IsPrintable(ByteAt(ws, table.last))) {
        AddRange(plan, "TEXT", table.last, table.last);
    }
}

// The address that the instruction loads into X when the bytes tell it:
// an immediate, or a word in data that no instruction holds (`table` is
// then that word's address, else 0).
bool PointerLoaded(const Workspace& ws, const NotesPlan& plan, const Instruction& ins,
                   std::uint16_t& pointer, std::uint16_t& table) {
    table = 0;
    if (ins.opcode == kLdxImmediate) {
        pointer = WordAt(ws, static_cast<std::uint16_t>(ins.address + 1));
        return true;
    }
    if (XEffectOf(ins.opcode) != XEffect::Load || !ins.hasData || ins.data >= 0xFFFF ||
        !plan.data[ins.data] || !plan.data[ins.data + 1u]) {
        return false;
    }
    pointer = WordAt(ws, ins.data);
    table = ins.data;
    return true;
}

// The message at `at` as the routine reads it: its last byte, when it is text.
bool MessageAt(const Workspace& ws, std::uint16_t at, const InlineLayout& layout,
               std::uint16_t& end) {
    return DataEnd(ws, at, kMessageReach, &layout, end) && IsStringText(ws, at, end);
}

// A message table: from the word that X was loaded from, the words that
// each point at a message that the same routine reads, none the same as
// the one before; two at least. The table's words and its messages.
void AddMessageTable(NotesPlan& plan, const Workspace& ws, std::uint16_t table,
                     const InlineLayout& layout) {
    DataExtent words{DataKind::Table, table, table, {}};
    std::uint16_t last = 0;
    for (std::uint32_t at = table; at + 1 < kMemorySize && plan.data[at] && plan.data[at + 1];
         at += 2) {
        const std::uint16_t message = WordAt(ws, static_cast<std::uint16_t>(at));
        std::uint16_t end = 0;
        if (message == last || !plan.data[message] || !MessageAt(ws, message, layout, end)) {
            break;
        }
        words.words.push_back(static_cast<std::uint16_t>(at));
        words.last = static_cast<std::uint16_t>(at + 1);
        last = message;
    }
    if (words.words.size() < 2) {
        return;
    }
    AddTable(plan, ws, words);
    for (const std::uint16_t word : words.words) {
        const std::uint16_t message = WordAt(ws, word);
        std::uint16_t end = 0;
        if (MessageAt(ws, message, layout, end)) {
            AddRange(plan, "TEXT", message, end);
        }
    }
}

// Messages that code points X at and then calls (or jumps to) a routine
// that walks X over them up to a terminator: LDX #msg, JSR PUTSTR; and
// LDX MSGTAB, JSR PUTSTR, where MSGTAB may begin a table of them.
void AddMessagesAtX(NotesPlan& plan, const Workspace& ws, const CodeFacts& facts) {
    for (const Instruction& ins : facts.code) {
        std::uint16_t pointer = 0;
        std::uint16_t table = 0;
        if (!PointerLoaded(ws, plan, ins, pointer, table)) {
            continue;
        }
        auto a = static_cast<std::uint16_t>(ins.address + ins.length);
        for (int k = 0; k < kCallReach && IsTraced(StateAt(ws, a)); ++k) {
            const Instruction next = DecodeAt(ws, a);
            InlineLayout layout;
            std::uint16_t end = 0;
            if (next.flow == FlowKind::Call || next.flow == FlowKind::Jump) {
                if (WalksStringAtX(ws, next.target, layout) &&
                    MessageAt(ws, pointer, layout, end)) {
                    if (table != 0) {
                        AddMessageTable(plan, ws, table, layout);
                    }
                    AddRange(plan, "TEXT", pointer, end);
                }
                break;
            }
            if (next.flow != FlowKind::Next || XEffectOf(next.opcode) != XEffect::None) {
                break;
            }
            a = static_cast<std::uint16_t>(a + next.length);
        }
    }
}

// Text that a notes line can hold: no control character but tab.
std::string Plain(std::string text) {
    std::replace_if(
        text.begin(), text.end(),
        [](char c) { return c != '\t' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F); },
        '?');
    return text;
}

// NOTE lines for the address, the text broken between words so that no
// line's text is longer than dadaze-crasm takes.
void AddNote(NotesPlan& plan, std::uint16_t address, const std::string& text) {
    if (!plan.start[address]) {
        return;
    }
    const std::string head = "NOTE " + HexText(address, 4) + " ";
    std::string rest = Plain(text);
    while (!rest.empty()) {
        std::size_t cut = rest.size();
        if (cut > kLongestNoteText) {
            const std::size_t blank = rest.rfind(' ', kLongestNoteText);
            cut = blank == std::string::npos || blank == 0 ? kLongestNoteText : blank;
        }
        plan.lines[address].push_back(head + rest.substr(0, cut));
        const bool blank = cut < rest.size() && rest[cut] == ' ';
        rest.erase(0, blank ? cut + 1 : cut);
    }
}

// The evidence in one line, as the command file's comment gives it.
std::string EvidenceText(const Suggestion& s) {
    std::string text = std::string(s.rule == EntryRule::Subr ? "SUBR" : "CODE") + " " +
                       HexText(s.address, 4) + ":";
    for (const std::string& piece : s.pieces) {
        text += " " + piece + ";";
    }
    return text + " total " + std::to_string(s.total) + ", threshold " + std::to_string(kThreshold);
}

void AddVectors(NotesPlan& plan, const ImageEndVectors& vectors) {
    const std::uint16_t words = WordAddressOf(vectors, Vector::Irq);
    AddRange(plan, "WORDS", words, static_cast<std::uint16_t>(words + 7));
    for (const Vector vector : kVectors) {
        if (vectors.suggested[IndexOf(vector)]) {
            AddNote(plan, vectors.words[IndexOf(vector)],
                    std::string(FactsOf(vector).directive) + " " +
                        HexText(vectors.words[IndexOf(vector)], 4) + ": the word at " +
                        HexText(WordAddressOf(vectors, vector), 4) +
                        ", where the last eight bytes of the image look like the four vectors");
        }
    }
}

}  // namespace

std::string NotesText(const Workspace& ws, const std::string& commandName,
                      const ImageEndVectors* vectors, const std::vector<Suggestion>& suggestions) {
    NotesPlan plan;
    MapListing(ws, plan);
    // The tables first: their words are the surest of the data's extents.
    for (const Suggestion& s : suggestions) {
        for (const DataExtent& data : s.data) {
            if (data.kind == DataKind::Table) {
                AddTable(plan, ws, data);
            }
        }
    }
    if (vectors != nullptr) {
        AddVectors(plan, *vectors);
    }
    for (const Suggestion& s : suggestions) {
        for (const DataExtent& data : s.data) {
            if (data.kind == DataKind::String) {
                AddString(plan, ws, data.first, data.last);
            }
        }
    }
    AddMessagesAtX(plan, ws, GatherCodeFacts(ws));
    for (const Suggestion& s : suggestions) {
        AddNote(plan, s.address, EvidenceText(s));
    }
    std::string text =
        "* Notes for dadaze-crasm, written by dadaze-suggest from " + Plain(commandName) +
        ":\n"
        "* the strings it found as TEXT, the tables it used as WORDS, and the evidence\n"
        "* of each suggestion as a NOTE at its address. Name the routines and the data\n"
        "* with NAME lines of your own, then: dadaze-crasm LISTING NOTES > SOURCE\n";
    for (const auto& [address, lines] : plan.lines) {
        for (const std::string& line : lines) {
            text += line + "\n";
        }
    }
    return text;
}

}  // namespace dadaze::suggest
