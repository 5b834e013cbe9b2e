// The command file written again: the input's lines, then the suggestions in blocks.

#include "suggest/write_command_file.h"

#include <algorithm>
#include <map>

#include "analysis/memory_model.h"
#include "suggest/finders/evidence.h"
#include "support/hex.h"
#include "support/text_stream.h"

namespace dadaze::suggest {

namespace {

// Turns weighed suggestions into commented directive lines appended after the input's own lines.
// WriteCommandFile drives it: BlocksOf sorts the suggestions by address and gathers those that
// share a group, then PutAlone or PutGroup writes each block. Both send their words through
// CommentLines, which wraps them with AddWord, and their addresses through PutEntryLines. Blocks
// hold pointers into the caller's suggestions, so that vector must stay unchanged until the last
// block is written.
constexpr std::string_view kContinued = "*   ";
// A block's member lines stand at kContinued; the continuations of its head
// and of its members deeper.
constexpr std::string_view kMemberContinued = "*     ";

// Appends `word` to the lines, starting a continuation line when it would
// not fit.
void AddWord(std::vector<std::string>& lines, const std::string& word, std::string_view continued) {
    std::string& line = lines.back();
    // The subtraction is unsigned, so it relies on the last line never being over the limit; a
    // head passed in must be within it too.
    const std::size_t room = kLineTextLimit - line.size();
    // The extra 1 is the separating blank: with a limit of 128 and 120 characters used, a word of
    // 7 fits and one of 8 moves on. A line that holds only the prefix takes any word, since a
    // fresh line would give no more room.
    if (word.size() + 1 <= room || line.size() == continued.size()) {
        if (line.back() != ' ') {
            line += ' ';
        }
        // The cut bites only on a word too long for a line of its own; its tail is dropped to keep
        // the limit.
        line += word.substr(0, kLineTextLimit - line.size());
        return;
    }
    lines.push_back(std::string(continued) + word.substr(0, kLineTextLimit - continued.size()));
}

void PutComment(TextOut& out, const std::string& head, const std::vector<std::string>& pieces,
                std::string_view continued = kContinued) {
    for (const std::string& line : CommentLines(head, pieces, continued)) {
        PutLine(out, line);
    }
}

// The suggestions written together: one alone, or those of one group, in
// address order.
using Block = std::vector<const Suggestion*>;

// The blocks in the order of their first addresses.
std::vector<Block> BlocksOf(const std::vector<Suggestion>& suggestions) {
    // Pointers are sorted, not the suggestions, because the caller's vector is const and ordered
    // by strength.
    std::vector<const Suggestion*> sorted;
    sorted.reserve(suggestions.size());
    for (const Suggestion& s : suggestions) {
        sorted.push_back(&s);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const Suggestion* a, const Suggestion* b) { return a->address < b->address; });
    std::vector<Block> blocks;
    std::map<std::string, std::size_t> blockOfGroup;
    for (const Suggestion* s : sorted) {
        if (!s->group.empty()) {
            // The map keeps the index that the new block is about to get, which stays valid while
            // `blocks` grows. With 8000 and 8020 in one group and 8010 in none, the blocks are
            // {8000, 8020} and {8010}: a group stands at its lowest address.
            const auto [at, isNew] = blockOfGroup.try_emplace(s->group, blocks.size());
            if (!isNew) {
                blocks[at->second].push_back(s);
                continue;
            }
        }
        blocks.push_back({s});
    }
    return blocks;
}

// "CODE a b c" lines for the members of one rule, each within 128 characters.
void PutEntryLines(TextOut& out, const Block& block, EntryRule rule) {
    const std::string directive = rule == EntryRule::Subr ? "SUBR" : "CODE";
    std::string line;
    for (const Suggestion* s : block) {
        if (s->rule != rule) {
            continue;
        }
        // Five characters are a blank and four hex digits. After 24 addresses "CODE" has grown to
        // 4 + 24 * 5 = 124, and a further one would make 129, so it opens a new line.
        if (!line.empty() && line.size() + 5 > kLineTextLimit) {
            PutLine(out, line);
            line.clear();
        }
        line += (line.empty() ? directive : std::string()) + " " + HexText(s->address, 4);
    }
    // A rule without members leaves the line empty and writes nothing, so PutGroup can ask for
    // both rules.
    if (!line.empty()) {
        PutLine(out, line);
    }
}

void PutAlone(TextOut& out, const Suggestion& s) {
    // Copied so that the total joins the comment without changing the suggestion.
    std::vector<std::string> pieces = s.pieces;
    pieces.push_back("total " + std::to_string(s.total) + ", threshold " +
                     std::to_string(kThreshold));
    PutComment(out, "* " + HexText(s.address, 4) + ":", pieces);
    PutEntryLines(out, {&s}, s.rule);
}

// The group's words once, then each member's own evidence and total, then
// the CODE and SUBR lines of all of them.
void PutGroup(TextOut& out, const Block& block) {
    const Suggestion& first = *block.front();
    PutComment(out, "* " + std::to_string(block.size()),
               {first.group, "threshold " + std::to_string(kThreshold)}, kMemberContinued);
    for (const Suggestion* s : block) {
        std::vector<std::string> pieces;
        for (std::size_t i = 0; i < s->pieces.size(); ++i) {
            // The piece at groupPiece repeats the group's words already in the block's head, so
            // the member's own words replace it. An empty one is left out, else a lone ";" would
            // show.
            const std::string& piece = i == s->groupPiece ? s->member : s->pieces[i];
            if (!piece.empty()) {
                pieces.push_back(piece);
            }
        }
        pieces.push_back("total " + std::to_string(s->total));
        PutComment(out, std::string(kContinued) + HexText(s->address, 4) + ":", pieces,
                   kMemberContinued);
    }
    // The rule whose first member comes first is written first.
    const EntryRule other = first.rule == EntryRule::Subr ? EntryRule::Code : EntryRule::Subr;
    PutEntryLines(out, block, first.rule);
    PutEntryLines(out, block, other);
}

void PutImageEndVectors(TextOut& out, const ImageEndVectors& vectors) {
    for (const Vector vector : kVectors) {
        const std::size_t slot = IndexOf(vector);
        if (!vectors.suggested[slot]) {
            continue;
        }
        // The same text serves the comment's head and the directive, so the two cannot differ.
        const std::string line =
            std::string(FactsOf(vector).directive) + " " + HexText(vectors.words[slot], 4);
        const std::string why = "the word at " + HexText(WordAddressOf(vectors, vector), 4) +
                                ", where the last eight bytes of the image at " +
                                HexText(vectors.imageStart, 4) + "-" +
                                HexText(vectors.imageEnd, 4) +
                                " look like the four vectors; it points at plausible code";
        PutComment(out, "* " + line + ":", {why});
        PutLine(out, line);
    }
}

}  // namespace

