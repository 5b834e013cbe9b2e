#pragma once
// Runs of table records in untraced bytes, each holding a word that points
// at code, and the evidence that a run gives its new targets: what the
// finders of word tables, record tables and name tables share.

#include <cstdint>
#include <vector>

#include "suggest/finders.h"

namespace dadaze::suggest {

struct Entry {
    std::uint16_t record;  // where the record starts
    std::uint16_t target;  // the word it holds
    TargetKind kind;
    int length;  // bytes of the record
};

struct Run {
    std::vector<Entry> entries;
};

// What the comment line calls the records, and where in a record its word is.
struct RecordShape {
    int offset;        // of the word in the record (the name's length for names)
    const char* name;  // "word", "key+word", "name+word", ...
    bool words;        // plain words: "of 6 words", else "of 6 records"
};

// The evidence of a run of records whose words point at code.
void EmitTable(FinderContext& context, const Run& whole, const RecordShape& shape,
               EvidenceList& found);

// The reference to a run's table (its address, or one or two bytes before).
const Reference* TableReference(const FinderContext& context, const Run& run);
// ", LDX #FF06 at FE24 (+4), JSR 0,X at FE3E (+2)".
std::string ReaderText(const FinderContext& context, const Reference* ref,
                       const Instruction* dispatch);
// Whether a word of the run points into the run itself.
bool PointsIntoItself(const Run& run);
// The strength that the number of entries gives.
int CountStrength(const Run& run);

std::uint16_t RunStart(const Run& run);

}  // namespace dadaze::suggest
