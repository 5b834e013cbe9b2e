#pragma once
// Runs of table records that point at code, shared by the table finders.
// Runs of table records in untraced bytes, each holding a word that points
// at code, and the evidence that a run gives its new targets: what the
// finders of word tables, record tables and name tables share.

#include <cstdint>
#include <string>
#include <vector>

#include "suggest/finders/finders.h"

namespace dadaze::suggest {

// One record format: `stride` bytes a record, the word at `offset`.
struct Layout {
    int stride;
    int offset;
    const char* name;  // "word", "key+word", ...
};

inline constexpr Layout kLayouts[] = {
    {2, 0, "word"},        {3, 1, "key+word"},      {3, 0, "word+key"},
    {4, 0, "word+2-byte"}, {4, 1, "key+word+byte"}, {4, 2, "2-byte key+word"},
};

struct Entry {
    std::uint16_t record;  // where the record starts
    std::uint16_t target;  // the word it holds
    TargetKind kind;
    int length;  // bytes of the record
    // The record lies in instructions that the trace took for code, none
    // of them sound: a table only where a call names it as the data after it.
    bool acrossCode = false;
};

struct Run {
    std::vector<Entry> entries;
};

// What the comment line calls the records, and where in a record its word is.
struct RecordShape {
    int offset;        // of the word in the record (the name's length for names)
    std::string name;  // "word", "key+word", "name+word", ...
    bool words;        // plain words: "of 6 words", else "of 6 records"
};

// What the code that steps through a table shows besides the reference:
// the loop, and where the word of the record is taken and jumped through.
struct SteppedBy {
    bool stepped = false;
    std::string loop;       // "stepped 3 bytes a turn by the loop at F010-F015"
    std::string dispatch;   // "JMP 00,X at F018", "the word pushed and returned into by ..."
    bool throughX = false;  // the word is jumped or called through: `rule` says which
    EntryRule rule = EntryRule::Code;
    // Where the table ends when its closing key stands alone, without a
    // word (the byte after the key), or 0: the record read there holds
    // none of the table's.
    std::uint16_t keyEnd = 0;
};

// A run found in one layout, trimmed to start where the reference that
// names its table says, with that reference (or null).
struct TableRun {
    Run run;
    RecordShape shape;
    const Reference* ref;
    SteppedBy steps;
};

TableRun MakeTableRun(const FinderContext& context, const Run& whole, const RecordShape& shape);

// The evidence of the runs whose words point at code. Of the runs that one
// instruction names, only the one that covers the most bytes counts: the
// other layouts read across its records.
void EmitTables(FinderContext& context, const std::vector<TableRun>& runs, EvidenceList& found);

// Whether a table of data words begins in the first bytes from `start`:
// three records of one layout whose words, none the same as the one before
// and none fill, all point at loaded bytes that are no code (messages,
// other tables). Such a table decodes as code as
// readily as any data, and often runs on into the code after it.
bool OpensDataTable(FinderContext& context, std::uint16_t start);

// The runs of name tables: names ended by bit 7 or by 00, each followed by
// a word.
void CollectNameRuns(FinderContext& context, std::vector<TableRun>& runs);
// The runs of tables that the code steps through in a loop from an LDX #
// that names them.
void CollectSteppedRuns(FinderContext& context, std::vector<TableRun>& runs);

// The reference to a run's table (its address, or one or two bytes before).
const Reference* TableReference(const FinderContext& context, const Run& run);
// What code that names a table adds to it: the reference, "LDX #FF06 at
// FE24", and the call or jump through X after it, "JSR 00,X at FE3E".
inline constexpr int kReferencePoints = 4;
inline constexpr int kDispatchPoints = 2;
// A loop that steps through the table by the length of its records.
inline constexpr int kSteppedPoints = 2;

// The run's own piece, "of 6 JMPs at F000": worth `points` and a point for
// each entry up to six.
Scored TablePiece(const std::string& words, const Run& run, int points);
// The pieces of the code that names the table: ", LDX #FF06 at FE24 (+4),
// JSR 00,X at FE3E (+2)" (either may be null).
void AddReaderPieces(Scored& scored, const FinderContext& context, const Reference* ref,
                     const Instruction* dispatch);
// The evidence's points and words as the `index`th entry of the table:
// "entry 3 of ...", in a block headed "entries of ...".
void SetTableEntry(Evidence& evidence, int index, const Scored& table);
// Whether a word of the run points into the run itself.
bool PointsIntoItself(const Run& run);

std::uint16_t RunStart(const Run& run);

}  // namespace dadaze::suggest
