/*
 * Collects, for every name that appears as an operand, the addresses that call it, jump to it or
 * use it as data, and turns them into one line of text per name. CrossReferences walks the
 * statements once and files each address under name and use; Described then sorts and words the
 * result. A name that no operand mentions gets no entry.
 */
#include "crasm/cross_references.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "analysis/opcode_flow.h"
#include "crasm/operand_forms.h"
#include "support/hex.h"

namespace dadaze::crasm {

namespace {

// The values index both Uses::from and kUseWords, so all three must keep the same order and size.
// That is also the order of the text.
enum class Use : std::uint8_t { Call, Jump, Data };

constexpr std::array<std::string_view, 3> kUseWords = {"called from", "jumped to from", "data at"};

struct Uses {
    std::array<std::vector<std::uint16_t>, 3> from;  // by Use
};

// What an instruction does with the address it names, as the tracer's flow rules say.
Use UseOf(const ListingLine& line, AddrClass form) {
    const int opcode = OpcodeOf(line.mnemonic, form);
    // No opcode matches this mnemonic and form, so there is no flow to ask about and the use
    // counts as data.
    if (opcode < 0) {
        return Use::Data;
    }
    switch (FlowOf(static_cast<std::uint8_t>(opcode))) {
        case Flow::CallRelative:
        case Flow::CallExtended:
            return Use::Call;
        case Flow::JumpExtended:
        case Flow::Always:
        case Flow::Branch:
            return Use::Jump;
        default:
            return Use::Data;
    }
}

bool IsName(const std::string& operand) {
    // "$1F46" and "#$1F" are plain numbers, while "#NAME" passes as a name.
    return !operand.empty() && operand[0] != '$' && operand.compare(0, 2, "#$") != 0;
}

std::string Described(Uses& uses) {
    std::string text;
    std::size_t shown = 0;
    std::size_t total = 0;
    for (std::size_t use = 0; use < kUseWords.size(); ++use) {
        std::vector<std::uint16_t>& from = uses.from[use];
        std::sort(from.begin(), from.end());
        // Counted before the skip, so uses beyond the limit still reach the closing "more". The
        // limit is shared by all uses: were it 4, three calls and two jumps would show three
        // calls, one jump and "and 1 more".
        total += from.size();
        if (from.empty() || shown == kReferencesShown) {
            continue;
        }
        text += (text.empty() ? "" : "; ") + std::string(kUseWords[use]);
        for (std::size_t k = 0; k < from.size() && shown < kReferencesShown; ++k, ++shown) {
            text += ' ';
            text += HexText(from[k], 4);
        }
    }
    if (total > shown) {
        text += " and " + std::to_string(total - shown) + " more";
    }
    return text;
}

}  // namespace

std::map<std::string, std::string> CrossReferences(const Listing& listing, const SourcePlan& plan,
                                                   const std::vector<Statement>& statements,
                                                   const SourceNames& naming) {
    std::map<std::string, Uses> uses;
    // `i` indexes statements and naming.operands alike, so the two must run in parallel.
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const Statement& statement = statements[i];
        const std::vector<std::string>& operands = naming.operands[i];
        if (statement.kind == StatementKind::Instruction && !operands.empty() &&
            IsName(operands.front())) {
            const ListingLine& line = listing.lines[statement.line];
            // An immediate operand takes the address as a value, so it is data whatever the
            // opcode. The # is cut off so that "#NAME" and "NAME" share one entry.
            const bool immediate = operands.front()[0] == '#';
            const Use use = immediate ? Use::Data : UseOf(line, plan.lines[statement.line].form);
            const std::string name = immediate ? operands.front().substr(1) : operands.front();
            uses[name].from[static_cast<std::size_t>(use)].push_back(statement.address);
        } else if (statement.kind == StatementKind::Words) {
            // Each word fills two bytes, so the third word of a statement at 1000 is listed as
            // 1004. Numbers are skipped but still advance `k`.
            for (std::size_t k = 0; k < operands.size(); ++k) {
                if (IsName(operands[k])) {
                    uses[operands[k]].from[static_cast<std::size_t>(Use::Data)].push_back(
                        static_cast<std::uint16_t>(statement.address + 2 * k));
                }
            }
        }
    }
    std::map<std::string, std::string> described;
    for (auto& [name, named] : uses) {
        described.emplace(name, Described(named));
    }
    return described;
}

}  // namespace dadaze::crasm
