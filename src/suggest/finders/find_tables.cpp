// The finders of tables: of words and records, of names, of JMP and BRA instructions.
// Tables in untraced bytes whose targets are code: runs of words, of records
// that hold a word, of JMP instructions and of BRA instructions.

#include <algorithm>
#include <string>

#include "suggest/facts/opcodes.h"
#include "suggest/finders/table_runs.h"
#include "support/hex.h"

namespace dadaze::suggest {

namespace {

// Scans the records of one layout and phase and hands each maximal run on.
template <typename EntryAt, typename Emit>
void ScanRuns(FinderContext& context, int stride, int phase, EntryAt entryAt, Emit emit) {
    Run run;
    const auto close = [&]() {
        if (run.entries.size() >= 2) {
            emit(run);
        }
        run.entries.clear();
    };
    for (int p = phase; p + stride <= kMemorySize; p += stride) {
        if (!Untraced(context, static_cast<std::uint16_t>(p), stride)) {
            close();
            p = NextUntraced(context, p + stride, stride) - stride;
            continue;
        }
        const auto record = static_cast<std::uint16_t>(p);
        Entry entry{record, 0, TargetKind::NotCode, stride};
        if (!entryAt(record, entry) ||
            (!run.entries.empty() && run.entries.back().target == entry.target)) {
            close();
            continue;
        }
        run.entries.push_back(entry);
    }
    close();
}

// A run of BRAs whose offsets are all characters, with text going on after it.
bool InsideText(const Workspace& ws, const Run& run) {
    for (const Entry& e : run.entries) {
        if (!IsTextByte(ByteAt(ws, static_cast<std::uint16_t>(e.record + 1)))) {
            return false;
        }
    }
    const auto after = static_cast<std::uint16_t>(run.entries.back().record + 2);
    return StateAt(ws, after) != AddressState::Unloaded && IsTextByte(ByteAt(ws, after));
}

// A table of one instruction over and over, each entry a way into code:
// JMP extended or BRA.
struct InstructionTable {
    std::uint8_t opcode;
    EvidenceKind kind;
    int points;  // what the run is worth before its count
    // BRA is a blank: spaced letters ("A B C D") make runs of it, so such a
    // table must be named by the code, be three entries long, and be jumped
    // into through X where it might be text.
    bool readsAsText;
};

constexpr InstructionTable kInstructionTables[] = {
    {kJmpExtended, EvidenceKind::JumpTable, 5, false},
    {kBra, EvidenceKind::BranchTable, 3, true},
};

// Whether the run, entered where the code names it, is a table to go by.
bool Convinces(const FinderContext& context, const InstructionTable& table, const Run& run,
               const Reference* ref) {
    const std::size_t n = run.entries.size();
    if (n == 0 || PointsIntoItself(run)) {
        return false;
    }
    if (!table.readsAsText) {
        return n >= 3 || ref != nullptr;
    }
    return n >= 3 && ref != nullptr &&
           (!InsideText(context.ws, run) || FindDispatchAfter(context.facts, ref->at) != nullptr);
}

void FindInstructionTable(FinderContext& context, const InstructionTable& table,
                          EvidenceList& found) {
    const int stride = LengthOf(table.opcode);
    const std::string name(MnemonicName(table.opcode));
    for (int phase = 0; phase < stride; ++phase) {
        ScanRuns(
            context, stride, phase,
            [&](std::uint16_t record, Entry& entry) {
                if (ByteAt(context.ws, record) != table.opcode) {
                    return false;
                }
                entry.target = DecodeAt(context.ws, record).target;
                entry.kind = KindOfTarget(context, entry.target);
                return entry.kind != TargetKind::NotCode;
            },
            [&](const Run& whole) {
                // Entered at the address that the code names, not before it.
                const TableRun named = MakeTableRun(context, whole, {0, name.c_str(), false});
                const Run& run = named.run;
                if (!Convinces(context, table, run, named.ref)) {
                    return;
                }
                const int n = static_cast<int>(run.entries.size());
                Scored of =
                    TablePiece("of " + std::to_string(n) + " " + name + "s", run, table.points);
                AddReaderPieces(of, context, named.ref, nullptr);
                for (int i = 0; i < n; ++i) {
                    Evidence evidence;
                    evidence.target = run.entries[static_cast<std::size_t>(i)].record;
                    evidence.kind = table.kind;
                    evidence.textLike = table.readsAsText;
                    SetTableEntry(evidence, i, of);
                    found.push_back(evidence);
                }
            });
    }
}

}  // namespace

EvidenceList FindAddressTables(FinderContext& context) {
    std::vector<TableRun> runs;
    for (const Layout& layout : kLayouts) {
        for (int phase = 0; phase < layout.stride; ++phase) {
            ScanRuns(
                context, layout.stride, phase,
                [&](std::uint16_t record, Entry& entry) {
                    entry.acrossCode = !FreeOfCode(context, record, layout.stride);
                    entry.target =
                        WordAt(context.ws, static_cast<std::uint16_t>(record + layout.offset));
                    entry.kind = KindOfTarget(context, entry.target);
                    return entry.kind != TargetKind::NotCode;
                },
                [&](const Run& run) {
                    runs.push_back(MakeTableRun(context, run,
                                                {layout.offset, layout.name, layout.stride == 2}));
                });
        }
    }
    CollectNameRuns(context, runs);
    CollectSteppedRuns(context, runs);
    EvidenceList found;
    EmitTables(context, runs, found);
    return found;
}

EvidenceList FindInstructionTables(FinderContext& context) {
    EvidenceList found;
    for (const InstructionTable& table : kInstructionTables) {
        FindInstructionTable(context, table, found);
    }
    return found;
}

}  // namespace dadaze::suggest
