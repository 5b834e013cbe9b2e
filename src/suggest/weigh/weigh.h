#pragma once
// The weighing of the evidence for each address against the threshold.
// Weighing: all evidence for one address is put together, the trial trace
// from it adds its own strength, and only an address whose total reaches the
// threshold becomes a suggestion. A wrong CODE line puts wrong instructions
// into the listing, so the threshold asks for more than any one weak sign.

#include <cstdint>
#include <string>
#include <vector>

#include "suggest/finders/evidence.h"
#include "suggest/trial/trial.h"

namespace dadaze::suggest {

inline constexpr int kThreshold = 10;

struct Suggestion {
    std::uint16_t address = 0;
    EntryRule rule = EntryRule::Code;
    int strength = 0;  // the evidence's, without the trial's
    int total = 0;     // with the trial's
    bool besideDoubtful = false;
    std::uint8_t loneEnd = 0;
    bool textLike = false;
    std::vector<std::string> pieces;  // each piece's text with its strength
    // The block it is written in, from its strongest piece that has one
    // (Evidence::group); `pieces[groupPiece]` is that piece, `member` its
    // words within the block.
    std::string group;
    std::string member;
    std::size_t groupPiece = 0;
    // Whether the trial from the address looks like code; without it the
    // evidence counts for nothing.
    bool trialIsCode = false;
    // The data whose extent its evidence knows: the table that holds its
    // word, the inline data that it follows.
    std::vector<DataExtent> data;
};

// The suggestions that reach the threshold, strongest first, then by address.
// The other addresses weighed go to `below`, when given, in address order.
std::vector<Suggestion> WeighEvidence(const EvidenceList& evidence, TrialBench& bench,
                                      std::vector<Suggestion>* below = nullptr);
// Judges a suggestion again on the bench's (newer) state: its evidence with
// the trial made now; false when it no longer reaches the threshold.
bool Rejudge(Suggestion& suggestion, TrialBench& bench);

}  // namespace dadaze::suggest
