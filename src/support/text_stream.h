#pragma once
// Checked text streams. TextOut is the one writer behind standard output and
// the listing: buffered, every line ended by CR LF, every write to the system
// checked, a failure ending the run (RunStop). TextIn reads the command file
// in blocks, each read checked the same way.

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace dadaze {

inline constexpr std::size_t kTextBufferSize = 1 << 16;

struct TextOut {
    int fd = -1;                     // file descriptor written on flush; -1 when none
    std::string* capture = nullptr;  // in-memory sink instead of a descriptor
    bool ownsFd = false;             // whether CloseTextOut closes the descriptor
    std::string what;                // "standard output" or the file name, for messages
    // Not cleared: only what has been written is ever read, and clearing
    // would touch every page of it at start, used or not.
    std::array<char, kTextBufferSize> buffer;
    std::size_t used = 0;
    bool lineOpen = false;  // the last byte delivered did not end a line
    // Each CR LF reaches the descriptor or sink as LF alone: a companion's messages
    // on standard error are plain Unix lines. EndLine writes a pair at once,
    // so a pair never spans two flushes.
    bool plainLines = false;
};

// Binds `out` to an open descriptor; `owns` makes CloseTextOut close it.
void OpenTextOut(TextOut& out, int fd, std::string what, bool owns);
// Binds `out` to a string that receives everything flushed.
void OpenTextOutCapture(TextOut& out, std::string& sink);
// Hands the buffered text to the descriptor or the sink; stops the run on failure.
void FlushTextOut(TextOut& out);
// Flushes, then closes an owned descriptor; stops the run on failure.
void CloseTextOut(TextOut& out);

// Appends text; the system sees it when the buffer fills or on flush.
inline void Put(TextOut& out, std::string_view text) {
    if (text.size() > out.buffer.size() - out.used) {
        FlushTextOut(out);
        if (text.size() > out.buffer.size()) {
            for (std::size_t at = 0; at < text.size(); at += out.buffer.size()) {
                Put(out, text.substr(at, out.buffer.size()));
            }
            return;
        }
    }
    std::memcpy(out.buffer.data() + out.used, text.data(), text.size());
    out.used += text.size();
}

inline void PutChar(TextOut& out, char c) {
    if (out.used == out.buffer.size()) {
        FlushTextOut(out);
    }
    out.buffer[out.used++] = c;
}

// Room for `count` characters written straight into the buffer, for writers
// that assemble a whole line at once; CommitText then takes what was written.
// `count` must not exceed the buffer's size.
inline char* ReserveText(TextOut& out, std::size_t count) {
    if (count > out.buffer.size() - out.used) {
        FlushTextOut(out);
    }
    return out.buffer.data() + out.used;
}

inline void CommitText(TextOut& out, const char* end) {
    out.used = static_cast<std::size_t>(end - out.buffer.data());
}

// Every line the program writes ends with CR LF.
inline void EndLine(TextOut& out) {
    Put(out, "\r\n");
}

// Writes one whole console line: the text, then CR LF.
inline void PutLine(TextOut& out, std::string_view text) {
    Put(out, text);
    EndLine(out);
}

inline constexpr int kEndOfText = -1;

struct TextIn {
    int fd = -1;              // descriptor read in blocks; -1 for an in-memory source
    std::string_view memory;  // the in-memory source, when fd is -1
    bool ownsFd = false;
    std::string what;               // file name, for messages
    std::array<char, 4096> buffer;  // not cleared, as TextOut's
    std::size_t length = 0;         // valid characters in buffer
    std::size_t next = 0;           // index of the next character
    bool atEnd = false;             // the source has no more characters
};

void OpenTextIn(TextIn& in, int fd, std::string what, bool owns);
void OpenTextInMemory(TextIn& in, std::string_view text);
// Reads the next block; stops the run when the read fails.
void RefillTextIn(TextIn& in);
void CloseTextIn(TextIn& in);

// The next character as 0..255 without taking it, or kEndOfText.
inline int PeekChar(TextIn& in) {
    if (in.next == in.length) {
        if (in.atEnd) {
            return kEndOfText;
        }
        RefillTextIn(in);
        if (in.next == in.length) {
            return kEndOfText;
        }
    }
    return static_cast<unsigned char>(in.buffer[in.next]);
}

// Takes the character that PeekChar showed.
inline void SkipChar(TextIn& in) {
    ++in.next;
}

}  // namespace dadaze
