#pragma once
// The analysis without the order of the walk. The final states do not
// depend on the order in which the walk meets its paths; only the order of
// the bad-opcode warnings does. So while no warning is due, the trace may
// take its paths in whatever order is quickest: each path runs straight on,
// and the targets it names wait on the stack. Where a warning would be due,
// it gives up and the analysis starts again in order (UndoTrace, then the
// walk of tracer.cpp), so that the warnings come as that walk writes them.

#include "analysis/memory_model.h"

namespace dadaze {

// Traces the Defined vectors' entries, the CODE and the SUBR entries with
// all they reach and gives them their labels, writing nothing. False, with
// the states part way, at the first place where a warning would be due.
bool TraceInAnyOrder(Workspace& ws);
// The states as the loads left them: every loaded address Loaded again.
void UndoTrace(Workspace& ws);

}  // namespace dadaze
