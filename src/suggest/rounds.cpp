// The rounds: find, weigh and trace suggestions until a round adds none.

#include "suggest/rounds.h"

#include "analysis/tracer.h"
#include "suggest/finders/finders.h"

namespace dadaze::suggest {

namespace {

// Puts the address on dadaze's list as its CODE or SUBR line will, and
// traces it; false when the list is full, as dadaze would drop the line.
bool Accept(Workspace& ws, const Suggestion& s) {
    if (s.rule == EntryRule::Subr) {
        if (static_cast<std::size_t>(ws.subrCount) >= kSubrListLimit) {
            return false;
        }
        ws.subrList[static_cast<std::size_t>(ws.subrCount++)] = s.address;
        MarkSubroutine(ws, s.address);
        return true;
    }
    if (static_cast<std::size_t>(ws.codeCount) >= kCodeListLimit) {
        return false;
    }
    ws.codeList[static_cast<std::size_t>(ws.codeCount++)] = s.address;
    MarkJumpTarget(ws, s.address);
    return true;
}

}  // namespace

EvidenceList GatherEvidence(const Workspace& ws, const CodeFacts& facts, TrialBench& bench) {
    FinderContext context = MakeFinderContext(ws, facts, bench);
    EvidenceList all;
    for (EvidenceList (*finder)(FinderContext&) :
         {FindAddressTables, FindInstructionTables, FindAddressesLoadedIntoX,
          FindAddressesStoredByHalves, FindInlineDataAfterCalls, FindCodeAfterFlowEnds}) {
        EvidenceList found = finder(context);
        all.insert(all.end(), found.begin(), found.end());
    }
    return all;
}

RoundsResult RunRounds(Workspace& ws) {
    RoundsResult result;
    TrialBench bench;
    for (;;) {
        CodeFacts facts = GatherCodeFacts(ws);
        PrepareBench(bench, ws, facts);
        std::vector<Suggestion> candidates = WeighEvidence(GatherEvidence(ws, facts, bench), bench);
        int added = 0;
        CodeFacts fresh;
        for (Suggestion& s : candidates) {
            if (StateAt(ws, s.address) != AddressState::Loaded) {
                continue;
            }
            if (added > 0) {
                // Judged again on the state that the suggestions before it left.
                fresh = GatherCodeFacts(ws);
                PrepareBench(bench, ws, fresh);
                if (!Rejudge(s, bench)) {
                    continue;
                }
            }
            if (!Accept(ws, s)) {
                (s.rule == EntryRule::Subr ? result.leftOutSubr : result.leftOutCode)
                    .insert(s.address);
                continue;
            }
            result.accepted.push_back(s);
            ++added;
        }
        if (added == 0) {
            return result;
        }
    }
}

}  // namespace dadaze::suggest
