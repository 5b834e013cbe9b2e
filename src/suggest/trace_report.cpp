// Messages about the whole run: unloaded entries and calls, nothing traced, the totals.

#include "suggest/trace_report.h"

#include <algorithm>
#include <set>
#include <vector>

#include "commandfile/command_reader.h"
#include "commandfile/directives.h"
#include "suggest/facts/code_facts.h"
#include "suggest/facts/decode.h"
#include "suggest/text/diagnose.h"
#include "support/hex.h"

namespace dadaze::suggest {

namespace {

// The addresses a one-line message lists before it says how many more.
constexpr std::size_t kAddressesShown = 8;

// "F000 F003 F010 and 12 more".
std::string AddressList(const std::set<std::uint16_t>& addresses) {
    std::string text;
    std::size_t shown = 0;
    // The set yields the addresses in ascending order and without duplicates, so the ones shown
    // are the lowest.
    for (const std::uint16_t address : addresses) {
        // Tested before an address is added, so exactly eight are listed with no tail, while
        // twenty give eight and " and 12 more".
        if (shown == kAddressesShown) {
            text += " and " + std::to_string(addresses.size() - shown) + " more";
            break;
        }
        if (shown++ > 0) {
            text += ' ';
        }
        text += HexText(address, 4);
    }
    return text;
}

bool Unloaded(const Workspace& ws, std::uint16_t address) {
    return StateAt(ws, address) == AddressState::Unloaded;
}

bool AnyLoaded(const Workspace& ws) {
    // The counter is an int because a 16-bit one would wrap from FFFF to 0 and never end the loop.
    // The other walks over memory do the same.
    for (int a = 0; a < kMemorySize; ++a) {
        if (!Unloaded(ws, static_cast<std::uint16_t>(a))) {
            return true;
        }
    }
    return false;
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
        // Skips the file's name, so that the next token is the load address.
        NextToken(line, position);
        const std::string token = NextToken(line, position);
        std::uint16_t address = 0;
        // A LOAD line without an address counts as loading at 0, the value `address` still has;
        // one whose address does not parse matches nothing. Both ends of the run are inclusive.
        if ((token.empty() || ParseHexAddress(token, address)) && address >= start &&
            address <= end) {
            // Later matches overwrite earlier ones, so where several LOAD lines start inside one
            // run the last in the file is named. Numbers count from 1, which leaves 0 to mean
            // none.
            found = i + 1;
        }
    }
    return found;
}

// 2749 as "2,749".
std::string WithCommas(int value) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits is left: in 2749 at i = 1, with
        // three to go. The test of i keeps 749 from starting with one. Meant for counts, which are
        // not negative.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

}  // namespace

// Both totals come from one walk, and each instruction adds the same number to both, so `code`
// cannot exceed `loaded`, even where operand bytes lie in unloaded memory.
CodeCount CountCode(const Workspace& ws) {
    CodeCount count;
    for (int a = 0; a < kMemorySize;) {
        const auto address = static_cast<std::uint16_t>(a);
        // As the listing walks: an instruction line takes its whole length,
        // whatever the states of its operand bytes.
        if (IsTraced(StateAt(ws, address))) {
            const int length = LengthOf(ByteAt(ws, address));
            // An instruction may run past the end of memory: three bytes starting at FFFF count as
            // one. The step below still uses the full length, which just ends the loop.
            const int inMemory = std::min(length, kMemorySize - a);
            count.loaded += inMemory;
            count.code += inMemory;
            // Operand bytes are skipped, so an instruction traced inside another's operands is not
            // counted a second time.
            a += length;
            continue;
        }
        count.loaded += Unloaded(ws, address) ? 0 : 1;
        ++a;
    }
    return count;
}

void DiagnoseUnloadedEntries(TextOut& err, const std::string& name, const Workspace& ws) {
    // A set, so an address that several vectors or lines name is counted and listed once.
    std::set<std::uint16_t> unloaded;
    for (const std::uint16_t entry : EntryPoints(ws)) {
        if (Unloaded(ws, entry)) {
            unloaded.insert(entry);
        }
    }
    if (unloaded.size() == 1) {
        Say(err, AtFile(name) + "the entry point " + AddressList(unloaded) +
                     " lies in memory that no image loads, so nothing is traced from it");
    } else if (!unloaded.empty()) {
        Say(err, AtFile(name) + std::to_string(unloaded.size()) +
                     " entry points lie in memory that no image loads, so nothing is traced from "
                     "them: " +
                     AddressList(unloaded));
    }
}

