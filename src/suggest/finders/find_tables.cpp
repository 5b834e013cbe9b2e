// Tables: runs of words, of records that hold a word, of JMP instructions and
// of BRA instructions, in untraced bytes, whose targets are code.

#include <algorithm>
#include <string>

#include "suggest/facts/opcodes.h"
#include "suggest/finders/table_runs.h"
#include "support/hex.h"

namespace dadaze::suggest {

namespace {

constexpr int kMemorySize = 0x10000;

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

}  // namespace

EvidenceList FindAddressTables(FinderContext& context) {
    std::vector<TableRun> runs;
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
                [&](const Run& run) {
                    runs.push_back(MakeTableRun(context, run,
                                                {layout.offset, layout.name, layout.stride == 2}));
                });
        }
    }
    CollectNameRuns(context, runs);
    EvidenceList found;
    EmitTables(context, runs, found);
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
                return ByteAt(context.ws, record) == kJmpExtended &&
                       entry.kind != TargetKind::NotCode;
            },
            [&](const Run& whole) {
                // Entered at the address that the code names, not before it.
                const TableRun table = MakeTableRun(context, whole, {0, "JMP", false});
                const Run& run = table.run;
                const Reference* ref = table.ref;
                const int n = static_cast<int>(run.entries.size());
                if (n == 0 || PointsIntoItself(run) || (n < 3 && ref == nullptr)) {
                    return;
                }
                const int strength = 5 + CountStrength(run) + (ref != nullptr ? 4 : 0);
                const std::string of = " of " + std::to_string(n) + " JMPs at " +
                                       HexText(RunStart(run), 4) + " (+" +
                                       std::to_string(5 + CountStrength(run)) + ")" +
                                       ReaderText(context, ref, nullptr);
                for (int i = 0; i < n; ++i) {
                    Evidence evidence;
                    evidence.target = run.entries[static_cast<std::size_t>(i)].record;
                    evidence.kind = EvidenceKind::JumpTable;
                    evidence.strength = strength;
                    evidence.member = "entry " + std::to_string(i + 1);
                    evidence.text = evidence.member + of;
                    evidence.group = "entries" + of;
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
                entry.target = static_cast<std::uint16_t>(record + 2 + SignExtend(offset));
                if (ByteAt(context.ws, record) != kBra) {
                    return false;
                }
                entry.kind = KindOfTarget(context, entry.target);
                return entry.kind != TargetKind::NotCode;
            },
            [&](const Run& whole) {
                const TableRun table = MakeTableRun(context, whole, {0, "BRA", false});
                const Run& run = table.run;
                const Reference* ref = table.ref;
                const int n = static_cast<int>(run.entries.size());
                // BRA is a blank: spaced letters ("A B C D") make such runs,
                // so a table must be named by the code, and jumped into
                // through X where it might be text.
                if (n < 3 || PointsIntoItself(run) || ref == nullptr ||
                    (InsideText(context.ws, run) &&
                     FindDispatchAfter(context.facts, ref->at) == nullptr)) {
                    return;
                }
                const int strength = 3 + CountStrength(run) + 4;
                const std::string of = " of " + std::to_string(n) + " BRAs at " +
                                       HexText(RunStart(run), 4) + " (+" +
                                       std::to_string(3 + CountStrength(run)) + ")" +
                                       ReaderText(context, ref, nullptr);
                for (int i = 0; i < n; ++i) {
                    Evidence evidence;
                    evidence.target = run.entries[static_cast<std::size_t>(i)].record;
                    evidence.kind = EvidenceKind::BranchTable;
                    evidence.textLike = true;
                    evidence.strength = strength;
                    evidence.member = "entry " + std::to_string(i + 1);
                    evidence.text = evidence.member + of;
                    evidence.group = "entries" + of;
                    found.push_back(evidence);
                }
            });
    }
    return found;
}

}  // namespace dadaze::suggest
