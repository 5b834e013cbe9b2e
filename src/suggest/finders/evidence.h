#pragma once
// The evidence that a finder hands to the weighing, with its points.
// Each piece says that an address starts code, how strongly, and in which
// words on the comment line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
    AfterFlowEnd,  // untraced bytes right after the end of a path; the last kind
};

// How many kinds there are, for arrays with a slot per kind.
inline constexpr std::size_t kEvidenceKindCount =
    static_cast<std::size_t>(EvidenceKind::AfterFlowEnd) + 1;

// Data whose extent a finder learned on the way: where it begins and ends,
// for a reader of what the data is.
enum class DataKind : std::uint8_t {
    None,
    Table,       // the records of a table of addresses
    String,      // the bytes after a call up to the terminator that ends them
    Parameters,  // a fixed number of bytes after a call
};

struct DataExtent {
    DataKind kind = DataKind::None;
    std::uint16_t first = 0;
    std::uint16_t last = 0;  // the last byte, inclusive
    // Table: where each record's word begins, in address order.
    std::vector<std::uint16_t> words;
};

// Words of evidence with the points that each piece of them is worth, so
// that a number is written once: each piece is followed by its points,
// "(+4)", the pieces are joined by ", ", and `points` is their sum.
struct Scored {
    std::string text;
    int points = 0;
};

// Appends a piece: "LDX #FF06 at FE2C" worth 4 gives ", LDX #FF06 at FE2C (+4)".
void AddPiece(Scored& scored, std::string_view words, int points);
// The words as one piece.
Scored Piece(std::string_view words, int points);

struct Evidence {
    std::uint16_t target = 0;
    EntryRule rule = EntryRule::Code;
    EvidenceKind kind = EvidenceKind::AfterFlowEnd;
    int strength = 0;  // the points of `text`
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
    // The table that holds the target's word, or the inline data that the
    // target follows, where the finder knows its extent.
    DataExtent data;
};

using EvidenceList = std::vector<Evidence>;

// The evidence's strength and text: the scored pieces.
void SetScore(Evidence& evidence, const Scored& scored);

}  // namespace dadaze::suggest
