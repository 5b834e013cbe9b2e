// dadaze: an MC6800 disassembler. main only hands the arguments to the driver
// and turns an orderly stop into the process's exit status.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <csignal>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver.h"
#include "support/run_stop.h"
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

// A standard descriptor that the caller left closed would be taken by the
// first file the run opens, and console text would end up in the listing.
// Each closed one is held by /dev/null, opened for reading, so that the run
// cannot reuse it and a write to a closed standard output still fails
// (EBADF) as it would have.
void HoldClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int held = ::open("/dev/null", O_RDONLY);
            if (held >= 0 && held != fd) {
                ::dup2(held, fd);
                ::close(held);
            }
        }
    }
}

// The console lives outside the heap: it is there before anything is
// allocated, so that even a first allocation that fails can be reported.
dadaze::TextOut console;

constexpr std::string_view kOutOfMemory = "Run-time error 203 : out of memory";
constexpr int kOutOfMemoryStatus = 203;

}  // namespace

int main(int argc, char** argv) {
    HoldClosedStandardDescriptors();
    // A reader that has gone away makes the next write fail with EPIPE,
    // which stops the run like any failed write instead of killing it.
    std::signal(SIGPIPE, SIG_IGN);
    // Likewise a listing that outgrows the file-size limit: the write fails
    // with EFBIG and the run stops with that status instead of dying.
    std::signal(SIGXFSZ, SIG_IGN);

    try {
        dadaze::OpenTextOut(console, STDOUT_FILENO, "standard output", false);
        const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
        const int status = dadaze::RunDadaze(arguments, console);
        dadaze::FlushTextOut(console);
        return status;
    } catch (const dadaze::RunStop& stop) {
        return EndStoppedRun(console, stop.status, stop.message);
    } catch (const std::bad_alloc&) {
        return EndStoppedRun(console, kOutOfMemoryStatus, kOutOfMemory);
    }
}
