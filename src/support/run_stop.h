#pragma once
// How a run ends: the exit statuses of the programs, the run-time error
// messages, and the orderly stop from anywhere inside a run. A phase that
// meets a platform failure throws RunStop; main catches it, flushes what can
// still be flushed, writes the message (if any) and returns the status. No
// phase calls exit().

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace dadaze {

// dadaze's exit statuses; dadaze-suggest ends with the first five alike (4: its
// standard output or its notes file leads to one of its inputs).
inline constexpr int kExitClean = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitSourceErrors = 2;
inline constexpr int kExitNoCommandFile = 3;
inline constexpr int kExitNoListing = 4;  // cannot be created, or would be one of the inputs
// A run stopped by a failed system call ends with its error number, but a
// full medium (a full disk, or a full quota) ends with 101.
inline constexpr int kExitMediumFull = 101;
inline constexpr int kExitTraceTooDeep = 202;
inline constexpr int kExitOutOfMemory = 203;

// dadaze-crasm's exit statuses.
inline constexpr int kCrasmExitDone = 0;
inline constexpr int kCrasmExitBadListing = 1;  // a listing that cannot be carried over
inline constexpr int kCrasmExitTrouble =
    2;  // a wrong command line, a failed read or write, no memory

// A run-time error message, "Run-time error 203 : out of memory", held in
// place: the message of a stop for want of memory must need none of its own.
struct FixedMessage {
    std::array<char, 64> text{};
    std::size_t length = 0;
    constexpr std::string_view View() const { return {text.data(), length}; }
};

inline constexpr std::string_view kRunTimeErrorLead = "Run-time error ";
inline constexpr std::string_view kRunTimeErrorSeparator = " : ";

// The message "Run-time error N : what", made at compile time; `what` must
// leave room for the rest.
constexpr FixedMessage FixedRunTimeError(int status, std::string_view what) {
    FixedMessage message;
    const auto append = [&message](std::string_view piece) {
        for (const char c : piece) {
            message.text[message.length++] = c;
        }
    };
    append(kRunTimeErrorLead);
    char digits[12] = {};
    std::size_t count = 0;
    for (unsigned value = static_cast<unsigned>(status); count == 0 || value != 0; value /= 10) {
        digits[count++] = static_cast<char>('0' + value % 10);
    }
    while (count > 0) {
        message.text[message.length++] = digits[--count];
    }
    append(kRunTimeErrorSeparator);
    append(what);
    return message;
}

inline constexpr FixedMessage kOutOfMemoryMessage =
    FixedRunTimeError(kExitOutOfMemory, "out of memory");

// The message "Run-time error N : what".
std::string RunTimeError(int status, std::string_view what);

struct RunStop {
    int status;
    std::string message;  // run-time message for the console; empty when already written
};

// Ends the run with `status`; `message` is written to the console by main.
[[noreturn]] void StopRun(int status, std::string message = {});

// Ends the run after a failed system call: the status is its error number,
// and a full medium is reported as kExitMediumFull.
[[noreturn]] void StopOnSystemError(int errorNumber, const std::string& what);
// Ends the run with kExitMediumFull after a write that the medium took only in part.
[[noreturn]] void StopRunMediumFull(const std::string& what);

}  // namespace dadaze
