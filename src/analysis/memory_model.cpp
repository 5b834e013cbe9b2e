#include "analysis/memory_model.h"

#include <new>

#include "support/run_stop.h"

namespace dadaze {

namespace {
constexpr int kOutOfMemory = 203;

[[noreturn]] void StopOutOfMemory() {
    StopRun(kOutOfMemory, "Run-time error 203 : not enough memory for the memory image");
}
}  // namespace

void SetUpMemory(Workspace& ws) {
    for (int page = 0; page < kPageCount; ++page) {
        // Memory pages are left as they come: no byte is read before a load.
        ws.memory.pages[page].reset(new (std::nothrow) MemoryPage);
        if (!ws.memory.pages[page]) {
            StopOutOfMemory();
        }
        ws.states.pages[page].reset(new (std::nothrow) StatePage);
        if (!ws.states.pages[page]) {
            StopOutOfMemory();
        }
        ws.states.pages[page]->fill(AddressState::Unloaded);
    }
    ws.traceStack.reset(new (std::nothrow) TraceFrame[kTraceStackDepth]);
    if (!ws.traceStack) {
        StopOutOfMemory();
    }
}

}  // namespace dadaze
