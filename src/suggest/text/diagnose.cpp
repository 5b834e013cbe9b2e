// Help with the command file's text: other notations, ranges, comments, lost text.

#include "suggest/text/diagnose.h"

#include <string_view>

#include "commandfile/command_reader.h"
#include "commandfile/directives.h"
#include "support/command_line.h"
#include "support/hex.h"
#include "support/text_stream.h"

namespace dadaze::suggest {

namespace {

// Turns command-file text that dadaze would refuse, misread or drop into one-line messages on the
// given stream. DiagnoseLines hands each line to DiagnoseLine, which has AddressOperands pick out
// the tokens standing where addresses belong. A token that does not parse is tried as another
// notation, then as a range, and the findings are gathered so that a line gives at most one
// message of each kind. DiagnoseLostText works instead from what SplitCommandText recorded while
// reading. No state is kept between calls, and the text itself is not changed.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A token as the message shows it: control characters written as \xHH, so
// that the message stays one line.
std::string Shown(std::string_view token) {
    std::string text;
    for (const char c : token) {
        // The cast matters where char is signed: a byte such as 0xEF would be negative, compare
        // below 0x20 and be escaped. With it, bytes from 0x80 up pass through unchanged, while a
        // tab becomes \x09.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            text += "\\x" + HexText(byte, 2);
        } else {
            text += c;
        }
    }
    return text;
}

bool StartsWith(std::string_view text, std::string_view start) {
    // substr clamps the count, so a text shorter than `start` just compares unequal.
    return text.substr(0, start.size()) == start;
}

// The hex digits of an address written as another program's notation
// ($F000, 0xF000, F000H, &HF000; the token upper-cased) as dadaze reads it,
// or "" when the token is no such address.
std::string PlainForm(std::string_view token) {
    std::string_view digits;
    if (StartsWith(token, "$")) {
        digits = token.substr(1);
    } else if (StartsWith(token, "0X") || StartsWith(token, "&H")) {
        digits = token.substr(2);
    } else if (!token.empty() && token.back() == 'H') {
        digits = token.substr(0, token.size() - 1);
    } else {
        return "";
    }
    // Surplus leading zeros go until four digits are left: $0000F000 gives F000. $12345 keeps its
    // five digits, so the parse below turns it down and the result is "".
    while (digits.size() > 4 && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    std::uint16_t address = 0;
    return ParseHexAddress(digits, address) ? std::string(digits) : "";
}

// An address in dadaze's form or in another notation: the form dadaze reads.
std::string AnyForm(std::string_view token) {
    std::uint16_t address = 0;
    return ParseHexAddress(token, address) ? std::string(token) : PlainForm(token);
}

// The start of a range such as F0ED-F0F2 as dadaze reads it, or "".
std::string RangeStart(std::string_view token) {
    const std::size_t dash = token.find('-');
    if (dash == 0 || dash == std::string_view::npos) {
        return "";
    }
    // Both ends must be readable, in either form: $F0ED-F0F2 gives F0ED, but F0ED-LOOP gives "".
    // An unreadable first half makes `start` itself empty.
    const std::string start = AnyForm(token.substr(0, dash));
    return AnyForm(token.substr(dash + 1)).empty() ? "" : start;
}

// The address operands of one line, as written and upper-cased.
struct Operand {
    // A view into the line passed to AddressOperands, so that line must outlive the operand;
    // `token` owns its text.
    std::string_view written;
    std::string token;
};

// Sets `key` on every path, also when it returns no operands, since the caller words its messages
// by it. CODE and SUBR lines give all their operands; LOAD and the vector lines give one at most.
std::vector<Operand> AddressOperands(std::string_view line, char& key) {
    std::size_t position = 0;
    key = KeyLetter(NextToken(line, position));
    const bool entries = key == 'C' || key == 'U';
    const bool vector = key == 'R' || key == 'N' || key == 'W' || key == 'I';
    if (key != 'L' && !entries && !vector) {
        return {};
    }
    // LOAD's address follows the file's name.
    const std::size_t first = key == 'L' ? 1 : 0;
    std::vector<Operand> operands;
    for (std::size_t n = 0;; ++n) {
        const std::size_t at = position;
        std::string token = NextToken(line, position);
        if (token.empty()) {
            break;
        }
        if (n >= first) {
            // The slice matches the token only if `position` already stood on its first character.
            // Braces evaluate left to right, so token.size() is read before the move empties the
            // token.
            operands.push_back({line.substr(at, token.size()), std::move(token)});
            if (!entries) {
                break;
            }
        }
    }
    return operands;
}

void DiagnoseLine(TextOut& err, const std::string& name, std::size_t number,
                  std::string_view line) {
    char key = '*';
    std::vector<std::string> forms;
    std::vector<std::string> ranges;
    std::vector<std::string> bad;
    for (const Operand& operand : AddressOperands(line, key)) {
        std::uint16_t address = 0;
        if (ParseHexAddress(operand.token, address)) {
            continue;
        }
        const std::string written = Shown(operand.written);
        // A token that ends in H may still be a range: F000-F00FH loses its H here, fails to parse
        // because of the dash, and goes on to RangeStart. For CODE $f000 F0ED-F0F2 START the three
        // lists get "$f000 as F000", "F0ED-F0F2 as F0ED" and "START" in quotes.
        if (const std::string plain = PlainForm(operand.token); !plain.empty()) {
            forms.push_back(std::string(written).append(" as ").append(plain));
        } else if (const std::string start = RangeStart(operand.token); !start.empty()) {
            // Only the start is offered, as the end has no place in dadaze's form; the message
            // says why for LOAD, CODE and SUBR.
            ranges.push_back(std::string(written).append(" as ").append(start));
        } else if (key == 'C' || key == 'U') {
            // Reached only by what is neither a notation nor a range. On LOAD and vector lines
            // such a token passes without a message here.
            bad.push_back('"' + Shown(operand.token) + '"');
        }
    }
    if (!forms.empty()) {
        Say(err, AtLine(name, number) +
                     "dadaze reads an address as 1 to 4 hex digits alone, so it reports a bad "
                     "address here: write " +
                     Listed(forms) + ".");
    }
    if (!ranges.empty()) {
        const char* why = "";
        if (key == 'L') {
            why = ", where the image starts; the file's size gives its end";
        } else if (key == 'C' || key == 'U') {
            why = ", where the code starts; the trace follows it from there";
        }
        Say(err, AtLine(name, number) +
                     "dadaze reads no address ranges, so it reports a bad address here: write " +
                     Listed(ranges) + why + ".");
    }
    if (!bad.empty()) {
        Say(err, AtLine(name, number) + Listed(bad) +
                     (bad.size() == 1 ? " is not a hex address" : " are not hex addresses") +
                     ", and dadaze reports each as a bad address: a comment stands on a line of "
                     "its own that begins with * or ;.");
    }
}

}  // namespace

// Adds the newline itself, so `text` comes without one; a newline inside it would break the rule
// of one line a message.
void Say(TextOut& err, const std::string& text) {
    Put(err, text);
    Put(err, "\n");
}

std::string AtLine(const std::string& name, std::size_t line) {
    return name + ":" + std::to_string(line) + ": ";
}

std::string AtFile(const std::string& name) {
    return "dadaze-suggest: " + name + ": ";
}

std::string Listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            // The last item is tested by i + 1, so two items give "A and B" with no comma, and a
            // single item never gets here.
            text += i + 1 == items.size() ? " and " : ", ";
        }
        text += items[i];
    }
    return text;
}

