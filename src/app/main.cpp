// dadaze: an MC6800 disassembler. main only hands the arguments to the driver
// and turns an orderly stop into the process's exit status.

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver.h"
#include "support/process_start.h"
#include "support/run_stop.h"
#include "support/system_io.h"
#include "support/text_stream.h"

namespace {

// Writes what a stop has to say, as far as standard output still takes it:
// first the console text that waits, then the message on a line of its own.
void WriteStopLine(dadaze::TextOut& console, std::string_view message) {
    dadaze::FlushTextOut(console);
    if (message.empty()) {
        return;
    }
    if (console.lineOpen) {
        dadaze::EndLine(console);
    }
    dadaze::PutLine(console, message);
    dadaze::FlushTextOut(console);
}

// Ends a stopped run: its message, and its status. When the console fails
// while it is told, that failure is the one the status reports (and its own
// message is tried once).
int EndStoppedRun(dadaze::TextOut& console, int status, std::string_view message) {
    try {
        WriteStopLine(console, message);
        return status;
    } catch (const dadaze::RunStop& failed) {
        try {
            WriteStopLine(console, failed.message);
        } catch (const dadaze::RunStop&) {
        }
        return failed.status;
    }
}

// The console lives outside the heap: it is there before anything is
// allocated, so that even a first allocation that fails can be reported.
dadaze::TextOut console;

}  // namespace

int main(int argc, char** argv) {
    dadaze::StartProcess();

    try {
        dadaze::OpenTextOut(console, dadaze::StandardOutputHandle(), "standard output", false);
        const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
        const int status = dadaze::RunDadaze(arguments, console);
        dadaze::FlushTextOut(console);
        return status;
    } catch (const dadaze::RunStop& stop) {
        return EndStoppedRun(console, stop.status, stop.message);
    } catch (const std::bad_alloc&) {
        return EndStoppedRun(console, dadaze::kExitOutOfMemory, dadaze::kOutOfMemoryMessage.View());
    }
}
