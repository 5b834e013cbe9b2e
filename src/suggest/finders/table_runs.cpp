// Runs of table records whose words point at code, and the evidence that they give.

#include "suggest/finders/table_runs.h"
#include "support/hex.h"

#include <algorithm>
#include <map>
#include <string>

namespace dadaze::suggest {

namespace {

constexpr int kLongTable = 6;  // entries beyond this add no points
// A run of words or records that point at code.
constexpr int kAddressTablePoints = 2;

std::uint32_t RunEnd(const Run& run) {
    return static_cast<std::uint32_t>(run.entries.back().record) +
           static_cast<std::uint32_t>(run.entries.back().length);
}

bool HasNewCode(const Run& run) {
    return std::any_of(run.entries.begin(), run.entries.end(),
                       [](const Entry& e) { return e.kind == TargetKind::NewCode; });
}

// A reference into the run names where the table starts: the records
// before it are other bytes that happen to look alike (the operand of a
// JMP, say).
Run FromReference(const Run& run, const Reference* ref, int offset) {
    Run trimmed;
    for (const Entry& e : run.entries) {
        if (ref == nullptr || e.record + offset >= ref->value || !trimmed.entries.empty()) {
            trimmed.entries.push_back(e);
        }
    }
    return trimmed;
}

int Bytes(const Run& run) {
    int bytes = 0;
    for (const Entry& e : run.entries) {
        bytes += e.length;
    }
    return bytes;
}

}  // namespace

std::uint16_t RunStart(const Run& run) {
    return run.entries.front().record;
}

bool PointsIntoItself(const Run& run) {
    return std::any_of(run.entries.begin(), run.entries.end(), [&](const Entry& e) {
        return e.target >= RunStart(run) && e.target < RunEnd(run);
    });
}

const Reference* TableReference(const FinderContext& context, const Run& run) {
    const std::uint16_t start = RunStart(run);
    const auto low = static_cast<std::uint16_t>(start >= 2 ? start - 2 : 0);
    const auto high = static_cast<std::uint16_t>(RunEnd(run) - 1);
    return FindReference(context.refs, low, high);
}

Scored TablePiece(const std::string& words, const Run& run, int points) {
    return Piece(words + " at " + HexText(RunStart(run), 4),
                 points + std::min(static_cast<int>(run.entries.size()), kLongTable));
}

void AddReaderPieces(Scored& scored, const FinderContext& context, const Reference* ref,
                     const Instruction* dispatch) {
    if (ref != nullptr) {
        AddPiece(scored, DescribeReference(context.ws, *ref), kReferencePoints);
    }
    if (dispatch != nullptr) {
        const std::uint8_t offset =
            ByteAt(context.ws, static_cast<std::uint16_t>(dispatch->address + 1));
        AddPiece(scored,
                 std::string(MnemonicName(dispatch->opcode)) + " " + HexText(offset, 2) + ",X at " +
                     HexText(dispatch->address, 4),
                 kDispatchPoints);
    }
}

void SetTableEntry(Evidence& evidence, int index, const Scored& table) {
    evidence.member = "entry " + std::to_string(index + 1);
    SetScore(evidence, {evidence.member + " " + table.text, table.points});
    evidence.group = "entries " + table.text;
}

namespace {

bool AcrossCode(const Run& run) {
    return std::any_of(run.entries.begin(), run.entries.end(),
                       [](const Entry& e) { return e.acrossCode; });
}

// Whether the table starts right after a call to a routine that reads a
// table after its call: the trace walked into its words from the call on.
// Words read across other instructions that the trace took for code (real
// code after data of a length that nothing tells) are no table.
bool NamedAfterCall(const FinderContext& context, const TableRun& table) {
    if (table.ref == nullptr || table.ref->value != RunStart(table.run)) {
        return false;
    }
    const Instruction call = DecodeAt(context.ws, table.ref->at);
    return call.flow == FlowKind::Call &&
           table.ref->value == static_cast<std::uint16_t>(call.address + call.length);
}

// The end of a table that the code steps through is as certain as a
// path's: code often follows, after its closing key or its last record.
// The evidence for it, and where the table ends.
bool CodeAfterTable(FinderContext& context, const TableRun& table, DataExtent& extent,
                    Evidence& after) {
    for (const std::uint32_t end :
         {static_cast<std::uint32_t>(table.steps.keyEnd), RunEnd(table.run)}) {
        if (end == 0 || end >= kMemorySize) {
            continue;
        }
        const auto first = static_cast<std::uint16_t>(end);
        if (CodeRightAfter(context, first,
                           "the table at " + HexText(extent.first, 4) + "-" +
                               HexText(static_cast<std::uint16_t>(first - 1), 4),
                           after)) {
            extent.last = static_cast<std::uint16_t>(first - 1);
            return true;
        }
    }
    return false;
}

// Where each record's word begins: at the shape's offset, or, for a name
// of its own length, in the record's last two bytes. A closing key that
// stands alone has no word.
std::vector<std::uint16_t> WordsOf(const FinderContext& context, const TableRun& table) {
    std::vector<std::uint16_t> words;
    for (const Entry& e : table.run.entries) {
        const auto at = static_cast<std::uint16_t>(e.record + table.shape.offset);
        const std::uint16_t word = WordAt(context.ws, at) == e.target
                                       ? at
                                       : static_cast<std::uint16_t>(e.record + e.length - 2);
        if (table.steps.keyEnd == 0 || word < table.steps.keyEnd) {
            words.push_back(word);
        }
    }
    return words;
}

// The evidence that one table gives its new targets.
void EmitTable(FinderContext& context, const TableRun& table, EvidenceList& found) {
    const Run& run = table.run;
    const Reference* ref = table.ref;
    const RecordShape& shape = table.shape;
    const SteppedBy& steps = table.steps;
    const int n = static_cast<int>(run.entries.size());
    if (n == 0) {
        return;
    }
    if (PointsIntoItself(run) || (n < 3 && ref == nullptr) ||
        (AcrossCode(run) && !NamedAfterCall(context, table))) {
        return;
    }
    DataExtent extent{DataKind::Table, RunStart(run), static_cast<std::uint16_t>(RunEnd(run) - 1),
                      WordsOf(context, table)};
    Evidence after;
    if (steps.stepped && CodeAfterTable(context, table, extent, after)) {
        found.push_back(after);
    }
    if (!HasNewCode(run)) {
        return;
    }
    const Instruction* dispatch =
        ref != nullptr && !steps.stepped ? FindDispatchAfter(context.facts, ref->at) : nullptr;
    Scored of = TablePiece(
        "of " + std::to_string(n) + (shape.words ? " words" : " records") + " (" + shape.name + ")",
        run, kAddressTablePoints);
    AddReaderPieces(of, context, ref, dispatch);
    if (steps.stepped) {
        AddPiece(of, steps.loop, kSteppedPoints);
        if (!steps.dispatch.empty()) {
            AddPiece(of, steps.dispatch, kDispatchPoints);
        }
    }
    for (int i = 0; i < n; ++i) {
        const Entry& e = run.entries[static_cast<std::size_t>(i)];
        if (e.kind != TargetKind::NewCode) {
            continue;
        }
        Evidence evidence;
        evidence.target = e.target;
        evidence.kind = EvidenceKind::AddressTable;
        // A table that the code names says where the entry is: its trial
        // may fall in step with the trace's walk into data, as real code
        // under such a walk does.
        evidence.besideDoubtful = ref != nullptr;
        if (dispatch != nullptr) {
            evidence.rule =
                dispatch->flow == FlowKind::CallIndexed ? EntryRule::Subr : EntryRule::Code;
        } else if (steps.throughX) {
            evidence.rule = steps.rule;
        } else {
            evidence.rule = RuleByShape(TrialFrom(context.bench, e.target));
        }
        // An entry of a table that the code jumps through may be a lone
        // instruction: an RTS, a JMP through X.
        evidence.loneEnd = steps.stepped ? ByteAt(context.ws, e.target) : std::uint8_t{0};
        SetTableEntry(evidence, i, of);
        evidence.data = extent;
        found.push_back(evidence);
    }
}

}  // namespace

namespace {

constexpr int kDataTableRecords = 3;

// The word of the record when it points at loaded bytes that are no code,
// else 0 (fill words, FFFF and 0000, are no pointers).
std::uint16_t DataWord(FinderContext& context, std::uint16_t record, const Layout& layout) {
    const auto word = static_cast<std::uint16_t>(record + layout.offset);
    if (!Untraced(context, record, layout.stride) || !WordLoaded(context.ws, word)) {
        return 0;
    }
    const std::uint16_t target = WordAt(context.ws, word);
    const bool data = target != 0xFFFF && StateAt(context.ws, target) != AddressState::Unloaded &&
                      KindOfTarget(context, target) == TargetKind::NotCode;
    return data ? target : 0;
}

}  // namespace

bool OpensDataTable(FinderContext& context, std::uint16_t start) {
    for (const Layout& layout : kLayouts) {
        for (int phase = 0; phase < layout.stride; ++phase) {
            int records = 0;
            std::uint16_t last = 0;
            for (; records < kDataTableRecords; ++records) {
                const auto record =
                    static_cast<std::uint16_t>(start + phase + records * layout.stride);
                const std::uint16_t target = DataWord(context, record, layout);
                if (target == 0 || target == last) {
                    break;
                }
                last = target;
            }
            if (records == kDataTableRecords) {
                return true;
            }
        }
    }
    return false;
}

TableRun MakeTableRun(const FinderContext& context, const Run& whole, const RecordShape& shape) {
    const Reference* ref = TableReference(context, whole);
    return {FromReference(whole, ref, shape.offset), shape, ref, {}};
}

void EmitTables(FinderContext& context, const std::vector<TableRun>& runs, EvidenceList& found) {
    std::map<std::uint16_t, std::size_t> widest;  // by the referring instruction
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].ref == nullptr || runs[i].run.entries.empty()) {
            continue;
        }
        // The loop that steps through a table tells its records' length:
        // that reading wins over the others.
        const auto [it, fresh] = widest.emplace(runs[i].ref->at, i);
        const TableRun& held = runs[it->second];
        const bool stepped = runs[i].steps.stepped;
        if (!fresh &&
            (stepped != held.steps.stepped ? stepped : Bytes(runs[i].run) > Bytes(held.run))) {
            it->second = i;
        }
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TableRun& t = runs[i];
        if (t.ref == nullptr || widest[t.ref->at] == i) {
            EmitTable(context, t, found);
        }
    }
}

}  // namespace dadaze::suggest
