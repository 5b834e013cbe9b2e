// Tables: runs of words, of records that hold a word, of JMP instructions and
// of BRA instructions, in untraced bytes, whose targets are code.

#include <algorithm>
#include <string>

#include "suggest/finders.h"

namespace dadaze::suggest {

namespace {

// Guesses entry points from tables in untraced bytes and returns them as evidence, each with a
// strength and a text that spells out the sum. The finders share one path: ScanRuns steps through
// memory at a fixed stride and phase, the finder's first lambda accepts or refuses a record, and
// its second judges and scores the finished run. Address tables propose the addresses their words
// hold, while JMP and BRA tables propose the table's own instructions. A reference from traced
// code into or just before the table adds strength.
constexpr int kMemorySize = 0x10000;
constexpr int kLongTable = 6;  // entries beyond this add no strength

// One record format: `stride` bytes a record, the word at `offset`.
struct Layout {
    int stride;
    int offset;
    const char* name;  // "word", "key+word", ...
};

constexpr Layout kLayouts[] = {
    {2, 0, "word"},        {3, 1, "key+word"},      {3, 0, "word+key"},
    {4, 0, "word+2-byte"}, {4, 1, "key+word+byte"}, {4, 2, "2-byte key+word"},
};

// `record` is the address of the record's first byte, not of its word, and `target` is where the
// word or branch leads. Records of kind NotCode never enter a run.
struct Entry {
    std::uint16_t record;
    std::uint16_t target;
    TargetKind kind;
};

// A maximal run of records, and the evidence it gives its new targets.
struct Run {
    std::vector<Entry> entries;
};

std::uint16_t RunStart(const Run& run) {
    return run.entries.front().record;
}

// One past the last byte, kept in 32 bits: a run of words whose last record is at FFFE ends at
// 10000, which 16 bits would turn into 0.
std::uint32_t RunEnd(const Run& run, int stride) {
    return static_cast<std::uint32_t>(run.entries.back().record) +
           static_cast<std::uint32_t>(stride);
}

// Real targets lie outside the table, so one target inside it rejects the run in all three
// finders.
bool PointsIntoItself(const Run& run, int stride) {
    return std::any_of(run.entries.begin(), run.entries.end(), [&](const Entry& e) {
        return e.target >= RunStart(run) && e.target < RunEnd(run, stride);
    });
}

// A table whose targets are all known already proposes nothing, so EmitWordTable drops it.
bool HasNewCode(const Run& run) {
    return std::any_of(run.entries.begin(), run.entries.end(),
                       [](const Entry& e) { return e.kind == TargetKind::NewCode; });
}

int CountStrength(const Run& run) {
    return std::min(static_cast<int>(run.entries.size()), kLongTable);
}

// The reference to a table that starts at `start`: its own address, or one
// or two bytes before it (a loop that steps X before it reads).
const Reference* TableReference(const FinderContext& context, const Run& run, int stride) {
    const std::uint16_t start = RunStart(run);
    // Clamped at 0, as a table at 0000 or 0001 would otherwise wrap round to the top of memory.
    const auto low = static_cast<std::uint16_t>(start >= 2 ? start - 2 : 0);
    const auto high = static_cast<std::uint16_t>(RunEnd(run, stride) - 1);
    // Takes the first match in the order of the list, which need not be the one nearest the start
    // of the table.
    return FindReference(context.refs, low, high);
}

// The text common to every entry's evidence: "of a 3-record key+word table
// at FF06, LDX #FF06 at FE24 (+4), JSR 0,X at FE3E (+2)".
std::string ReaderText(const FinderContext& context, const Reference* ref,
                       const Instruction* dispatch) {
    std::string text;
    if (ref != nullptr) {
        text += ", " + DescribeReference(context.ws, *ref) + " (+4)";
    }
    if (dispatch != nullptr) {
        text +=
            ", " + MnemonicOf(dispatch->opcode) + " " +
            Hex4(ByteAt(context.ws, static_cast<std::uint16_t>(dispatch->address + 1))).substr(2) +
            ",X at " + Hex4(dispatch->address) + " (+2)";
    }
    return text;
}

// A reference into the run names where the table starts: the records
// before it are other bytes that happen to look alike (the operand of a
// JMP, say).
Run FromReference(const Run& run, const Reference* ref, int offset) {
    Run trimmed;
    for (const Entry& e : run.entries) {
        // Compares the address of the word, not of the record, so a reference to either the key or
        // the word keeps the record. With key+word records at FF03 and FF06 and a reference to
        // FF06, the words are at FF04 and FF07: the first record goes, the second stays.
        if (ref == nullptr || e.record + offset >= ref->value || !trimmed.entries.empty()) {
            trimmed.entries.push_back(e);
        }
    }
    return trimmed;
}

// Scores one run of records and adds evidence for the targets not yet known as code. Three
// key+word records with an LDX # reference and a JSR n,X after it get 2 + 3 + 4 + 2 = 11. The
// count stops adding at six, so 14 is the most a table can reach.
void EmitWordTable(FinderContext& context, const Run& whole, const Layout& layout,
                   EvidenceList& found) {
    const Reference* ref = TableReference(context, whole, layout.stride);
    const Run run = FromReference(whole, ref, layout.offset);
    const int n = static_cast<int>(run.entries.size());
    // Trimming can leave nothing, as when the reference names the key byte of the last word+key
    // record. This test must come before RunStart and RunEnd, which read the first and last entry.
    if (n == 0) {
        return;
    }
    // Two records pass only with a reference; without one, it takes three.
    if (!HasNewCode(run) || PointsIntoItself(run, layout.stride) || (n < 3 && ref == nullptr)) {
        return;
    }
    // A table named by the call before it gets +4 but never the +2, since FindDispatchAfter starts
    // at that call and stops there.
    const Instruction* dispatch =
        ref != nullptr ? FindDispatchAfter(context.facts, ref->at) : nullptr;
    const int strength =
        2 + CountStrength(run) + (ref != nullptr ? 4 : 0) + (dispatch != nullptr ? 2 : 0);
    const std::string of =
        " of " + std::to_string(n) + (layout.stride == 2 ? " words" : " records") + " (" +
        layout.name + ") at " + Hex4(RunStart(run)) + " (+" +
        std::to_string(2 + CountStrength(run)) + ")" + ReaderText(context, ref, dispatch);
    for (int i = 0; i < n; ++i) {
        // Known targets are skipped but still counted, so the entry number in the text is the
        // position in the trimmed table.
        const Entry& e = run.entries[static_cast<std::size_t>(i)];
        if (e.kind != TargetKind::NewCode) {
            continue;
        }
        Evidence evidence;
        evidence.target = e.target;
        evidence.kind = EvidenceKind::AddressTable;
        evidence.strength = strength;
        // JSR n,X shows that the entries are subroutines and JMP n,X that they are plain code;
        // with neither, the shape of the target's own code decides.
        if (dispatch != nullptr) {
            evidence.rule = dispatch->flow == Flow::CallIndexed ? EntryRule::Subr : EntryRule::Code;
        } else {
            evidence.rule = RuleByShape(TrialFrom(context.bench, e.target));
        }
        evidence.text = "entry " + std::to_string(i + 1) + of;
        found.push_back(evidence);
    }
}

// Scans the records of one layout and phase and hands each maximal run on.
template <typename EntryAt, typename Emit>
void ScanRuns(FinderContext& context, int stride, int phase, EntryAt entryAt, Emit emit) {
    Run run;
    const auto close = [&]() {
        // A single record is no table. The emit function must take what it needs during the call,
        // because the run is emptied right after it.
        if (run.entries.size() >= 2) {
            emit(run);
        }
        run.entries.clear();
    };
    // The bound keeps the whole record below 10000, so reading a word inside it never wraps to
    // address 0.
    for (int p = phase; p + stride <= kMemorySize; p += stride) {
        const auto record = static_cast<std::uint16_t>(p);
        Entry entry{record, 0, TargetKind::NotCode};
        // Two equal targets in a row end the run, and the repeating record is dropped rather than
        // starting the next one. Words E100, E200, E200, E300 give a run of the first two, and a
        // new run begins at E300.
        if (!Untraced(context, record, stride) || !entryAt(record, entry) ||
            (!run.entries.empty() && run.entries.back().target == entry.target)) {
            close();
            continue;
        }
        run.entries.push_back(entry);
    }
    close();
}

}  // namespace

// Each layout is tried at every phase, so a table may start at any address. The same bytes can
// form runs under several layouts, and a target may then appear more than once in the result.
EvidenceList FindAddressTables(FinderContext& context) {
    EvidenceList found;
    for (const Layout& layout : kLayouts) {
        for (int phase = 0; phase < layout.stride; ++phase) {
            ScanRuns(
                context, layout.stride, phase,
                [&](std::uint16_t record, Entry& entry) {
                    entry.target =
                        WordAt(context.ws, static_cast<std::uint16_t>(record + layout.offset));
                    entry.kind = KindOfTarget(context, entry.target);
                    return entry.kind != TargetKind::NotCode;
                },
                [&](const Run& run) { EmitWordTable(context, run, layout, found); });
        }
    }
    return found;
}

EvidenceList FindJumpTables(FinderContext& context) {
    EvidenceList found;
    for (int phase = 0; phase < 3; ++phase) {
        ScanRuns(
            context, 3, phase,
            [&](std::uint16_t record, Entry& entry) {
                entry.target = WordAt(context.ws, static_cast<std::uint16_t>(record + 1));
                entry.kind = KindOfTarget(context, entry.target);
                return ByteAt(context.ws, record) == 0x7E && entry.kind != TargetKind::NotCode;
            },
            [&](const Run& run) {
                const int n = static_cast<int>(run.entries.size());
                const Reference* ref = TableReference(context, run, 3);
                // Two JMPs are enough only when traced code names the table. The run is not
                // trimmed to the reference here, unlike a word table.
                if (PointsIntoItself(run, 3) || (n < 3 && ref == nullptr)) {
                    return;
                }
                const int strength = 5 + CountStrength(run) + (ref != nullptr ? 4 : 0);
                const std::string of = " of " + std::to_string(n) + " JMPs at " +
                                       Hex4(RunStart(run)) + " (+" +
                                       std::to_string(5 + CountStrength(run)) + ")" +
                                       ReaderText(context, ref, nullptr);
                for (int i = 0; i < n; ++i) {
                    Evidence evidence;
                    // The entry point is the JMP itself, which is still untraced, so the run
                    // counts even if all its destinations are known.
                    evidence.target = run.entries[static_cast<std::size_t>(i)].record;
                    evidence.kind = EvidenceKind::JumpTable;
                    evidence.strength = strength;
                    evidence.text = "entry " + std::to_string(i + 1) + of;
                    found.push_back(evidence);
                }
            });
    }
    return found;
}

EvidenceList FindBranchTables(FinderContext& context) {
    EvidenceList found;
    for (int phase = 0; phase < 2; ++phase) {
        ScanRuns(
            context, 2, phase,
            [&](std::uint16_t record, Entry& entry) {
                const std::uint8_t offset =
                    ByteAt(context.ws, static_cast<std::uint16_t>(record + 1));
                // The offset is signed and counts from the byte after the two-byte BRA: at E000,
                // offset 04 leads to E006 and offset FE back to E000.
                entry.target = static_cast<std::uint16_t>(record + 2 + SignExtend(offset));
                if (ByteAt(context.ws, record) != 0x20) {
                    return false;
                }
                entry.kind = KindOfTarget(context, entry.target);
                return entry.kind != TargetKind::NotCode;
            },
            [&](const Run& run) {
                const int n = static_cast<int>(run.entries.size());
                const Reference* ref = TableReference(context, run, 2);
                // Unlike the other tables, two entries are too few here even with a reference; the
                // reference only adds strength.
                if (n < 3 || PointsIntoItself(run, 2)) {
                    return;
                }
                const int strength = 3 + CountStrength(run) + (ref != nullptr ? 4 : 0);
                const std::string of = " of " + std::to_string(n) + " BRAs at " +
                                       Hex4(RunStart(run)) + " (+" +
                                       std::to_string(3 + CountStrength(run)) + ")" +
                                       ReaderText(context, ref, nullptr);
                for (int i = 0; i < n; ++i) {
                    Evidence evidence;
                    evidence.target = run.entries[static_cast<std::size_t>(i)].record;
                    evidence.kind = EvidenceKind::BranchTable;
                    evidence.strength = strength;
                    evidence.text = "entry " + std::to_string(i + 1) + of;
                    found.push_back(evidence);
                }
            });
    }
    return found;
}

}  // namespace dadaze::suggest
