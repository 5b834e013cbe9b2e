#pragma once
// Binary image files read in blocks of 512 bytes, with the operator prompt
// (Abort, Retry or Ignore) when a read fails. Every other failure of an open
// file ends the run with the system's error number.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dadaze {

struct TextOut;

inline constexpr std::size_t kBinBlockSize = 512;

// What a failed read of an image says, followed by the error number, and the
// prompt after it, followed by the answer.
inline constexpr std::string_view kReadErrorMessage = "File Read Error code ";
inline constexpr std::string_view kReadErrorPrompt = "Abort, Retry or Ignore ? ";

// The system calls behind a BinFile and its prompt. The real ones are in
// kSystemBinPlatform; tests put their own in to fail a read or press keys.
// A failure leaves the system's error number in errno.
struct BinPlatform {
    int (*open)(const char* path);  // a handle, or -1
    std::ptrdiff_t (*read)(int fd, void* into,
                           std::size_t count);  // bytes read, 0 at the end, or -1
    bool (*skip)(int fd, long count);           // move forward; false on failure
    int (*close)(int fd);                       // 0, or -1
    bool (*openKeyboard)();   // single-key mode on the terminal; false when there is none
    bool (*closeKeyboard)();  // the terminal's own mode again; false and errno when it fails
    bool (*keyWaiting)();
    std::uint8_t (*getKey)();  // a key without a character gives 0
};

extern const BinPlatform kSystemBinPlatform;

struct BinFile {
    int handle = -1;
    std::array<std::uint8_t, kBinBlockSize> block{};
    std::int16_t blockLength = 0;  // valid bytes in block; 0 after a read at the end
    std::int16_t nextIndex = 1;    // 1-based number of the next byte; > blockLength when spent
    TextOut* console = nullptr;
    const BinPlatform* platform = &kSystemBinPlatform;
};

// Opens an existing file for reading; "File Open/Create Error code N" and stop N on failure.
void BinOpen(BinFile& file, const std::string& path, TextOut& console,
             const BinPlatform& platform = kSystemBinPlatform);
// Closes the file; "File Close Error code N" and stop N on failure.
void BinClose(BinFile& file);
// "File Error - EOF encountered while reading." and stop 1.
[[noreturn]] void StopAtEndOfFile(BinFile& file);
// Reads the next block, asking the operator when the read fails.
void FillBuffer(BinFile& file);
// The Ignore answer: 512 bytes further on in the file, 512 zero bytes in the block.
void SkipBlock(BinFile& file);
// The size of a regular file that can be opened for reading; false otherwise
// (missing, a directory, a device, a pipe, an empty name). Writes nothing.
bool FileSizeOf(const std::string& path, std::int64_t& size);
// The prompt after a read error N: true for Ignore, false for Retry; Abort
// (or no terminal to ask at) stops the run with status N.
bool AskAbortRetryIgnore(int errorNumber, TextOut& console, const BinPlatform& platform);

// The loader takes every byte through these two, so their common case (a
// byte left in the block) stays inline.

// True when no byte is left; refills a spent block first.
inline bool BinEof(BinFile& file) {
    if (file.nextIndex > file.blockLength) {
        FillBuffer(file);
        return file.blockLength == 0;
    }
    return false;
}

// The next byte; a read past the end stops the run with status 1.
inline std::uint8_t BinReadByte(BinFile& file) {
    if (file.nextIndex > file.blockLength) {
        FillBuffer(file);
        if (file.blockLength == 0) {
            StopAtEndOfFile(file);
        }
    }
    const std::uint8_t byte = file.block[static_cast<std::size_t>(file.nextIndex - 1)];
    ++file.nextIndex;
    return byte;
}

// The next bytes of the block at once, at most `most` of them: the same
// bytes that as many calls of BinReadByte would give, for a reader that
// copies a run at a time. Only after BinEof said that bytes remain, so the
// run is never empty.
inline std::span<const std::uint8_t> BinTakeBytes(BinFile& file, std::size_t most) {
    const auto first = static_cast<std::size_t>(file.nextIndex - 1);
    const std::size_t count =
        std::min(most, static_cast<std::size_t>(file.blockLength - file.nextIndex + 1));
    file.nextIndex = static_cast<std::int16_t>(file.nextIndex + static_cast<std::int16_t>(count));
    return {file.block.data() + first, count};
}

}  // namespace dadaze
