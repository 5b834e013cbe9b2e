#pragma once
// Messages about the whole run's trace, on standard error.
// What the trace shows about the whole run, on standard error: entry points
// and calls into memory that no image loads, a run in which nothing is
// traced, and the closing count of what the suggestions add.

#include <cstddef>
#include <string>

#include "analysis/memory_model.h"
#include "suggest/finders/find_vectors.h"
#include "suggest/text/command_text.h"

namespace dadaze {
struct TextOut;
}

namespace dadaze::suggest {

// The loaded bytes, and those of them that the listing shows inside
// instruction lines.
struct CodeCount {
    int loaded = 0;
    int code = 0;
};
CodeCount CountCode(const Workspace& ws);

// The vector, CODE and SUBR addresses that lie in memory no image loads,
// with their count, in one line.
void DiagnoseUnloadedEntries(TextOut& err, const std::string& name, const Workspace& ws);
// The targets of traced calls, jumps and branches that lie in memory no image
// loads, in one line.
void DiagnoseUnloadedCalls(TextOut& err, const std::string& name, const Workspace& ws);
// Whether the trace found no instruction at all.
bool NothingTraced(const Workspace& ws);
// Why nothing is traced, where no other message has told it.
void DiagnoseNothingTraced(TextOut& err, const std::string& name, const Workspace& ws);
// The vector lines taken from the last eight bytes of an image.
void OfferImageEndVectors(TextOut& err, const std::string& name, const CommandText& text,
                          const ImageEndVectors& vectors);
// The closing line: how many suggestions, and the code bytes before and after.
void ReportTotals(TextOut& err, const std::string& name, std::size_t suggestions,
                  const CodeCount& before, const CodeCount& after);

}  // namespace dadaze::suggest
