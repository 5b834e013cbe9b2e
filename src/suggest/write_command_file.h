#pragma once
// The writer of the command file with its suggestions.
// The command file that dadaze-suggest writes: the input's lines as dadaze
// read them, then the suggestions in address order, each with its comment
// and its line; the entries of one table, or the call sites of one
// inline-data routine, as one block with one comment and CODE or SUBR lines
// that hold several addresses. Every line ends with CR LF and holds at most
// 128 characters, so dadaze reads it back exactly.

#include <string>
#include <string_view>
#include <vector>

#include "suggest/finders/find_vectors.h"
#include "suggest/text/command_text.h"
#include "suggest/weigh/weigh.h"

namespace dadaze {
struct TextOut;
}

namespace dadaze::suggest {

void WriteCommandFile(TextOut& out, const CommandText& text, const ImageEndVectors* vectors,
                      const std::vector<Suggestion>& suggestions);
// The comment lines for one suggestion: "* FE95: " and its pieces, broken
// between words so that no line is longer than 128 characters; each further
// line begins with `continued`.
std::vector<std::string> CommentLines(const std::string& head,
                                      const std::vector<std::string>& pieces,
                                      std::string_view continued = "*   ");

}  // namespace dadaze::suggest
