// Running out of memory while the memory model is set up: any one of the
// set-up's allocations is made to fail.

#include <gtest/gtest.h>

#include <memory>

#include "analysis/memory_model.h"
#include "analysis/tracer.h"
#include "app/driver.h"
#include "failing_allocation.h"
#include "support/run_stop.h"
#include "support/text_stream.h"

namespace dadaze {
namespace {

struct FailAllocation {
    explicit FailAllocation(long number) { test::FailNothrowAllocation(number); }
    ~FailAllocation() { test::FailNothrowAllocation(-1); }
};

TEST(MemorySetUp, AnyFailedAllocationStopsWith203) {
    // 0: memory page 0; 1: state page 0; 510, 511: the pages of FF.
    for (const long failing : {0L, 1L, 2L, 301L, 510L, 511L}) {
        auto ws = std::make_unique<Workspace>();
        const FailAllocation fail(failing);
        try {
            SetUpMemory(*ws);
            ADD_FAILURE() << "allocation " << failing << " failed unnoticed";
        } catch (const RunStop& stop) {
            EXPECT_EQ(stop.status, 203) << failing;
            EXPECT_EQ(stop.message, "Run-time error 203 : not enough memory for the memory image");
        }
    }
}

TEST(MemorySetUp, AllAllocationsSucceedingSetsUpEverything) {
    auto ws = std::make_unique<Workspace>();
    const FailAllocation fail(512);  // one more than the set-up makes
    SetUpMemory(*ws);
    EXPECT_EQ(test::NothrowAllocationsSoFar(), 512);
    EXPECT_EQ(StateAt(*ws, 0xFFFF), AddressState::Unloaded);
    // The tracer's stack waits until a trace needs it.
    EXPECT_EQ(ws->traceStack, nullptr);
}

TEST(MemorySetUp, TraceStackComesWithTheFirstTraceAndItsFailureStopsWith203) {
    auto ws = std::make_unique<Workspace>();
    SetUpMemory(*ws);
    SetByte(*ws, 0x1000, 0x39);  // RTS
    SetState(*ws, 0x1000, AddressState::Loaded);
    ws->codeList[0] = 0x1000;
    ws->codeCount = 1;
    {
        const FailAllocation fail(0);
        try {
            RunAnalysis(*ws);
            ADD_FAILURE() << "the trace went on without its stack";
        } catch (const RunStop& stop) {
            EXPECT_EQ(stop.status, 203);
            EXPECT_EQ(stop.message, "Run-time error 203 : not enough memory for the trace");
        }
    }
    // Nothing was traced; now the stack is had, and the trace takes place.
    EXPECT_EQ(ws->traceStack, nullptr);
    EXPECT_EQ(StateAt(*ws, 0x1000), AddressState::Loaded);
    {
        const FailAllocation fail(1);
        RunAnalysis(*ws);
        EXPECT_EQ(test::NothrowAllocationsSoFar(), 1);
    }
    EXPECT_NE(ws->traceStack, nullptr);
    EXPECT_EQ(StateAt(*ws, 0x1000), AddressState::JumpTarget);
}

TEST(MemorySetUp, MemoryComesBeforeTheCommandFile) {
    // The command file does not exist, but the run stops for memory first.
    std::string out;
    auto console = std::make_unique<TextOut>();
    OpenTextOutCapture(*console, out);
    const FailAllocation fail(5);
    try {
        RunDadaze({"no-such-command-file.txt"}, *console);
        ADD_FAILURE() << "the run went on without its memory";
    } catch (const RunStop& stop) {
        EXPECT_EQ(stop.status, 203);
    }
    FlushTextOut(*console);
    EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace dadaze
