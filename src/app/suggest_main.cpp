// dadaze-suggest: finds the entry points that dadaze's flow trace cannot
// see and writes them as command-file lines. main only hands the arguments
// on and turns an orderly stop into the exit status.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "suggest/suggest_run.h"
#include "support/run_stop.h"
#include "support/text_stream.h"

namespace {

// A standard descriptor left closed would be taken by the first file the
// run opens; /dev/null holds it instead.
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

void WriteStopMessage(dadaze::TextOut& err, const std::string& message) {
    try {
        if (!message.empty()) {
            dadaze::Put(err, "dadaze-suggest: " + message + "\n");
        }
        dadaze::FlushTextOut(err);
    } catch (const dadaze::RunStop&) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    HoldClosedStandardDescriptors();
    // A reader that has gone away makes the write fail with EPIPE, which
    // stops the run like any failed write instead of killing it.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    auto out = std::make_unique<dadaze::TextOut>();
    auto err = std::make_unique<dadaze::TextOut>();
    dadaze::OpenTextOut(*out, STDOUT_FILENO, "standard output", false);
    dadaze::OpenTextOut(*err, STDERR_FILENO, "standard error", false);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    try {
        const int status = dadaze::suggest::RunSuggest(arguments, *out, *err);
        dadaze::FlushTextOut(*err);
        return status;
    } catch (const dadaze::RunStop& stop) {
        WriteStopMessage(*err, stop.message);
        return stop.status;
    } catch (const std::bad_alloc&) {
        WriteStopMessage(*err, "Run-time error 203 : out of memory");
        return 203;
    }
}
