// The weighing: the evidence for each address, the trial's points, the threshold.

#include "suggest/weigh/weigh.h"

#include <algorithm>
#include <array>
#include <map>

namespace dadaze::suggest {

namespace {

// A lone RTS or RTI where the evidence says that one is code.
bool LoneEnd(const Suggestion& suggestion, const TrialResult& trial, const TrialBench& bench) {
    return suggestion.loneEnd != 0 && trial.plausible && trial.instructions == 1 &&
           ByteAt(*bench.ws, suggestion.address) == suggestion.loneEnd;
}

// An entry of a BRA table, whose bytes read as text but decode as code.
bool TextLikeEntry(const Suggestion& suggestion, const TrialResult& trial) {
    TrialResult asCode = trial;
    asCode.opensWithText = false;
    return suggestion.textLike && LooksLikeCode(asCode);
}

// The trial's piece and the total; false when the trial is not code.
bool AddTrial(Suggestion& suggestion, TrialBench& bench) {
    const TrialResult& trial = TrialFrom(bench, suggestion.address, suggestion.besideDoubtful);
    suggestion.trialIsCode = LooksLikeCode(trial) || LoneEnd(suggestion, trial, bench) ||
                             TextLikeEntry(suggestion, trial);
    if (!suggestion.trialIsCode) {
        suggestion.total = suggestion.strength;
        suggestion.pieces.push_back(trial.plausible
                                        ? DescribeTrial(trial) + ", " + DescribeFailure(trial)
                                        : "the trial " + DescribeFailure(trial));
        return false;
    }
    const Scored piece = Piece(DescribeTrial(trial), TrialStrength(trial));
    suggestion.total = suggestion.strength + piece.points;
    suggestion.pieces.push_back(piece.text);
    return suggestion.total >= kThreshold;
}

}  // namespace

std::vector<Suggestion> WeighEvidence(const EvidenceList& evidence, TrialBench& bench,
                                      std::vector<Suggestion>* below) {
    // The strongest piece of each kind, per address; several tables that
    // hold the same word are one kind of evidence.
    std::map<std::uint16_t, std::array<const Evidence*, kEvidenceKindCount>> best;
    for (const Evidence& e : evidence) {
        auto& slots = best[e.target];
        const Evidence*& slot = slots[static_cast<std::size_t>(e.kind)];
        if (slot == nullptr || e.strength > slot->strength) {
            slot = &e;
        }
    }
    std::vector<Suggestion> suggestions;
    for (const auto& [address, slots] : best) {
        Suggestion suggestion;
        suggestion.address = address;
        const Evidence* grouping = nullptr;
        for (const Evidence* e : slots) {
            if (e == nullptr) {
                continue;
            }
            if (!e->group.empty() && (grouping == nullptr || e->strength > grouping->strength)) {
                grouping = e;
                suggestion.group = e->group;
                suggestion.member = e->member;
                suggestion.groupPiece = suggestion.pieces.size();
            }
            suggestion.strength += e->strength;
            suggestion.besideDoubtful = suggestion.besideDoubtful || e->besideDoubtful;
            suggestion.loneEnd = e->loneEnd != 0 ? e->loneEnd : suggestion.loneEnd;
            suggestion.textLike = suggestion.textLike || e->textLike;
            if (e->data.kind != DataKind::None) {
                suggestion.data.push_back(e->data);
            }
            if (e->rule == EntryRule::Subr) {
                suggestion.rule = EntryRule::Subr;
            }
            suggestion.pieces.push_back(e->text);
        }
        if (AddTrial(suggestion, bench)) {
            suggestions.push_back(suggestion);
        } else if (below != nullptr) {
            below->push_back(suggestion);
        }
    }
    std::stable_sort(suggestions.begin(), suggestions.end(),
                     [](const Suggestion& a, const Suggestion& b) { return a.total > b.total; });
    return suggestions;
}

bool Rejudge(Suggestion& suggestion, TrialBench& bench) {
    suggestion.pieces.pop_back();
    return AddTrial(suggestion, bench);
}

}  // namespace dadaze::suggest
