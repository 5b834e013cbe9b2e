#include "analysis/memory_model.h"

#include <cstddef>
#include <new>

#include "support/run_stop.h"

namespace dadaze {

namespace {
[[noreturn]] void StopOutOfMemory() {
    StopRun(kExitOutOfMemory,
            RunTimeError(kExitOutOfMemory, "not enough memory for the memory image"));
}

[[noreturn]] void StopWithoutTraceStack() {
    StopRun(kExitOutOfMemory, RunTimeError(kExitOutOfMemory, "not enough memory for the trace"));
}
}  // namespace

void SetUpMemory(Workspace& ws) {
    for (std::size_t page = 0; page < kPageCount; ++page) {
        // No byte is used before a load fills it, but the pages start as
        // zeros so that a read ahead of need (the tracer and the lister fetch
        // all the bytes an instruction could have at once, and use only its
        // own) never sees indeterminate memory.
        ws.memory.pages[page].reset(new (std::nothrow) MemoryPage());
        if (!ws.memory.pages[page]) {
            StopOutOfMemory();
        }
        ws.states.pages[page].reset(new (std::nothrow) StatePage);
        if (!ws.states.pages[page]) {
            StopOutOfMemory();
        }
        ws.states.pages[page]->fill(AddressState::Unloaded);
    }
}

void SetUpRun(Workspace& ws, TextOut& console) {
    ws.console = &console;
    SetUpMemory(ws);
    ws.lineNumber = 0;
    ws.codeCount = 0;
    ws.subrCount = 0;
    ws.vectorSlots.fill(VectorSlot{0, VectorState::FromImage});
    ws.sourceErrors = false;
}

TraceFrame* TraceStackOf(Workspace& ws) {
    if (!ws.traceStack) {
        ws.traceStack.reset(new (std::nothrow) TraceFrame[kTraceStackDepth]);
        if (!ws.traceStack) {
            StopWithoutTraceStack();
        }
    }
    return ws.traceStack.get();
}

}  // namespace dadaze
