#pragma once
// What a finder hands to the weighing: one piece of evidence that an address
// starts code, how strong it is, and the words that say so on the comment
// line.

#include <cstdint>
#include <string>
#include <vector>

namespace dadaze::suggest {

// The command-file line that a suggestion becomes.
enum class EntryRule : std::uint8_t { Code, Subr };

enum class EvidenceKind : std::uint8_t {
    AddressTable,  // an entry of a table of words or records
    JumpTable,     // an entry of a run of JMP instructions
    BranchTable,   // an entry of a run of BRA instructions
    LoadedIntoX,   // an immediate address (into X, or a byte at a time), then stored or jumped
                   // through
    InlineData,    // the code after the inline data that a call passes
    AfterFlowEnd,  // untraced bytes right after the end of a path
};

struct Evidence {
    std::uint16_t target = 0;
    EntryRule rule = EntryRule::Code;
    EvidenceKind kind = EvidenceKind::AfterFlowEnd;
    int strength = 0;
    // Judge the target's trial with the doubtful instructions set aside.
    bool besideDoubtful = false;
    // An opcode that is code enough on its own here (39 RTS, 3B RTI), or 0:
    // a lone byte is otherwise as often data as code.
    std::uint8_t loneEnd = 0;
    // The entry is an instruction of a table whose bytes may read as text
    // (a BRA is a blank).
    bool textLike = false;
    std::string text;
    // The entries of one table, or the call sites of one inline-data
    // routine, are written as one block: `group` is the words they share
    // ("entries of 14 JMPs at F000 (+19)"), `member` this one's own ("entry
    // 3"). An empty group: the suggestion stands alone.
    std::string group;
    std::string member;
};

using EvidenceList = std::vector<Evidence>;

}  // namespace dadaze::suggest
