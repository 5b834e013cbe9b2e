#pragma once
// Reads a dadaze listing with the address column into plain records, one per
// text line, and refuses any line that dadaze does not write.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dadaze::crasm {

enum class LineKind : std::uint8_t {
    Empty,    // the empty line before and after a data block
    Message,  // one of dadaze's console messages, there when the listing went to standard output
    Instruction,  // an instruction line
    Data,         // an FCB line
};

enum class OperandKind : std::uint8_t {
    None,         // no operand
    Address,      // a label or $hhhh: relative, direct or extended
    Indexed,      // $hh,X
    Immediate8,   // #$hh
    Immediate16,  // #$hhhh
};

struct ListingLine {
    int number = 0;  // line number in the listing, from 1
    LineKind kind = LineKind::Empty;
    int emptyLines = 1;         // Empty: how many empty lines in a row it stands for
    std::string text;           // Message lines: the message as dadaze wrote it
    std::uint16_t address = 0;  // from the address column
    std::string label;          // the label column without blanks; empty when it is blank
    std::string mnemonic;       // Instruction lines: the five-character mnemonic field
    OperandKind operandKind = OperandKind::None;
    std::string operand;      // the operand without the blanks around it; Data lines: the bytes
    int operandAddress = -1;  // Address operands: the address, -1 when named by a vector name
    int byteCount = 0;        // Data lines: 1 to 8
    std::vector<std::uint8_t> bytes;  // Data lines: their bytes
};

// A line that cannot be carried over, and why; line 0 stands for the whole listing.
struct ListingProblem {
    int line = 0;
    std::string reason;
};

struct Listing {
    std::vector<ListingLine> lines;
    std::optional<ListingProblem> problem;  // set at the first line that is refused
};

// Splits `text` at its line ends (CR LF, or LF alone) and reads every line.
// A run of empty lines is one record, so that the records take memory in
// proportion to the lines that hold something.
Listing ReadListing(std::string_view text);

// True for S_hhhh, L_hhhh and D_hhhh, whose names give their addresses.
bool IsAddressLabel(std::string_view name);

// The address in the name of an S_, L_ or D_ label.
std::uint16_t AddressInLabel(std::string_view name);

}  // namespace dadaze::crasm
