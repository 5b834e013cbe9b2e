// The words of evidence with their points, each number written once.

#include "suggest/finders/evidence.h"

namespace dadaze::suggest {

void AddPiece(Scored& scored, std::string_view words, int points) {
    if (!scored.text.empty()) {
        scored.text += ", ";
    }
    scored.text.append(words).append(" (").append(points >= 0 ? "+" : "");
    scored.text += std::to_string(points) + ")";
    scored.points += points;
}

Scored Piece(std::string_view words, int points) {
    Scored scored;
    AddPiece(scored, words, points);
    return scored;
}

void SetScore(Evidence& evidence, const Scored& scored) {
    evidence.strength = scored.points;
    evidence.text = scored.text;
}

}  // namespace dadaze::suggest
