#pragma once
// What must hold after any run, whatever the input: checks shared by the
// fuzz targets. A violated property ends the process with __builtin_trap, so
// that libFuzzer records the input that caused it.

#include <string_view>

#include "ref_trace.h"

namespace dadaze::fuzz {

// Ends the process when `holds` is false; `what` goes to standard error first.
void Require(bool holds, const char* what);
// Require for two short texts, showing both when they differ.
void RequireEqual(std::string_view actual, std::string_view expected, const char* what);
// Require for two long texts (a console, a listing): shows the first line
// in which they differ, with its number, when they are not the same.
void RequireSameText(std::string_view actual, std::string_view expected, const char* what);

// Checks the form of a listing written with the address column: every
// loaded byte of the machine exactly once and in address order, FCB bytes
// equal to memory, every instruction line a defined instruction whose bytes
// are all loaded, with its operand in the form of its class, and the empty
// lines where blocks begin and end. With `checkLabels`, the labels are also
// checked against the machine's (the model's) final states and slots.
void CheckListing(std::string_view listing, const RefMachine& machine, bool checkLabels);

struct ConsoleSummary {
    bool sawError = false;        // an " Error" line of the command file or of loading
    bool sawClosingNote = false;  // the closing note, which must be the last line
};

// Checks that every console line is one of the program's own messages with a
// well-formed number or name, and that the phases keep their order.
ConsoleSummary CheckConsole(std::string_view console);

}  // namespace dadaze::fuzz
