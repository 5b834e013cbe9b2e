/*
 * Tells the user, in messages of one line each, where dadaze will read a command file differently
 * from what was likely meant. The checks share no state and change neither the workspace nor the
 * lines; they write to the stream they are given. Directives are picked out with the command
 * file's own token functions, and line numbers count from 1. The check of CODE and SUBR operands
 * needs the images loaded already, and the check for an empty trace needs the trace done.
 */
#include "suggest/diagnose.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "commandfile/command_reader.h"
#include "commandfile/directives.h"
#include "suggest/decode.h"
#include "suggest/evidence.h"
#include "support/text_stream.h"

namespace dadaze::suggest {

namespace {

void Say(TextOut& err, const std::string& text) {
    Put(err, text);
    Put(err, "\n");
}

std::string At(const std::string& name, std::size_t line) {
    return name + ":" + std::to_string(line) + ": ";
}

// "A", "A and B", "A, B and C".
std::string Listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            text += i + 1 == items.size() ? " and " : ", ";
        }
        text += items[i];
    }
    return text;
}

// The LOAD line that loaded into the run from `start` to `end`, or 0.
std::size_t LoadLineFor(const CommandText& text, std::uint16_t start, std::uint16_t end) {
    std::size_t found = 0;
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        std::size_t position = 0;
        const std::string& line = text.lines[i];
        if (KeyLetter(NextToken(line, position)) != 'L') {
            continue;
        }
        // The second token is passed over; the third is the load address.
        NextToken(line, position);
        const std::string token = NextToken(line, position);
        std::uint16_t address = 0;
        // A line with no address leaves 0 here, so it matches only a run that starts at 0000. Only
        // the load address is compared: for the run F800-FFFF, F800 matches and E000 does not,
        // however long the image is.
        if ((token.empty() || ParseHexAddress(token, address)) && address >= start &&
            address <= end) {
            // A later match replaces an earlier one, so the last such line is named. Adding 1
            // keeps 0 free to mean none.
            found = i + 1;
        }
    }
    return found;
}

// A token as the message shows it: control characters written as \n or \xHH,
// so that the message stays one line.
std::string Shown(const std::string& token) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : token) {
        // Where char is signed, bytes from 0x80 up would be negative, pass the test for control
        // characters and index outside kDigits. As unsigned they are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            text += "\\n";
        } else if (byte < 0x20 || byte == 0x7F) {
            // The high half of the byte comes first: 0x1B gives 1 and B, shown as \x1B. The
            // std::string is needed because adding a char to a plain literal would move its
            // pointer instead of appending.
            text += std::string("\\x") + kDigits[byte >> 4] + kDigits[byte & 0xF];
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace

// The path is worked out from its text alone, so the file need not exist and links are not
// followed. From /work/a, the name /work/a/x becomes ./x and /work/b/x becomes ../b/x.
std::string RelativeForm(const std::string& name) {
    namespace fs = std::filesystem;
    // With an error code, a current directory that cannot be read does not throw; relative then
    // stays empty and the fallback below takes over.
    std::error_code error;
    const fs::path here = fs::current_path(error);
    std::string relative;
    if (!error) {
        relative = fs::path(name).lexically_normal().lexically_relative(here).string();
    }
    if (relative.empty()) {
        // The fallback drops the leading slashes, so that the result cannot be taken for a switch.
        // A name of slashes alone becomes a single dot.
        const std::size_t from = name.find_first_not_of('/');
        relative = from == std::string::npos ? "." : name.substr(from);
    }
    // A result that already begins with a dot, such as ../b/x, is kept as it is.
    return relative.rfind('.', 0) == 0 ? relative : "./" + relative;
}

void DiagnoseSlashName(TextOut& err, const std::string& name) {
    Say(err, "dadaze-suggest: " + name +
                 ": dadaze reads a first argument that begins with \"/\" as a switch and prints "
                 "its usage; give it the command file as " +
                 RelativeForm(name));
}

void DiagnoseLineEnds(TextOut& err, const std::string& name, const CommandText& text) {
    // One message covers the whole file here. SplitCommandText has already turned these LFs into
    // CRs, so the loop below is for files that hold at least one CR.
    if (text.lineFeedsOnly) {
        Say(err, At(name, 1) +
                     "the lines end with LF alone, so dadaze reads the whole file as one line; "
                     "it is read here line by line, and the command file written to standard "
                     "output ends its lines with CR LF, so dadaze reads that one as it is.");
        return;
    }
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        if (text.lines[i].find('\n') != std::string::npos) {
            Say(err, At(name, i + 1) +
                         "this line holds an LF with no CR before it, so dadaze reads what "
                         "follows the LF as part of this line; end every line with CR LF.");
        }
    }
}

