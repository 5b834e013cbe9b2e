// The lines of --explain: every address weighed, with its evidence and what became of it.

#include "suggest/explain.h"

#include "support/hex.h"

namespace dadaze::suggest {

namespace {

std::string VerdictText(const Suggestion& s, Verdict verdict) {
    // Any rule other than Subr is worded as CODE.
    const std::string line = s.rule == EntryRule::Subr ? "SUBR" : "CODE";
    switch (verdict) {
        case Verdict::Suggested:
            return "suggested as " + line;
        case Verdict::BelowThreshold:
            return "not suggested";
        case Verdict::TracedBefore:
            return "traced by a suggestion before it";
        case Verdict::WeakerNow:
            return "not suggested: judged again after the suggestions before it";
        case Verdict::ListFull:
            return "left out: dadaze's " + line + " list is full";
    }
    // Reached only by a value outside the enum, since each named verdict returns above.
    return "";
}

}  // namespace

// The total is printed as stored, not added up from the pieces, and the verdict comes from the
// caller. A total that reaches the threshold can therefore still read "not suggested", as when the
// trial is no code.
std::string ExplainWeighed(int round, const Suggestion& s, Verdict verdict) {
    std::string text = "round " + std::to_string(round) + ": " + HexText(s.address, 4) + ":";
    for (const std::string& piece : s.pieces) {
        text += " " + piece + ";";
    }
    return text + " total " + std::to_string(s.total) + ", threshold " +
           std::to_string(kThreshold) + ": " + VerdictText(s, verdict);
}

}  // namespace dadaze::suggest