std::vector<std::string> CommentLines(const std::string& head,
                                      const std::vector<std::string>& pieces,
                                      std::string_view continued) {
    std::vector<std::string> lines = {head};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // The separator is joined to the piece before it is split, so it counts towards the width
        // and stays with the last word: "a b" and "c" after "* FE95:" give "* FE95: a b; c".
        const std::string piece = pieces[i] + (i + 1 < pieces.size() ? ";" : "");
        std::size_t from = 0;
        while (from < piece.size()) {
            std::size_t blank = piece.find(' ', from);
            if (blank == std::string::npos) {
                // The last word ends at the piece's end; `from` then passes the size and the loop
                // stops.
                blank = piece.size();
            }
            AddWord(lines, piece.substr(from, blank - from), continued);
            from = blank + 1;
        }
    }
    return lines;
}

void WriteCommandFile(TextOut& out, const CommandText& text, const ImageEndVectors* vectors,
                      const std::vector<Suggestion>& suggestions) {
    for (const std::string& line : text.lines) {
        PutLine(out, line);
    }
    if (vectors != nullptr) {
        PutImageEndVectors(out, *vectors);
    }
    for (const Block& block : BlocksOf(suggestions)) {
        // A group with a single suggestion left is written alone too, with its full piece text
        // instead of the member's words.
        if (block.size() == 1) {
            PutAlone(out, *block.front());
        } else {
            PutGroup(out, block);
        }
    }
}

}  // namespace dadaze::suggest
