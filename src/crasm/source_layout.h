#pragma once
// The statements of the source, in its order: the listing's lines, with
// its data cut into text (TEXT), words (WORDS, and the vectors at
// FFF8-FFFF) and plain bytes, and cut again wherever a label or a note
// must stand at its own line. The notes are checked against the listing
// here: a range of data only, a note at the start of a line.

#include <cstdint>
#include <optional>
#include <vector>

#include "crasm/listing_reader.h"
#include "crasm/notes_reader.h"
#include "crasm/source_plan.h"

namespace dadaze::crasm {

enum class StatementKind : std::uint8_t {
    Empty,        // an empty line of the listing
    Message,      // one of dadaze's messages in the listing
    Instruction,  // an instruction line
    Bytes,        // bytes as numbers (DB)
    Text,         // bytes as a string (ASC)
    Words,        // bytes as 16-bit words, high byte first (DW)
};

struct Statement {
    StatementKind kind = StatementKind::Empty;
    std::size_t line = 0;             // the index of the listing line it comes from
    std::uint16_t address = 0;        // where its bytes begin
    int length = 0;                   // how many bytes it stands for
    std::vector<std::uint8_t> bytes;  // Bytes, Text and Words: the bytes
};

struct Layout {
    std::vector<Statement> statements;
    std::optional<NotesProblem> problem;  // the first notes line that the listing refutes
};

// The bytes that an ASC line shows as text: printable ASCII, and CR, LF and tab as escapes.
bool IsTextByte(std::uint8_t byte);

// Lays out the statements of a listing that PlanSource took, with the notes' lines.
Layout LayOut(const Listing& listing, const SourcePlan& plan, const std::vector<NoteLine>& notes);

}  // namespace dadaze::crasm