// Does not look at the name itself: the caller must have found that it begins with the switch
// character.
void DiagnoseDashName(TextOut& err, const std::string& name) {
    Say(err, AtFile(name) + "dadaze reads a first argument that begins with \"" +
                 SwitchCharacter() + "\" as a switch; give it the command file as " +
                 NameAsArgument(name) + ".");
}

// One cut line is reported at its own number; several share one message under the file's name, so
// that many long lines do not flood the output. The Ctrl-Z message is independent and may follow
// either.
void DiagnoseLostText(TextOut& err, const std::string& name, const CommandText& text) {
    const std::vector<std::size_t>& cut = text.cutLines;
    if (cut.size() == 1) {
        Say(err, AtLine(name, cut.front()) +
                     "the line is longer than 128 characters; dadaze reads its first 128, and the "
                     "copy written keeps no more.");
    } else if (!cut.empty()) {
        std::vector<std::string> numbers;
        numbers.reserve(cut.size());
        for (const std::size_t line : cut) {
            numbers.push_back(std::to_string(line));
        }
        Say(err, AtFile(name) + "lines " + Listed(numbers) +
                     " are longer than 128 characters; dadaze reads the first 128 of each, and "
                     "the copy written keeps no more.");
    }
    if (text.ctrlZLine > 0) {
        Say(err, AtLine(name, text.ctrlZLine) +
                     "dadaze ends the file at the Ctrl-Z here, so the text after it is not in the "
                     "copy written.");
    }
}

void DiagnoseLines(TextOut& err, const std::string& name, const CommandText& text) {
    // Only the very start of the file can hold the mark, so only the first line is tested. That
    // line still goes through DiagnoseLine below.
    if (!text.lines.empty() && StartsWith(text.lines.front(), kByteOrderMark)) {
        Say(err, AtLine(name, 1) +
                     "the file begins with a UTF-8 byte-order mark (EF BB BF), which dadaze reads "
                     "as part of the first word, so it reports an unrecognised directive here; "
                     "save the file as plain ASCII, without the mark.");
    }
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        DiagnoseLine(err, name, i + 1, text.lines[i]);
    }
}

}  // namespace dadaze::suggest
