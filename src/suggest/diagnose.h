#pragma once
// Plain-sentence help with the command file, on standard error: what dadaze
// will make of it where that is likely not what was meant, and what to do.

#include <cstdint>
#include <string>

#include "analysis/memory_model.h"
#include "suggest/command_text.h"
#include "suggest/find_vectors.h"

namespace dadaze {
struct TextOut;
}

namespace dadaze::suggest {

// A name that begins with "/" is a switch to dadaze: the ./ form to give it.
void DiagnoseSlashName(TextOut& err, const std::string& name);
// LF line ends, which dadaze does not take for line ends.
void DiagnoseLineEnds(TextOut& err, const std::string& name, const CommandText& text);
// CODE and SUBR operands that are not hex numbers, or that name unloaded
// memory: most often a comment written at the end of the line.
void DiagnoseEntryLines(TextOut& err, const std::string& name, const Workspace& ws,
                        const CommandText& text);
// Whether the trace found no instruction at all.
bool NothingTraced(const Workspace& ws);
// Says that nothing is traced, and what the image's last eight bytes offer.
void DiagnoseNothingTraced(TextOut& err, const std::string& name, const CommandText& text,
                           const ImageEndVectors* vectors);
// The ./ or ../ form of an absolute path, relative to the current directory.
std::string RelativeForm(const std::string& name);

}  // namespace dadaze::suggest
