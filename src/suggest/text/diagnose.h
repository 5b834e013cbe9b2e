#pragma once
// Plain-sentence help with the command file's text, on standard error.
// What dadaze will make of the text where that is likely not what was
// meant, and what to do. Each message is one line, "NAME:LINE: " or
// "dadaze-suggest: NAME: " first.

#include <cstdint>
#include <string>
#include <vector>

#include "suggest/text/command_text.h"

namespace dadaze {
struct TextOut;
}

namespace dadaze::suggest {

// Writes one message line.
void Say(TextOut& err, const std::string& text);
// "NAME:LINE: ", for a message about one line.
std::string AtLine(const std::string& name, std::size_t line);
// "dadaze-suggest: NAME: ", for a message about the whole file.
std::string AtFile(const std::string& name);
// "A", "A and B", "A, B and C".
std::string Listed(const std::vector<std::string>& items);

// A name that begins with the switch character is a switch to dadaze: the
// form to give it instead.
void DiagnoseDashName(TextOut& err, const std::string& name);
// What the copy written cannot hold: lines cut at 128 characters, the text
// after a Ctrl-Z.
void DiagnoseLostText(TextOut& err, const std::string& name, const CommandText& text);
// A UTF-8 byte-order mark; addresses written as $F000, 0xF000, F000H, &HF000
// or as a range; CODE and SUBR operands that are not hex numbers at all, most
// often a comment written at the end of the line.
void DiagnoseLines(TextOut& err, const std::string& name, const CommandText& text);

}  // namespace dadaze::suggest
