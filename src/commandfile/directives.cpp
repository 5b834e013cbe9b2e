/*
 * Takes one line of the command file apart and applies it to the Workspace: the first token picks
 * a directive, the rest are its operands. ProcessLine takes the first two tokens itself, and Load
 * and AppendAddresses go on from the same `position`, so tokens must be taken in line order. A
 * faulty line is reported on the console and marks the run through ws.sourceErrors, but the lines
 * after it are still read.
 */
#include "commandfile/directives.h"

#include "commandfile/command_reader.h"
#include "commandfile/image_loader.h"
#include "support/hex.h"
#include "support/text_stream.h"

namespace dadaze {

namespace {

void ReportError(Workspace& ws, std::string_view text, std::uint64_t lineNumber) {
    Put(*ws.console, text);
    PutLine(*ws.console, std::to_string(lineNumber));
    ws.sourceErrors = true;
}

void ReportBadAddress(Workspace& ws, std::uint64_t lineNumber) {
    ReportError(ws, kBadAddressError, lineNumber);
}

void Load(Workspace& ws, std::string_view line, std::size_t& position, const std::string& name,
          std::uint64_t lineNumber) {
    // ProcessLine has already taken the file name, so this is the third token. Without one the
    // image goes to 0000; a malformed one is reported and nothing is loaded.
    const std::string addressToken = NextToken(line, position);
    std::uint16_t address = 0;
    if (addressToken.empty() || ParseHexAddress(addressToken, address)) {
        LoadImageFile(ws, name, address);
    } else {
        ReportBadAddress(ws, lineNumber);
    }
}

// Appends the line's addresses to a CODE or SUBR list; once the list is
// full, the rest is dropped without a word.
template <std::size_t Limit>
void AppendAddresses(Workspace& ws, std::array<std::uint16_t, Limit>& list, std::int16_t& count,
                     std::string_view line, std::size_t& position, std::string operand,
                     std::uint64_t lineNumber) {
    // A bad address costs only itself: "CODE 08E7 XYZ 118E" stores two addresses and reports one
    // error.
    while (!operand.empty() && static_cast<std::size_t>(count) < Limit) {
        std::uint16_t address = 0;
        if (ParseHexAddress(operand, address)) {
            list[static_cast<std::size_t>(count)] = address;
            ++count;
        } else {
            ReportBadAddress(ws, lineNumber);
        }
        operand = NextToken(line, position);
    }
}

}  // namespace

char KeyLetter(const std::string& first) {
    if (first.empty()) {
        return '*';
    }
    // The second letter keeps the S words apart: SWI gives W and SUBR gives U. A lone "S" stays S,
    // which ProcessLine reports as unrecognised.
    if (first.size() >= 2 && first[0] == 'S') {
        return first[1];
    }
    return first[0];
}

bool ParseHexAddress(std::string_view token, std::uint16_t& address) {
    // Four digits reach FFFF at most, so the cast below loses nothing. Length counts leading zeros
    // too: "00100" fails. `address` is written only on success.
    if (token.empty() || token.size() > 4) {
        return false;
    }
    unsigned value = 0;
    for (const char c : token) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            return false;
        }
        // Each digit shifts the earlier ones up by four bits: "1F46" goes 1, 31, 500, 8006.
        value = value * 16 + static_cast<unsigned>(digit);
    }
    address = static_cast<std::uint16_t>(value);
    return true;
}

void DefineVector(Workspace& ws, VectorSlot& slot, std::string_view operand,
                  std::uint64_t lineNumber) {
    // A slot accepts a directive only while its state is FromImage. Defining and disabling both
    // leave that state, so a second directive for the same vector is an error; a bad address does
    // not, so a later line may still set it.
    if (slot.state != VectorState::FromImage) {
        ReportError(ws, kRedefinitionError, lineNumber);
        return;
    }
    if (operand.empty()) {
        slot.state = VectorState::Disabled;
        return;
    }
    std::uint16_t address = 0;
    if (!ParseHexAddress(operand, address)) {
        ReportBadAddress(ws, lineNumber);
        return;
    }
    slot.address = address;
    slot.state = VectorState::Defined;
}

void ProcessLine(Workspace& ws, std::string_view line, std::uint64_t lineNumber) {
    std::size_t position = 0;
    // A line that starts with a separator yields an empty first token, so an indented line counts
    // as a comment, as a blank one does.
    const std::string first = NextToken(line, position);
    const char key = KeyLetter(first);
    const std::string operand = NextToken(line, position);
    switch (key) {
        case '*':
        case ';':
            break;
        case 'L':
            Load(ws, line, position, operand, lineNumber);
            break;
        case 'R':
            DefineVector(ws, SlotOf(ws, Vector::Rst), operand, lineNumber);
            break;
        case 'N':
            DefineVector(ws, SlotOf(ws, Vector::Nmi), operand, lineNumber);
            break;
        case 'W':
            DefineVector(ws, SlotOf(ws, Vector::Swi), operand, lineNumber);
            break;
        case 'I':
            DefineVector(ws, SlotOf(ws, Vector::Irq), operand, lineNumber);
            break;
        case 'U':
            AppendAddresses(ws, ws.subrList, ws.subrCount, line, position, operand, lineNumber);
            break;
        case 'C':
            AppendAddresses(ws, ws.codeList, ws.codeCount, line, position, operand, lineNumber);
            break;
        default:
            ReportError(ws, kUnknownDirectiveError, lineNumber);
            break;
    }
}

}  // namespace dadaze
