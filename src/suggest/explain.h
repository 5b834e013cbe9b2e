#pragma once
// What --explain tells about every candidate that was weighed: its evidence
// with the points of each piece, the trial's, the total against the
// threshold and what became of it, so that a user can see why an address
// was suggested or not.

#include <string>

#include "suggest/weigh/weigh.h"

namespace dadaze::suggest {

enum class Verdict : std::uint8_t {
    Suggested,
    BelowThreshold,  // the evidence and the trial fall short, or the trial is no code
    TracedBefore,    // a suggestion before it in the round traced the address already
    WeakerNow,       // judged again after the suggestions before it, it falls short
    ListFull,        // dadaze's CODE or SUBR list has no room for it
};

// "round 2: FE95: entry 1 of ... (+5); decodes as ... (+1); total 6,
// threshold 10: not suggested".
std::string ExplainWeighed(int round, const Suggestion& suggestion, Verdict verdict);

}  // namespace dadaze::suggest