// Sorts the operands of each CODE or SUBR line into those that do not parse and those that name
// unloaded memory; loaded addresses pass without a word. A line can get both messages, each
// listing all its operands of that kind.
void DiagnoseEntryLines(TextOut& err, const std::string& name, const Workspace& ws,
                        const CommandText& text) {
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const std::string& line = text.lines[i];
        std::size_t position = 0;
        const char key = KeyLetter(NextToken(line, position));
        // C is the key letter of CODE and U that of SUBR, as the choice of directive below shows.
        if (key != 'C' && key != 'U') {
            continue;
        }
        std::vector<std::string> bad;
        std::vector<std::string> unloaded;
        std::vector<std::string> values;
        for (std::string token = NextToken(line, position); !token.empty();
             token = NextToken(line, position)) {
            std::uint16_t address = 0;
            if (!ParseHexAddress(token, address)) {
                std::string quoted = "\"";
                quoted += Shown(token);
                bad.push_back(quoted += '"');
            } else if (StateAt(ws, address) == AddressState::Unloaded) {
                unloaded.push_back(Shown(token));
                // Kept in step with unloaded, entry for entry, so that the two lists can be
                // compared and printed in the same order.
                values.push_back(Hex4(address));
            }
        }
        const std::string directive = key == 'C' ? "CODE" : "SUBR";
        if (!bad.empty()) {
            Say(err, At(name, i + 1) + Listed(bad) +
                         (bad.size() == 1 ? " is not a hex address" : " are not hex addresses") +
                         ", and dadaze reports each as a bad address: a "
                         "comment stands on a line of its own that begins with * or ;.");
        }
        if (!unloaded.empty()) {
            // The addresses are shown in full where a word reads as a
            // shorter number ("ADD" is 0ADD).
            const std::string asRead =
                unloaded == values ? std::string() : " (" + Listed(values) + ")";
            std::string message = At(name, i + 1) + Listed(unloaded);
            message += unloaded.size() == 1 ? " names" : " name";
            message += " memory that no image loads";
            message += asRead;
            message += ", so ";
            message += directive;
            message +=
                " traces nothing there; if that is a comment, put it on a line of its own that "
                "begins with * or ;.";
            Say(err, message);
        }
    }
}

bool NothingTraced(const Workspace& ws) {
    // The counter is an int because a 16-bit one would wrap from FFFF to 0 and the loop would
    // never end.
    for (int a = 0; a < 0x10000; ++a) {
        if (IsTraced(StateAt(ws, static_cast<std::uint16_t>(a)))) {
            return false;
        }
    }
    return true;
}

void DiagnoseNothingTraced(TextOut& err, const std::string& name, const CommandText& text,
                           const ImageEndVectors* vectors) {
    Say(err, "dadaze-suggest: " + name +
                 ": nothing is traced: no vector is defined or loaded at FFF8-FFFF, and no CODE "
                 "or SUBR line names loaded code; add RST, NMI, SWI and IRQ lines, or CODE "
                 "lines, for the entry points.");
    // A null pointer means there are no image-end vectors to offer, so the general advice stands
    // alone.
    if (vectors == nullptr) {
        return;
    }
    std::vector<std::string> words;
    std::vector<std::string> lines;
    for (const Vector vector : kVectors) {
        const std::string item =
            std::string(FactsOf(vector).directive) + " " + Hex4(vectors->words[IndexOf(vector)]);
        words.push_back(item);
        // words holds all four vectors as evidence, lines just those marked as suggested. The
        // message ends by saying that these lines are added to the command file, so the caller
        // must write the same ones.
        if (vectors->suggested[IndexOf(vector)]) {
            lines.push_back(item);
        }
    }
    const std::size_t line = LoadLineFor(text, vectors->imageStart, vectors->imageEnd);
    // When no LOAD line matches the image, the message begins with the program's name instead of a
    // line number.
    const std::string where = line > 0 ? At(name, line) : "dadaze-suggest: " + name + ": ";
    Say(err, where + "the last eight bytes of the image at " + Hex4(vectors->imageStart) + "-" +
                 Hex4(vectors->imageEnd) + " look like the four vectors (" + Listed(words) +
                 "), as on boards that mirror them at FFF8; the " +
                 (lines.size() == 1 ? "line " : "lines ") + Listed(lines) +
                 (lines.size() == 1 ? " is" : " are") + " added to the command file written.");
}

}  // namespace dadaze::suggest
