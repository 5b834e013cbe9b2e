// dadaze-suggest: finds the entry points that dadaze's flow trace cannot
// see and writes them as command-file lines. main only hands the arguments
// on and turns an orderly stop into the exit status.

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "suggest/suggest_run.h"
#include "support/process_start.h"
#include "support/run_stop.h"
#include "support/system_io.h"
#include "support/text_stream.h"

namespace {

// Put in pieces, so that the message needs no memory of its own.
void WriteStopMessage(dadaze::TextOut& err, std::string_view message) {
    try {
        if (!message.empty()) {
            dadaze::Put(err, "dadaze-suggest: ");
            dadaze::Put(err, message);
            dadaze::Put(err, "\n");
        }
        dadaze::FlushTextOut(err);
    } catch (const dadaze::RunStop&) {
    }
}

// Both streams live outside the heap: they are there before anything is
// allocated, so that even a first allocation that fails can be reported.
dadaze::TextOut out;
dadaze::TextOut err;

}  // namespace

int main(int argc, char** argv) {
    dadaze::StartProcess();
    try {
        dadaze::OpenTextOut(out, dadaze::StandardOutputHandle(), "standard output", false);
        dadaze::OpenTextOut(err, dadaze::StandardErrorHandle(), "standard error", false);
        const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
        const int status = dadaze::suggest::RunSuggest(arguments, out, err);
        dadaze::FlushTextOut(out);
        dadaze::FlushTextOut(err);
        return status;
    } catch (const dadaze::RunStop& stop) {
        WriteStopMessage(err, stop.message);
        return stop.status;
    } catch (const std::bad_alloc&) {
        WriteStopMessage(err, dadaze::kOutOfMemoryMessage.View());
        return dadaze::kExitOutOfMemory;
    }
}
