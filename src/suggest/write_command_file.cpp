#include "suggest/write_command_file.h"

#include "analysis/memory_model.h"
#include "suggest/evidence.h"
#include "support/text_stream.h"

namespace dadaze::suggest {

namespace {

constexpr const char* kContinued = "*   ";

// Appends `word` to the lines, starting a continuation line when it would
// not fit.
void AddWord(std::vector<std::string>& lines, const std::string& word) {
    std::string& line = lines.back();
    const std::size_t room = kLineTextLimit - line.size();
    if (word.size() + 1 <= room || line.size() == std::string(kContinued).size()) {
        if (line.back() != ' ') {
            line += ' ';
        }
        line += word.substr(0, kLineTextLimit - line.size());
        return;
    }
    lines.push_back(kContinued + word.substr(0, kLineTextLimit - std::string(kContinued).size()));
}

}  // namespace

std::vector<std::string> CommentLines(const std::string& head,
                                      const std::vector<std::string>& pieces) {
    std::vector<std::string> lines = {head};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string piece = pieces[i] + (i + 1 < pieces.size() ? ";" : "");
        std::size_t from = 0;
        while (from < piece.size()) {
            std::size_t blank = piece.find(' ', from);
            if (blank == std::string::npos) {
                blank = piece.size();
            }
            AddWord(lines, piece.substr(from, blank - from));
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
        for (const Vector vector : kVectors) {
            const std::size_t slot = IndexOf(vector);
            if (!vectors->suggested[slot]) {
                continue;
            }
            const std::string line =
                std::string(FactsOf(vector).directive) + " " + Hex4(vectors->words[slot]);
            const std::string why = "the word at " + Hex4(WordAddressOf(*vectors, vector)) +
                                    ", where the last eight bytes of the image at " +
                                    Hex4(vectors->imageStart) + "-" + Hex4(vectors->imageEnd) +
                                    " look like the four vectors; it points at plausible code";
            for (const std::string& comment : CommentLines("* " + line + ":", {why})) {
                PutLine(out, comment);
            }
            PutLine(out, line);
        }
    }
    for (const Suggestion& s : suggestions) {
        std::vector<std::string> pieces = s.pieces;
        pieces.push_back("total " + std::to_string(s.total) + ", threshold " +
                         std::to_string(kThreshold));
        for (const std::string& comment : CommentLines("* " + Hex4(s.address) + ":", pieces)) {
            PutLine(out, comment);
        }
        PutLine(out, std::string(s.rule == EntryRule::Subr ? "SUBR " : "CODE ") + Hex4(s.address));
    }
}

}  // namespace dadaze::suggest
