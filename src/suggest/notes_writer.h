#pragma once
// The notes file that dadaze-suggest writes for dadaze-crasm beside the
// command file: the strings that it found as TEXT, the tables that it used
// as WORDS (a record's key as TEXT when it is a character), and a NOTE at
// each suggested entry with its evidence. It names nothing: names are the
// user's to add. Every range lies in bytes that the listing of the written
// command file shows as data, and no two of them overlap, so dadaze-crasm
// takes the notes as they are.

#include <string>
#include <vector>

#include "analysis/memory_model.h"
#include "suggest/finders/find_vectors.h"
#include "suggest/weigh/weigh.h"

namespace dadaze::suggest {

// The whole notes file, LF lines, for the final state `ws` (the trace of
// the written command file) and what was suggested on it; `commandName`
// is the command file's name as given, for the header.
std::string NotesText(const Workspace& ws, const std::string& commandName,
                      const ImageEndVectors* vectors, const std::vector<Suggestion>& suggestions);

}  // namespace dadaze::suggest
