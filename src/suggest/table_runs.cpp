/*
 * Turns a run of table records that look like addresses into evidence for the untraced code they
 * point at. EmitTable looks for a reference to the run, cuts off the records before it, rejects
 * weak or self-pointing runs, and then gives each remaining new target the same strength and
 * nearly the same text. The helpers that read a run's first or last entry need a run that is not
 * empty.
 */
#include "suggest/table_runs.h"

#include <algorithm>
#include <string>

namespace dadaze::suggest {

namespace {

constexpr int kLongTable = 6;  // entries beyond this add no strength

// One past the last byte, in 32 bits: a table that ends at $FFFF gives $10000, not 0.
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
    // With offset 1 and a reference to $2001, a record at $1FFD is dropped ($1FFE is lower) and
    // one at $2000 is kept, with all after it. Without a reference the whole run stays.
    Run trimmed;
    for (const Entry& e : run.entries) {
        if (ref == nullptr || e.record + offset >= ref->value || !trimmed.entries.empty()) {
            trimmed.entries.push_back(e);
        }
    }
    return trimmed;
}

}  // namespace

std::uint16_t RunStart(const Run& run) {
    return run.entries.front().record;
}

// The end is exclusive, so a target directly behind the table is allowed.
bool PointsIntoItself(const Run& run) {
    return std::any_of(run.entries.begin(), run.entries.end(), [&](const Entry& e) {
        return e.target >= RunStart(run) && e.target < RunEnd(run);
    });
}

int CountStrength(const Run& run) {
    return std::min(static_cast<int>(run.entries.size()), kLongTable);
}

// For a run from $2000 to $2008 the bounds are $1FFE and $2008. A start below 2 gives 0 instead of
// wrapping to the top of memory.
const Reference* TableReference(const FinderContext& context, const Run& run) {
    const std::uint16_t start = RunStart(run);
    const auto low = static_cast<std::uint16_t>(start >= 2 ? start - 2 : 0);
    const auto high = static_cast<std::uint16_t>(RunEnd(run) - 1);
    return FindReference(context.refs, low, high);
}

// The (+4) and (+2) shown here must match what EmitTable adds to the strength.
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

void EmitTable(FinderContext& context, const Run& whole, const RecordShape& shape,
               EvidenceList& found) {
    const Reference* ref = TableReference(context, whole);
    const Run run = FromReference(whole, ref, shape.offset);
    const int n = static_cast<int>(run.entries.size());
    // A reference behind the last record's address field leaves no entries.
    if (n == 0) {
        return;
    }
    if (!HasNewCode(run) || PointsIntoItself(run) || (n < 3 && ref == nullptr)) {
        return;
    }
    const Instruction* dispatch =
        ref != nullptr ? FindDispatchAfter(context.facts, ref->at) : nullptr;
    // Four entries with a reference and a dispatch give 2 + 4 + 4 + 2 = 12; three entries alone
    // give 5.
    const int strength =
        2 + CountStrength(run) + (ref != nullptr ? 4 : 0) + (dispatch != nullptr ? 2 : 0);
    const std::string of = " of " + std::to_string(n) + (shape.words ? " words" : " records") +
                           " (" + shape.name + ") at " + Hex4(RunStart(run)) + " (+" +
                           std::to_string(2 + CountStrength(run)) + ")" +
                           ReaderText(context, ref, dispatch);
    for (int i = 0; i < n; ++i) {
        const Entry& e = run.entries[static_cast<std::size_t>(i)];
        // Skipped entries still count in `i`, so the number in the text is the position in the
        // trimmed table.
        if (e.kind != TargetKind::NewCode) {
            continue;
        }
        Evidence evidence;
        evidence.target = e.target;
        evidence.kind = EvidenceKind::AddressTable;
        evidence.strength = strength;
        // The dispatch instruction settles CODE or SUBR for the whole table; without one, each
        // target's own trial decides.
        if (dispatch != nullptr) {
            evidence.rule = dispatch->flow == Flow::CallIndexed ? EntryRule::Subr : EntryRule::Code;
        } else {
            evidence.rule = RuleByShape(TrialFrom(context.bench, e.target));
        }
        evidence.text = "entry " + std::to_string(i + 1) + of;
        found.push_back(evidence);
    }
}

}  // namespace dadaze::suggest
