// The finder of code right after the end of a path.
// Code right after the end of a path: an RTS, RTI, SWI, JMP or BRA that
// nothing traced jumps past is often followed by a routine that is reached
// only in ways the trace cannot see. On its own this is weak evidence; the
// trial trace must show code that joins the code traced already.

#include "suggest/finders/table_runs.h"
#include "support/hex.h"

namespace dadaze::suggest {

namespace {

constexpr int kRoutineLength = 6;  // instructions, at least, of a routine's shape
// Code after a flow end is weak evidence on its own; a routine's shape adds to it.
constexpr int kFlowEndPoints = 3;
constexpr int kRoutineShapePoints = 2;

// A routine's shape: it calls traced subroutines, returns with RTS and
// holds nothing that text or tables decode to but code rarely does. Data
// that decodes cleanly seldom also calls a known subroutine exactly.
bool HasRoutineShape(const TrialResult& trial) {
    return trial.returns && trial.labelCalls > 0 && trial.odd == 0 &&
           trial.instructions >= kRoutineLength;
}

}  // namespace

bool CodeRightAfter(FinderContext& context, std::uint16_t next, const std::string& what,
                    Evidence& evidence) {
    if (!Untraced(context, next, 1) || StateAt(context.ws, next) != AddressState::Loaded) {
        return false;
    }
    // A lone RTS or RTI is kept as evidence too: on its own it is not
    // code enough, but with a reference that says so it is.
    const TrialResult& trial = TrialFrom(context.bench, next);
    const bool loneReturn =
        trial.plausible && trial.instructions == 1 && (trial.returns || trial.returnsFromInterrupt);
    // Data between a flow end and the next routine decodes in step into
    // it: what starts right after the flow end must open like code, with
    // nothing rare in code and no use of flags that no instruction set.
    if ((!LooksLikeCode(trial) && !loneReturn) || trial.oddNearStart > 0 || trial.testsFlagsFirst ||
        OpensDataTable(context, next)) {
        return false;
    }
    evidence = {};
    evidence.target = next;
    evidence.kind = EvidenceKind::AfterFlowEnd;
    evidence.rule = RuleByShape(trial);
    Scored why = Piece("follows " + what, kFlowEndPoints);
    if (HasRoutineShape(trial)) {
        AddPiece(why, "a routine that calls known ones and returns", kRoutineShapePoints);
    }
    SetScore(evidence, why);
    return true;
}

EvidenceList FindCodeAfterFlowEnds(FinderContext& context) {
    EvidenceList found;
    for (const Instruction& ins : context.facts.code) {
        if (FallsThrough(ins.flow)) {
            continue;
        }
        const auto next = static_cast<std::uint16_t>(ins.address + ins.length);
        Evidence evidence;
        if (CodeRightAfter(
                context, next,
                "the " + std::string(MnemonicName(ins.opcode)) + " at " + HexText(ins.address, 4),
                evidence)) {
            found.push_back(evidence);
        }
    }
    return found;
}

}  // namespace dadaze::suggest
