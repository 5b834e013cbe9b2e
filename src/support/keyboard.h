#pragma once
// The console keyboard: keys come from the controlling terminal, never from
// standard input, one at a time and without echo while the prompt waits.

#include <cstdint>

namespace dadaze {

// Opens the controlling terminal and puts it into single-key mode without
// echo; false when there is no terminal to open.
bool OpenKeyboard();
// Puts the terminal back into the mode it had and closes it.
void CloseKeyboard();
// Whether a key is waiting; the key is not taken.
bool KeyWaiting();
// Waits for one key and takes it; a key without a character (a function or
// cursor key) gives 0. A terminal that has gone away answers 'A'.
std::uint8_t GetKey();

}  // namespace dadaze
