#pragma once
// The console keyboard: keys come from the controlling terminal (on Windows
// the console), never from standard input, one at a time and without echo
// while the prompt waits.

#include <cstddef>
#include <cstdint>
#include <span>

namespace dadaze {

// Opens the controlling terminal, puts it into single-key mode without echo
// and throws away what was typed before; false when there is no terminal.
// Until CloseKeyboard, SIGINT, SIGTERM, SIGHUP and SIGQUIT (on Windows
// Ctrl-C, Ctrl-Break and closing the console) first give the terminal its
// own mode back and then take their usual effect; SIGTSTP gives it back and
// stops the process, and when the process is continued the single-key mode
// is taken again.
bool OpenKeyboard();
// Puts the terminal back into the mode it had and closes it; false (errno
// set) when the mode could not be restored.
bool CloseKeyboard();
// Whether a key is waiting; the key is not taken.
bool KeyWaiting();
// Waits for one key and takes it; a key without a character (a function or
// cursor key, sent as an escape sequence) gives 0. A terminal that has gone
// away answers 'A', so that the prompt ends as if Abort had been pressed.
std::uint8_t GetKey();

// The first key in bytes that came from a terminal: how many bytes it takes
// (0 when more must come to tell) and its code. `escapeStandsAlone` says that
// nothing followed a lone ESC in time, so it is the Escape key itself.
struct KeyScan {
    std::size_t length;
    std::uint8_t code;
};
KeyScan ScanKey(std::span<const std::uint8_t> bytes, bool escapeStandsAlone);

}  // namespace dadaze
