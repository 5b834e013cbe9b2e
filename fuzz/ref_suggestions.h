#pragma once
// What the command file that dadaze-suggest writes claims, checked against
// the memory that it describes: each comment's addresses agree with its
// CODE, SUBR or vector lines, its points add up to its total, which reaches
// the threshold, and what its words say of the bytes (the RTS at F00B, LDX
// #F010 at F000, entry 3 of a table at F000, the data at F006-F008 after a
// JSR ...) holds there. And the closing line on standard error: the count
// of the lines added, and the code bytes of the trace before and after, as
// the reference trace gives them. Written from the form of the output
// alone; it shares nothing with dadaze-suggest but the opcode table's
// mnemonic and class columns.

#include <cstddef>
#include <string_view>

#include "ref_trace.h"

namespace dadaze::fuzz {

// Checks the blocks after the input's `inputLines` lines of `written`, with
// `memory` the written command file loaded (not analysed); gives the number
// of addresses and vector lines that they add.
std::size_t CheckSuggestions(std::string_view written, std::size_t inputLines,
                             const RefMachine& memory);

// Checks the closing line, the last of `messages`: "NAME: N suggestions: X of
// Y loaded bytes traced as code, up from Z", with N the lines added, and Y,
// X and Z from the reference trace of `after` (the written file loaded) and
// `before` (the input loaded).
void CheckClosingCount(std::string_view messages, std::string_view name, std::size_t added,
                       const RefMachine& before, const RefMachine& after);

}  // namespace dadaze::fuzz
