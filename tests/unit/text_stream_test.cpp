#include "support/text_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "run_binary.h"
#include "support/run_stop.h"

namespace dadaze {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Every byte value in turn, so that a 0xFF or a 0x1A is never taken for the
// end of the text and the place of every byte can be told from its value.
std::string Pattern(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    }
    return text;
}

// Where two long texts first differ (their common length when one is a
// prefix of the other), or npos when they are equal; keeps a failure's
// report short.
std::size_t FirstDifference(const std::string& a, const std::string& b) {
    if (a == b) {
        return std::string::npos;
    }
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
    }
    return i;
}

// The status of the RunStop that `action` throws; -1 when it throws none.
template <typename Action>
int StopStatus(Action action) {
    try {
        action();
    } catch (const RunStop& stop) {
        EXPECT_NE(stop.message.find("Run-time error " + std::to_string(stop.status)),
                  std::string::npos)
            << stop.message;
        return stop.status;
    }
    return -1;
}

TEST(TextOut, WritesLargerThanTheBufferArriveWholeAndInOrder) {
    const std::string big = Pattern(kTextBufferSize * 2 + 123);
    TempDir dir;
    const std::string path = dir / "out.txt";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    auto out = std::make_unique<TextOut>();
    OpenTextOut(*out, fd, "out.txt", true);
    PutLine(*out, "head");
    Put(*out, big);
    PutChar(*out, 'x');
    Put(*out, std::string(kTextBufferSize - 1, 'y'));  // ends exactly on a full buffer
    Put(*out, big);
    EndLine(*out);
    CloseTextOut(*out);
    EXPECT_EQ(
        FirstDifference(ReadFile(path), "head\r\n" + big + "x" +
                                            std::string(kTextBufferSize - 1, 'y') + big + "\r\n"),
        std::string::npos);
}

TEST(TextOut, CaptureSinkReceivesLargeWritesWhole) {
    const std::string big = Pattern(kTextBufferSize * 3 + 5);
    std::string sink;
    auto out = std::make_unique<TextOut>();
    OpenTextOutCapture(*out, sink);
    Put(*out, "a");
    Put(*out, big);
    FlushTextOut(*out);
    EXPECT_EQ(FirstDifference(sink, "a" + big), std::string::npos);
}

// Ignores SIGPIPE while it lives, as the program does.
struct IgnoreSigpipe {
    IgnoreSigpipe() { previous = std::signal(SIGPIPE, SIG_IGN); }
    ~IgnoreSigpipe() { std::signal(SIGPIPE, previous); }
    void (*previous)(int);
};

TEST(TextOut, FailedWriteStopsWithItsErrnoAndFullMediumWith101) {
    IgnoreSigpipe ignore;
    struct Case {
        const char* what;
        int (*open)();
        int status;
    };
    const std::vector<Case> cases = {
        {"read-only descriptor", [] { return ::open("/dev/null", O_RDONLY); }, EBADF},
        {"full medium", [] { return ::open("/dev/full", O_WRONLY); }, 101},
        {"pipe without a reader",
         [] {
             int fds[2];
             if (::pipe(fds) != 0) {
                 return -1;
             }
             ::close(fds[0]);
             return fds[1];
         },
         EPIPE},
    };
    for (const Case& c : cases) {
        const int fd = c.open();
        ASSERT_GE(fd, 0) << c.what;
        auto out = std::make_unique<TextOut>();
        OpenTextOut(*out, fd, c.what, true);
        PutLine(*out, "text");
        EXPECT_EQ(StopStatus([&] { FlushTextOut(*out); }), c.status) << c.what;
        // The failed text is dropped, so the flush on the way out does not
        // try it a second time.
        EXPECT_EQ(StopStatus([&] { FlushTextOut(*out); }), -1) << c.what;
        ::close(fd);
    }
}

TEST(TextOut, NonBlockingDescriptorThatFillsUpIsWaitedFor) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
            received.append(buffer, static_cast<std::size_t>(n));
        }
    });
    // Several times what a pipe holds, so the writer meets a full pipe.
    const std::string big = Pattern(kTextBufferSize * 8);
    auto out = std::make_unique<TextOut>();
    OpenTextOut(*out, fds[1], "pipe", true);
    const int status = StopStatus([&] {
        Put(*out, big);
        CloseTextOut(*out);
    });
    if (status != -1) {
        ::close(fds[1]);
    }
    reader.join();
    ::close(fds[0]);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(FirstDifference(received, big), std::string::npos);
}

// Reads the whole stream through PeekChar and SkipChar, as the command
// reader does, checking that a peek does not take the character.
std::string ReadAll(TextIn& in) {
    std::string text;
    for (int c = PeekChar(in); c != kEndOfText; c = PeekChar(in)) {
        EXPECT_EQ(PeekChar(in), c);
        text.push_back(static_cast<char>(c));
        SkipChar(in);
    }
    EXPECT_EQ(PeekChar(in), kEndOfText);  // and it stays at the end
    return text;
}

TEST(TextIn, ReadsAcrossBlockBoundaries) {
    const std::size_t block = TextIn{}.buffer.size();
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, block - 1, block, block + 1, 2 * block + 3}) {
        const std::string text = Pattern(size);
        TempDir dir;
        WriteFile(dir / "cmd.txt", text);
        const int fd = ::open((dir / "cmd.txt").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        auto fromFile = std::make_unique<TextIn>();
        OpenTextIn(*fromFile, fd, "cmd.txt", true);
        EXPECT_EQ(FirstDifference(ReadAll(*fromFile), text), std::string::npos)
            << "file of " << size;
        CloseTextIn(*fromFile);

        auto fromMemory = std::make_unique<TextIn>();
        OpenTextInMemory(*fromMemory, text);
        EXPECT_EQ(FirstDifference(ReadAll(*fromMemory), text), std::string::npos)
            << "memory of " << size;
    }
}

TEST(TextIn, FailedReadStopsWithItsErrno) {
    TempDir dir;
    struct Case {
        const char* what;
        int fd;
        int status;
    };
    const std::vector<Case> cases = {
        {"write-only descriptor", ::open("/dev/null", O_WRONLY), EBADF},
        {"directory", ::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY), EISDIR},
    };
    for (const Case& c : cases) {
        ASSERT_GE(c.fd, 0) << c.what;
        auto in = std::make_unique<TextIn>();
        OpenTextIn(*in, c.fd, c.what, true);
        EXPECT_EQ(StopStatus([&] { PeekChar(*in); }), c.status) << c.what;
        CloseTextIn(*in);
    }
}

}  // namespace
}  // namespace dadaze
