#include "support/text_stream.h"

#include <algorithm>
#include <cerrno>

#include "support/run_stop.h"
#include "support/system_io.h"

namespace dadaze {

void OpenTextOut(TextOut& out, int fd, std::string what, bool owns) {
    out.fd = fd;
    out.capture = nullptr;
    out.ownsFd = owns;
    out.what = std::move(what);
    out.used = 0;
    out.lineOpen = false;
    out.plainLines = false;
}

void OpenTextOutCapture(TextOut& out, std::string& sink) {
    out.fd = -1;
    out.capture = &sink;
    out.ownsFd = false;
    out.what = "memory";
    out.used = 0;
    out.lineOpen = false;
    out.plainLines = false;
}

namespace {

// Takes the CR out of every CR LF of the first `pending` bytes; the new count.
std::size_t PlainLines(std::array<char, kTextBufferSize>& buffer, std::size_t pending) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pending; ++i) {
        if (buffer[i] != '\r' || i + 1 == pending || buffer[i + 1] != '\n') {
            buffer[kept++] = buffer[i];
        }
    }
    return kept;
}

}  // namespace

void FlushTextOut(TextOut& out) {
    std::size_t pending = out.used;
    // Clear first: a stop in the middle must not leave text that a later
    // flush (the one main makes on the way out) would try to write again.
    out.used = 0;
    if (pending == 0) {
        return;
    }
    if (out.plainLines) {
        pending = PlainLines(out.buffer, pending);
    }
    if (out.capture != nullptr) {
        out.capture->append(out.buffer.data(), pending);
        out.lineOpen = out.buffer[pending - 1] != '\n';
        return;
    }
    std::size_t done = 0;
    while (done < pending) {
        const std::ptrdiff_t n = WriteSome(out.fd, out.buffer.data() + done, pending - done);
        if (n < 0) {
            StopOnSystemError(errno, "writing " + out.what);
        }
        if (n == 0) {
            // The medium took nothing although no error was reported: full.
            StopRunMediumFull("writing " + out.what);
        }
        done += static_cast<std::size_t>(n);
        out.lineOpen = out.buffer[done - 1] != '\n';
    }
}

void CloseTextOut(TextOut& out) {
    FlushTextOut(out);
    if (out.ownsFd && out.fd >= 0) {
        const int fd = out.fd;
        out.fd = -1;
        if (CloseFile(fd) != 0) {
            StopOnSystemError(errno, "closing " + out.what);
        }
    }
}

void OpenTextIn(TextIn& in, int fd, std::string what, bool owns) {
    in.fd = fd;
    in.memory = {};
    in.ownsFd = owns;
    in.what = std::move(what);
    in.length = 0;
    in.next = 0;
    in.atEnd = false;
}

void OpenTextInMemory(TextIn& in, std::string_view text) {
    in.fd = -1;
    in.memory = text;
    in.ownsFd = false;
    in.what = "memory";
    in.length = 0;
    in.next = 0;
    in.atEnd = false;
}

void RefillTextIn(TextIn& in) {
    in.next = 0;
    in.length = 0;
    if (in.fd < 0) {
        const std::size_t n = std::min(in.memory.size(), in.buffer.size());
        std::copy_n(in.memory.data(), n, in.buffer.data());
        in.memory.remove_prefix(n);
        in.length = n;
        in.atEnd = in.memory.empty();
        return;
    }
    const std::ptrdiff_t n = ReadSome(in.fd, in.buffer.data(), in.buffer.size());
    if (n < 0) {
        StopOnSystemError(errno, "reading " + in.what);
    }
    in.length = static_cast<std::size_t>(n);
    in.atEnd = (n == 0);
}

void CloseTextIn(TextIn& in) {
    // Nothing was written to the command file, so a failed close loses nothing.
    if (in.ownsFd && in.fd >= 0) {
        CloseFile(in.fd);
    }
    in.fd = -1;
}

}  // namespace dadaze