void DiagnoseUnloadedCalls(TextOut& err, const std::string& name, const Workspace& ws) {
    std::set<std::uint16_t> targets;
    // Steps byte by byte, unlike CountCode, so that traced instructions starting inside another's
    // operand bytes have their targets checked too.
    for (int a = 0; a < kMemorySize; ++a) {
        const auto address = static_cast<std::uint16_t>(a);
        if (!IsTraced(StateAt(ws, address))) {
            continue;
        }
        const Instruction ins = DecodeAt(ws, address);
        if (ins.hasTarget && Unloaded(ws, ins.target)) {
            targets.insert(ins.target);
        }
    }
    if (!targets.empty()) {
        Say(err, AtFile(name) + "calls into memory that no image loads: " + AddressList(targets) +
                     " (load the ROM that holds them with another LOAD line)");
    }
}

bool NothingTraced(const Workspace& ws) {
    for (int a = 0; a < kMemorySize; ++a) {
        if (IsTraced(StateAt(ws, static_cast<std::uint16_t>(a)))) {
            return false;
        }
    }
    return true;
}

// Does not ask NothingTraced itself; its messages hold only where that is true. With no image
// loaded it stops after the first case, since advice about entry points would be of no use yet.
void DiagnoseNothingTraced(TextOut& err, const std::string& name, const Workspace& ws) {
    if (!AnyLoaded(ws)) {
        // A LOAD line that failed has said so already.
        if (!ws.sourceErrors) {
            Say(err, AtFile(name) +
                         "no image is loaded, so nothing is traced; add a LOAD line for each "
                         "ROM.");
        }
        return;
    }
    // Entry points that name unloaded memory, or bytes that start no
    // instruction, have had their messages.
    if (EntryPoints(ws).empty()) {
        Say(err, AtFile(name) +
                     "nothing is traced: no vector is defined or loaded at FFF8-FFFF, and no CODE "
                     "or SUBR line names loaded code; add RST, NMI, SWI and IRQ lines, or CODE "
                     "lines, for the entry points.");
    }
}

// Needs at least one suggested vector, or the sentence would name no line as added. `words` takes
// every vector, to show what was recognised; `lines` takes only those that the written command
// file gains.
void OfferImageEndVectors(TextOut& err, const std::string& name, const CommandText& text,
                          const ImageEndVectors& vectors) {
    std::vector<std::string> words;
    std::vector<std::string> lines;
    for (const Vector vector : kVectors) {
        const std::string item = std::string(FactsOf(vector).directive) + " " +
                                 HexText(vectors.words[IndexOf(vector)], 4);
        words.push_back(item);
        if (vectors.suggested[IndexOf(vector)]) {
            lines.push_back(item);
        }
    }
    const std::size_t line = LoadLineFor(text, vectors.imageStart, vectors.imageEnd);
    // Points at the LOAD line where one is found, else at the file as a whole.
    Say(err, (line > 0 ? AtLine(name, line) : AtFile(name)) +
                 "the last eight bytes of the image at " + HexText(vectors.imageStart, 4) + "-" +
                 HexText(vectors.imageEnd, 4) + " look like the four vectors (" + Listed(words) +
                 "), as on boards that mirror them at FFF8; the " +
                 (lines.size() == 1 ? "line " : "lines ") + Listed(lines) +
                 (lines.size() == 1 ? " is" : " are") + " added to the command file written.");
}

// Reads only `code` from `before`; the loaded total is taken from `after`. For 3 suggestions, with
// code going from 2500 to 2749 of 4096, it writes "3 suggestions: 2,749 of 4,096 loaded bytes
// traced as code, up from 2,500".
void ReportTotals(TextOut& err, const std::string& name, std::size_t suggestions,
                  const CodeCount& before, const CodeCount& after) {
    std::string text = suggestions == 0   ? std::string("no suggestions")
                       : suggestions == 1 ? std::string("1 suggestion")
                                          : std::to_string(suggestions) + " suggestions";
    text += ": " + WithCommas(after.code) + " of " + WithCommas(after.loaded) +
            " loaded bytes traced as code";
    // Equal counts leave the comparison out, as when suggestions add no traced code.
    if (after.code != before.code) {
        text += ", up from " + WithCommas(before.code);
    }
    Say(err, AtFile(name) + text);
}

}  // namespace dadaze::suggest
