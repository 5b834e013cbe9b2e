// The rounds: find, weigh and trace suggestions until a round adds none.

#include "suggest/rounds.h"

#include <algorithm>
#include <utility>

#include "analysis/tracer.h"
#include "suggest/explain.h"
#include "suggest/finders/finders.h"

namespace dadaze::suggest {

namespace {

// Puts the address on dadaze's list as its CODE or SUBR line will, and
// traces it; false when the list is full, as dadaze would drop the line.
bool Accept(Workspace& ws, const Suggestion& s) {
    if (s.rule == EntryRule::Subr) {
        // The limit is tested before anything is stored, so a refusal leaves the list, its count
        // and the trace as they were.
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

// The finders run one after another on one shared context, and their evidence is joined in that
// fixed order. Nothing is merged here, even if two finders name the same address.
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

namespace {

// The explanation lines of one round, put in address order.
struct RoundLog {
    bool on = false;
    int round = 0;
    std::vector<std::pair<std::uint16_t, std::string>> lines;

    // With `on` false no text is built, so the callers need no test of their own.
    void Add(const Suggestion& s, Verdict verdict) {
        if (on) {
            lines.emplace_back(s.address, ExplainWeighed(round, s, verdict));
        }
    }
    void MoveTo(std::vector<std::string>& out) {
        // The sort is stable, so lines for one address stay in the order in which they were added.
        std::stable_sort(lines.begin(), lines.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& line : lines) {
            out.push_back(std::move(line.second));
        }
        // The strings are moved out but their pairs remain; without this the next round would hand
        // them out again.
        lines.clear();
    }
};

}  // namespace

RoundsResult RunRounds(Workspace& ws, bool explain) {
    RoundsResult result;
    TrialBench bench;
    RoundLog log;
    log.on = explain;
    for (;;) {
        ++log.round;
        CodeFacts facts = GatherCodeFacts(ws);
        // The finders and the weighing both use the bench, so it must be set to this round's state
        // first.
        PrepareBench(bench, ws, facts);
        std::vector<Suggestion> below;
        std::vector<Suggestion> candidates =
            WeighEvidence(GatherEvidence(ws, facts, bench), bench, explain ? &below : nullptr);
        for (const Suggestion& s : below) {
            log.Add(s, Verdict::BelowThreshold);
        }
        int added = 0;
        CodeFacts fresh;
        for (Suggestion& s : candidates) {
            // The trace of a suggestion accepted earlier in this round may have reached this
            // address, which then needs no list entry.
            if (StateAt(ws, s.address) != AddressState::Loaded) {
                log.Add(s, Verdict::TracedBefore);
                continue;
            }
            if (added > 0) {
                // Judged again on the state that the suggestions before it left.
                fresh = GatherCodeFacts(ws);
                PrepareBench(bench, ws, fresh);
                // A candidate dropped here is not lost: `added` is above 0, so another round
                // follows and gathers evidence afresh.
                if (!Rejudge(s, bench)) {
                    log.Add(s, Verdict::WeakerNow);
                    continue;
                }
            }
            // The left-out addresses go into sets, so one that is refused again in a later round
            // counts once.
            if (!Accept(ws, s)) {
                (s.rule == EntryRule::Subr ? result.leftOutSubr : result.leftOutCode)
                    .insert(s.address);
                log.Add(s, Verdict::ListFull);
                continue;
            }
            log.Add(s, Verdict::Suggested);
            result.accepted.push_back(s);
            ++added;
        }
        log.MoveTo(result.explained);
        // Refusals do not raise `added`, so a full list cannot keep the loop going.
        if (added == 0) {
            return result;
        }
    }
}

}  // namespace dadaze::suggest
