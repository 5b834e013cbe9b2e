#pragma once
// A reference model of the command-file phase: the lines and tokens of a
// command file by the DOS conventions, each directive's effect on the slots,
// the CODE and SUBR lists and memory, and the exact console lines that the
// phase must write (errors with their line numbers, load messages with their
// names), in order.

#include <functional>
#include <string>
#include <string_view>

#include "ref_names.h"
#include "ref_trace.h"

namespace dadaze::fuzz {

inline constexpr std::size_t kRefCodeLimit = 1000;
inline constexpr std::size_t kRefSubrLimit = 2000;

// What a LOAD name brings in; the fuzz targets look the names up with
// LookUpImage in their scratch folder.
using ImageSource = std::function<ImageLookup(std::string_view name)>;

struct RefCommandRun {
    std::string console;           // the messages of the command-file phase
    bool sourceErrors = false;     // some error was reported
    bool outside = false;          // a LOAD name leaves the confined root: not to be run
    bool listingIsInput = false;   // a LOAD names the listing file: the run stops there
    bool undecidedLookup = false;  // some LOAD could not tell where its name leads
};

// Reads the whole command file into `machine` (which starts as after
// ResetMachine) and gives what the phase writes. Stops at the first LOAD
// name that leads outside the root, or to the listing file.
RefCommandRun RefReadCommandFile(std::string_view text, const ImageSource& images,
                                 RefMachine& machine);

}  // namespace dadaze::fuzz
