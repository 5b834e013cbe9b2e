/*
 * Reads back the blocks that were added to a command file and tests each statement in their
 * comments against the memory image the file describes. BlocksOf cuts the text into comments and
 * directive lines, and CheckSuggestions sorts each block by the form of its first comment: a
 * vector, a suggestion alone, or a group with members. Totals are recomputed with PointsIn, the
 * wording goes through CheckClaims and its table helpers, and the addresses named must equal those
 * on the block's lines. A claim that does not hold ends in Require. CheckClosingCount works apart
 * from this: it traces copies of the two machines, builds the expected closing line and compares
 * it with the one printed.
 */
#include "ref_suggestions.h"

#include <algorithm>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "analysis/opcode_table.h"
#include "oracle.h"

namespace dadaze::fuzz {

namespace {

// The parentheses are part of the constant, so each use in a pattern adds a capture group and
// shifts the numbers of the groups after it. Recount the m[n] indexes when a pattern gains or
// loses one.
constexpr std::string_view kHexWord = "([0-9A-F]{4})";

// Callers pass text that a pattern has already matched as hex digits, so stoul finds a number to
// read.
unsigned Hex(const std::string& text) {
    return static_cast<unsigned>(std::stoul(text, nullptr, 16));
}

// The memory that the written command file loads, as the claims read it.
struct Memory {
    // A reference, not a copy: the machine must outlive this view of it.
    const RefMachine& machine;

    // The mask lets callers pass a + 1 or a + 2 without care at the top of memory: 10000 reads the
    // byte at 0000.
    std::uint8_t Byte(unsigned a) const { return machine.bytes[a & 0xFFFF]; }
    bool Loaded(unsigned a) const { return machine.states[a & 0xFFFF] != RefState::Unloaded; }
    // High byte first, as the processor stores words: F0 at the address and 10 after it give F010.
    unsigned Word(unsigned a) const { return static_cast<unsigned>(Byte(a) << 8 | Byte(a + 1)); }
    std::string Mnemonic(unsigned a) const { return std::string(MnemonicName(Byte(a))); }
    AddrClass Class(unsigned a) const { return ClassOf(Byte(a)); }
    // An undefined opcode has -1 operand bytes; the unsigned sum then wraps to a length of 0.
    unsigned Length(unsigned a) const {
        return 1 + static_cast<unsigned>(RefOperandBytes(Byte(a)));
    }
    // What the operand of the instruction at `a` names: a branch's target,
    // an extended or 16-bit immediate word, a direct address.
    unsigned Named(unsigned a) const {
        switch (Class(a)) {
            case AddrClass::Relative:
                // The offset is signed and counts from the byte after the two-byte instruction: FE
                // at F001 makes a branch at F000 name F000 itself.
                return (a + 2 + static_cast<unsigned>(static_cast<std::int8_t>(Byte(a + 1)))) &
                       0xFFFF;
            case AddrClass::Extended:
            case AddrClass::Immediate16:
                return Word(a + 1);
            default:
                // For a direct operand the single byte is the whole address, in page zero.
                return Byte(a + 1);
        }
    }
};

// Every match of `pattern` in `text`, which must outlive them.
std::vector<std::smatch> Matches(const std::string& text, const std::string& pattern) {
    // The matches point into `text` and not into the expression, so the expression may end with
    // this call while the text may not.
    const std::regex re(pattern);
    std::vector<std::smatch> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
        // A copy, because the iterator replaces its match when it moves on.
        found.push_back(*it);
    }
    return found;
}

// Groups are numbered across the joined pattern, by the order of their opening parentheses in all
// the pieces.
std::string Pattern(std::initializer_list<std::string_view> pieces) {
    std::string pattern;
    for (const std::string_view piece : pieces) {
        pattern += piece;
    }
    return pattern;
}

// Adds up the signed numbers in parentheses, so "(+30) ... (-5)" gives 25. The sign is required,
// which keeps a layout such as "(key+word)" out of the sum.
int PointsIn(const std::string& text) {
    int points = 0;
    for (const std::smatch& m : Matches(text, R"(\(([+-][0-9]+)\))")) {
        points += std::stoi(m[1].str());
    }
    return points;
}

// The record of entry `entry` of a table at `start`, by its layout's
// stride and where its word is; false for records of names, whose length
// varies.
bool RecordOf(const std::string& what, const std::string& layout, unsigned start, unsigned entry,
              unsigned& record, unsigned& word) {
    // `stride` is the length of a whole record in bytes, and `offset` is where the address word,
    // or the operand of a BRA or JMP, begins in it.
    struct Shape {
        const char* what;
        const char* layout;
        unsigned stride;
        unsigned offset;
    };
    static const Shape kShapes[] = {
        {"JMPs", "", 3, 1},
        {"BRAs", "", 2, 1},
        {"words", "word", 2, 0},
        {"records", "key+word", 3, 1},
        {"records", "word+key", 3, 0},
        {"records", "word+2-byte", 4, 0},
        {"records", "key+word+byte", 4, 1},
        {"records", "2-byte key+word", 4, 2},
    };
    for (const Shape& shape : kShapes) {
        if (what == shape.what && layout == shape.layout) {
            // Entries count from 1. Entry 3 of key+word records at F9F8 begins at F9F8 + 3 * 2 =
            // F9FE, and its word is at F9FF.
            record = (start + shape.stride * (entry - 1)) & 0xFFFF;
            word = (record + shape.offset) & 0xFFFF;
            return true;
        }
    }
    // Names differ in length, so no stride leads to the entry; the caller searches for the word
    // instead.
    if (what == "records" && (layout == "name+word" || layout == "name+00+word")) {
        return false;
    }
    // The records of a table that the code steps through: a key of any
    // length before the word, a key or bytes after it.
    std::smatch m;
    // Groups 1 and 2 are the key before the word, with or without a length; groups 3, 4 and 5 are
    // what follows it: a key, a byte, or a number of bytes. At most one of each set matches.
    const std::regex stepped(
        R"(^(?:([0-9]+)-byte key\+|(key)\+)?word(?:\+(?:(key)|(byte)|([0-9]+)-byte))?$)");
    Require((what == "records" || what == "words") && std::regex_match(layout, m, stepped),
            "a table of an unknown layout");
    const auto count = [&m](std::size_t group) {
        return static_cast<unsigned>(std::stoul(m[group].str()));
    };
    // A key or byte without a number counts as one byte. "2-byte key+word+3-byte" gives offset 2,
    // after 3 and so a stride of 7: entry 2 of a table at F000 begins at F007, with its word at
    // F009.
    const unsigned offset = m[1].matched ? count(1) : m[2].matched ? 1 : 0;
    const unsigned after = m[5].matched ? count(5) : m[3].matched || m[4].matched ? 1 : 0;
    record = (start + (offset + 2 + after) * (entry - 1)) & 0xFFFF;
    word = (record + offset) & 0xFFFF;
    return true;
}

// One table piece: "of 3 JMPs at F000", "of 6 records (key+word) at F9F8",
// with the entry number that goes with it.
void CheckTableEntry(const Memory& memory, const std::smatch& table, unsigned entry,
                     unsigned target) {
    const unsigned count = static_cast<unsigned>(std::stoul(table[1].str()));
    const std::string what = table[2].str();
    const unsigned start = Hex(table[4].str());
    // Must come before RecordOf, which subtracts 1 from the entry number and would wrap on entry
    // 0.
    Require(entry >= 1 && entry <= count, "an entry number beyond its table");
    unsigned record = 0;
    unsigned word = 0;
    if (!RecordOf(what, table[3].str(), start, entry, record, word)) {
        // A name of at most twelve characters and its word, each record.
        bool found = false;
        // Twelve characters and a two-byte word make 14 bytes a record, so entry 2 tries the 28
        // addresses from the start on. The claim holds if the target stands as a word at one of
        // them.
        for (unsigned a = start; a < start + 14 * entry && !found; ++a) {
            found = memory.Word(a) == target;
        }
        Require(found, "a name table's entry whose word is not in it");
        return;
    }
    if (what == "JMPs" || what == "BRAs") {
        // Dropping the plural "s" leaves the mnemonic. In these tables the suggestion is the
        // address of the instruction itself, not the place it jumps to.
        Require(memory.Mnemonic(record) == what.substr(0, 3) && target == record,
                "an entry of a table of instructions that is not where the table says");
        return;
    }
    Require(memory.Word(word) == target, "an entry whose word is not the suggested address");
}

// The table pieces and the entry numbers, each table with the entry after
// it in the text ("entry 3 of 6 words ..."), or in a block's member with the
// table in its head ("entries of 6 words ..." then "entry 3").
void CheckTables(const Memory& memory, const std::string& text, unsigned target) {
    // Groups: 1 the count, 2 the kind, 3 the layout, 4 the start. A table without a layout leaves
    // group 3 unmatched; its text is then empty, which is how RecordOf lists JMPs and BRAs.
    const auto tables = Matches(
        text, Pattern({R"(of ([0-9]+) (JMPs|BRAs|words|records) (?:\(([^)]*)\) )?at )", kHexWord}));
    const auto entries = Matches(text, R"(entry ([0-9]+))");
    // The two lists are paired by position below, so they must be equally long. "entries of" in a
    // block's head does not match "entry" and is not counted.
    Require(tables.size() == entries.size(),
            "a table's entry without its table, or the other way round");
    for (std::size_t i = 0; i < tables.size(); ++i) {
        CheckTableEntry(memory, tables[i], static_cast<unsigned>(std::stoul(entries[i][1].str())),
                        target);
    }
}

// What the words of one suggestion (its block's words first) say of the
// bytes, for the suggestion at `target`.
void CheckClaims(const Memory& memory, const std::string& text, unsigned target) {
    for (const std::smatch& m :
         Matches(text, Pattern({"follows the ([A-Z]{3}(?: [AB])?) at ", kHexWord}))) {
        const unsigned end = Hex(m[2].str());
        // With a one-byte RTS at F00B the suggestion must be F00C.
        Require(memory.Mnemonic(end) == m[1].str() && target == end + memory.Length(end),
                "the flow end that the evidence names is not right before the suggestion");
    }
    // Groups: 1 the word loaded, 2 the address of the LDX, 3 the address stored to, 4 JSR or JMP,
    // 5 the address of the second instruction. Either 3 or 4 matches, which tells the two endings
    // apart.
    for (const std::smatch& m :
         Matches(text, Pattern({"LDX #", kHexWord, " at ", kHexWord, ", then (?:STX ", kHexWord,
                                "|(JSR|JMP) 00,X) at ", kHexWord}))) {
        const unsigned load = Hex(m[2].str());
        const unsigned use = Hex(m[5].str());
        Require(memory.Mnemonic(load) == "LDX" && memory.Class(load) == AddrClass::Immediate16 &&
                    memory.Word(load + 1) == Hex(m[1].str()) && target == Hex(m[1].str()),
                "an LDX # that the evidence names is not there");
        if (m[3].matched) {
            // Both address classes are accepted because Named gives the slot for either; an
            // address in page zero can be written in both ways.
            Require(memory.Mnemonic(use) == "STX" &&
                        (memory.Class(use) == AddrClass::Direct ||
                         memory.Class(use) == AddrClass::Extended) &&
                        memory.Named(use) == Hex(m[3].str()),
                    "an STX that the evidence names is not there");
        } else {
            // An offset of 0 means that control goes exactly to the word loaded into X, which is
            // why that word has to be the target.
            Require(memory.Mnemonic(use) == m[4].str() && memory.Class(use) == AddrClass::Indexed &&
                        memory.Byte(use + 1) == 0,
                    "a jump or call through X that the evidence names is not there");
        }
    }
    // Groups: 1 the address built, 2 the slot it is stored in, 3 the first load, 4 the last store.
    for (const std::smatch& m :
         Matches(text, Pattern({kHexWord, " stored a byte at a time in ", kHexWord, " at ",
                                kHexWord, "-", kHexWord}))) {
        const unsigned slot = Hex(m[2].str());
        const unsigned first = Hex(m[3].str());
        const unsigned last = Hex(m[4].str());
        const std::string load = memory.Mnemonic(first);
        const std::string store = memory.Mnemonic(last);
        // The halves may be stored in either order, so the last store may go to the slot or to the
        // byte after it.
        Require(target == Hex(m[1].str()) && (load == "LDA A" || load == "LDA B") &&
                    memory.Class(first) == AddrClass::Immediate8 &&
                    (store == "STA A" || store == "STA B") &&
                    (memory.Named(last) == slot || memory.Named(last) == ((slot + 1) & 0xFFFF)) &&
                    first < last,
                "the loads and stores of an address a byte at a time are not where they are said");
    }
    CheckTables(memory, text, target);
    // The points right after the address set this form apart: "LDX #F010 at F000, then ..." does
    // not match here and is dealt with above. The "#" has to be present exactly when the operand
    // is a 16-bit immediate.
    for (const std::smatch& m : Matches(text, Pattern({"([A-Z]{3}(?: [AB])?) (#?)", kHexWord,
                                                       " at ", kHexWord, R"( \(\+[0-9]+\))"}))) {
        const unsigned at = Hex(m[4].str());
        const bool immediate = m[2].length() > 0;
        Require(memory.Mnemonic(at) == m[1].str() &&
                    (memory.Class(at) == AddrClass::Immediate16) == immediate &&
                    memory.Named(at) == Hex(m[3].str()),
                "a reference that the evidence names is not there");
    }
    // The address given belongs to the first of the two loads, so that one's mnemonic and byte are
    // compared.
    for (const std::smatch& m :
         Matches(text, Pattern({"([A-Z]{3} [AB]) #([0-9A-F]{2}) and [A-Z]{3} [AB] #[0-9A-F]{2} at ",
                                kHexWord}))) {
        const unsigned at = Hex(m[3].str());
        Require(memory.Mnemonic(at) == m[1].str() && memory.Class(at) == AddrClass::Immediate8 &&
                    memory.Byte(at + 1) == Hex(m[2].str()),
                "the first half of an address built a byte at a time is not there");
    }
    // The two digits are the offset added to X, which is the operand byte: "JSR 05,X at F000"
    // needs 05 at F001.
    for (const std::smatch& m :
         Matches(text, Pattern({"(JSR|JMP) ([0-9A-F]{2}),X at ", kHexWord, R"( \(\+)"}))) {
        const unsigned at = Hex(m[3].str());
        Require(memory.Mnemonic(at) == m[1].str() && memory.Class(at) == AddrClass::Indexed &&
                    memory.Byte(at + 1) == Hex(m[2].str()),
                "a call or jump through X that the evidence names is not there");
    }
    // No points are asked for after the address, so this also tests the call inside "follows the
    // data at ... after JSR F100 at F003". Named covers the relative operand of a BSR as well as
    // the word of a JSR.
    for (const std::smatch& m :
         Matches(text, Pattern({"(JSR|BSR) ", kHexWord, " at ", kHexWord}))) {
        const unsigned at = Hex(m[3].str());
        Require(memory.Mnemonic(at) == m[1].str() && memory.Named(at) == Hex(m[2].str()),
                "a call that the evidence names is not there");
    }
    // The address called is matched but not captured, as the loop above has compared it already.
    for (const std::smatch& m :
         Matches(text, Pattern({"follows the data at ", kHexWord, "-", kHexWord,
                                " after (?:JSR|BSR) [0-9A-F]{4} at ", kHexWord}))) {
        const unsigned first = Hex(m[1].str());
        const unsigned last = Hex(m[2].str());
        const unsigned call = Hex(m[3].str());
        // A three-byte JSR at F003 with data at F006-F008 needs the target F009. The masked
        // difference makes a range written backwards come out large, so it fails the limit of 256.
        Require(first == ((call + memory.Length(call)) & 0xFFFF) &&
                    ((last - first) & 0xFFFF) < 256 && target == ((last + 1) & 0xFFFF),
                "the inline data after a call is not where the evidence says");
    }
    for (const std::smatch& m :
         Matches(text, Pattern({"code resumes after the ([0-9A-F]{2}) at ", kHexWord}))) {
        const unsigned end = Hex(m[2].str());
        // "after the 00 at F008" needs a 00 at F008 and the target F009.
        Require(memory.Byte(end) == Hex(m[1].str()) && target == ((end + 1) & 0xFFFF),
                "the end of the data that the evidence names is not right before the suggestion");
    }
}

// One block of the written file: its comment as logical lines (each line
// that a comment goes on from, joined), and its directive lines.
struct Block {
    // The first entry is the block's opening comment and exists in every block, since BlocksOf
    // creates a block from that line. In a group, each further entry is one member.
    std::vector<std::string> comments;
    std::vector<std::string> directives;
};

// Walks the text line by line, and each line joins the last block unless it opens a new one. The
// state `members` remembers which kind of block is open, since that decides how its further
// comment lines are read.
std::vector<Block> BlocksOf(std::string_view written, std::size_t inputLines) {
    std::vector<Block> blocks;
    std::size_t at = 0;
    bool members = false;
    for (std::size_t number = 0; at < written.size(); ++number) {
        const std::size_t end = written.find("\r\n", at);
        Require(end != std::string_view::npos, "a line without CR LF");
        const std::string line(written.substr(at, end - at));
        at = end + 2;
        // The input's own lines are walked too, to find where they end; they must therefore also
        // end in CR LF.
        if (number < inputLines) {
            continue;
        }
        // One blank after the star opens a block; more blanks mean a line inside it.
        if (line.size() > 2 && line[0] == '*' && line[1] == ' ' && line[2] != ' ') {
            blocks.push_back({{line.substr(2)}, {}});
            // "* 3 entries ..." heads a block of members, "* F00C: ..." a
            // suggestion alone.
            const std::size_t count = line.find_first_not_of("0123456789", 2);
            // The first word must be all digits and end at a blank. "* 9000: ..." has four digits
            // too, but a colon follows them, so it is a suggestion alone.
            members = count > 2 && count != std::string::npos && line[count] == ' ';
            continue;
        }
        Require(!blocks.empty(), "a line added before any comment");
        Block& block = blocks.back();
        // An empty line counts as a directive here, and the checks of the directives then refuse
        // it.
        if (line.empty() || line[0] != '*') {
            block.directives.push_back(line);
            continue;
        }
        Require(block.directives.empty(), "a comment line after a block's directives");
        // In a block of members, five blanks or more continue the line before, and fewer begin the
        // next member. Elsewhere every further comment line is a continuation.
        const bool continues = !members || line.rfind("*     ", 0) == 0;
        const std::size_t words = line.find_first_not_of("* ");
        Require(words != std::string::npos, "an empty comment line");
        if (continues) {
            // Joined with a single blank, so that a pattern also matches wording that was broken
            // across two lines.
            block.comments.back() += " " + line.substr(words);
        } else {
            block.comments.push_back(line.substr(words));
        }
    }
    return blocks;
}

// The addresses of a block's CODE and SUBR lines, each once.
std::set<unsigned> EntryAddresses(const Block& block) {
    std::set<unsigned> addresses;
    for (const std::string& line : block.directives) {
        Require(line.rfind("CODE ", 0) == 0 || line.rfind("SUBR ", 0) == 0,
                "a suggestion's line that is no CODE or SUBR line");
        // Cuts off the keyword but keeps the blank after it, because the pattern wants a blank
        // before each address, the first included.
        const std::string operands = line.substr(4);
        for (const std::smatch& m : Matches(operands, Pattern({" ", kHexWord}))) {
            // The set spans all lines of the block, so an address on both a CODE and a SUBR line
            // fails as well.
            Require(addresses.insert(Hex(m[1].str())).second, "an address written twice");
        }
    }
    return addresses;
}

// `head` holds the vector's name and address from the comment, and the one directive line must
// repeat both. The result is 1 because the block adds one line.
std::size_t CheckVectorBlock(const Memory& memory, const Block& block, const std::smatch& head) {
    Require(block.comments.size() == 1 && block.directives.size() == 1 &&
                block.directives[0] == head[1].str() + " " + head[2].str(),
            "a vector's comment without its line");
    const auto words =
        Matches(block.comments[0],
                Pattern({"the word at ", kHexWord, ", where the last eight bytes of the image at ",
                         kHexWord, "-", kHexWord}));
    Require(words.size() == 1, "a vector's comment without its word");
    const unsigned word = Hex(words[0][1].str());
    const unsigned imageEnd = Hex(words[0][3].str());
    // From the lowest address to the highest, as the four words lie at the end of the image.
    static const char* const kOrder[] = {"IRQ", "SWI", "NMI", "RST"};
    unsigned slot = 0;
    // Ends at a match, because the caller's pattern lets just these four names through.
    while (head[1].str() != kOrder[slot]) {
        ++slot;
    }
    // For an image that ends at FFFF, IRQ is at FFF8 and RST, slot 3, at FFFF - 7 + 6 = FFFE. An
    // image that ends at F7FF has RST at F7FE.
    Require(word == ((imageEnd - 7 + 2 * slot) & 0xFFFF) && memory.Word(word) == Hex(head[2].str()),
            "a vector's word that is not where the comment says");
    return 1;
}

}  // namespace

// The first comment of a block decides its kind: the vector form is tried first, then a suggestion
// alone, and what is left must be a group. `inputLines` has to be exact, since reading of the
// blocks starts right after that many lines.
std::size_t CheckSuggestions(std::string_view written, std::size_t inputLines,
                             const RefMachine& machine) {
    const Memory memory{machine};
    std::size_t added = 0;
    // Used with regex_search and anchored at the front alone, because the rest of a vector's
    // comment is read by CheckVectorBlock. The other three must match the whole comment.
    const std::regex vector(Pattern({"^(RST|NMI|SWI|IRQ) ", kHexWord, ": "}));
    const std::regex alone(
        Pattern({"^", kHexWord, ": (.*); total (-?[0-9]+), threshold ([0-9]+)$"}));
    const std::regex group(R"(^([0-9]+) (.*); threshold ([0-9]+)$)");
    const std::regex member(Pattern({"^", kHexWord, ": (.*); total (-?[0-9]+)$"}));
    for (const Block& block : BlocksOf(written, inputLines)) {
        std::smatch head;
        if (std::regex_search(block.comments[0], head, vector)) {
            added += CheckVectorBlock(memory, block, head);
            continue;
        }
        const std::set<unsigned> entries = EntryAddresses(block);
        // Collects the addresses that the comments speak of, to be compared with `entries` from
        // the directive lines.
        std::set<unsigned> said;
        if (std::regex_match(block.comments[0], head, alone)) {
            const unsigned target = Hex(head[1].str());
            const std::string words = head[2].str();
            Require(block.comments.size() == 1, "a suggestion alone with members");
            Require(PointsIn(words) == std::stoi(head[3].str()),
                    "a suggestion whose points do not add up to its total");
            Require(std::stoi(head[3].str()) >= std::stoi(head[4].str()),
                    "a suggestion below the threshold");
            CheckClaims(memory, words, target);
            said.insert(target);
        } else {
            Require(std::regex_match(block.comments[0], head, group),
                    "a comment that begins no suggestion");
            const std::string shared = head[2].str();
            const int threshold = std::stoi(head[3].str());
            // Plus one for the head, which is comments[0].
            Require(std::stoul(head[1].str()) + 1 == block.comments.size(),
                    "a block whose count is not its members'");
            const auto sites = Matches(shared, Pattern({"^call sites of ", kHexWord, ","}));
            for (std::size_t i = 1; i < block.comments.size(); ++i) {
                std::smatch one;
                Require(std::regex_match(block.comments[i], one, member),
                        "a block's member line of the wrong form");
                const unsigned target = Hex(one[1].str());
                const std::string words = one[2].str();
                // The points in the head count for each member: with (+20) in the head and (+15)
                // in the member, the total must be 35.
                Require(PointsIn(shared) + PointsIn(words) == std::stoi(one[3].str()),
                        "a member whose points do not add up to its total");
                Require(std::stoi(one[3].str()) >= threshold, "a member below the threshold");
                if (!sites.empty()) {
                    // "SR" is the common end of JSR and BSR, so either kind of call will do.
                    Require(words.find("SR " + sites[0][1].str() + " at ") != std::string::npos,
                            "a call site of another routine than its block's");
                }
                // The head's words go first, so that a table named there comes with the entry
                // number of this member, as CheckTables pairs them.
                CheckClaims(memory, shared + "; " + words, target);
                Require(said.insert(target).second, "a member twice in its block");
            }
        }
        // Set equality works both ways: no line without a comment, and no comment without its
        // line.
        Require(said == entries, "a block's lines and its comments name other addresses");
        added += entries.size();
    }
    return added;
}

namespace {

// The loaded bytes, and those of them inside the instruction lines that the
// listing of the trace shows.
void CountCode(RefMachine& machine, long& loaded, long& code) {
    RefAnalyse(machine);
    loaded = 0;
    code = 0;
    // A long, because a 16-bit counter would wrap at FFFF and the loop would not end.
    for (long a = 0; a < 0x10000;) {
        const RefState state = machine.states[static_cast<std::size_t>(a)];
        // Relies on the order of RefState: the states that mark the start of an instruction must
        // be declared from Code upwards.
        if (state >= RefState::Code) {
            const long length = 1 + RefOperandBytes(machine.bytes[static_cast<std::size_t>(a)]);
            const long inMemory = std::min(length, 0x10000 - a);
            loaded += inMemory;
            code += inMemory;
            // Steps over the operand bytes, so an instruction that was also traced from inside
            // this one is not counted a second time.
            a += length;
            continue;
        }
        // Bytes that are loaded or referred to as data add to the total but not to the code.
        loaded += state == RefState::Unloaded ? 0 : 1;
        ++a;
    }
}

// Works from the right, so an inserted comma does not move the places still to come: 1234567
// becomes 1234,567 and then 1,234,567. Three digits or fewer stay as they are. Expects a count,
// not a negative number.
std::string WithCommas(long value) {
    std::string digits = std::to_string(value);
    for (long at = static_cast<long>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}

}  // namespace

void CheckClosingCount(std::string_view messages, std::string_view name, std::size_t added,
                       const RefMachine& before, const RefMachine& after) {
    Require(!messages.empty() && messages.back() == '\n', "no closing line");
    // Starts before the final newline, to find the one that ends the line before. Without such a
    // newline the whole text is the closing line.
    const std::size_t start = messages.find_last_of('\n', messages.size() - 2);
    const std::string_view line = messages.substr(start == std::string_view::npos ? 0 : start + 1);
    long loaded = 0;
    long code = 0;
    long unused = 0;
    long codeBefore = 0;
    // The trace changes the machine it runs on, so each count gets its own copy, held on the heap
    // because a machine carries the whole memory and its states.
    CountCode(*std::make_unique<RefMachine>(after), loaded, code);
    CountCode(*std::make_unique<RefMachine>(before), unused, codeBefore);
    std::string expected = "dadaze-suggest: " + std::string(name) + ": ";
    expected += added == 0   ? std::string("no suggestions")
                : added == 1 ? std::string("1 suggestion")
                             : std::to_string(added) + " suggestions";
    expected +=
        ": " + WithCommas(code) + " of " + WithCommas(loaded) + " loaded bytes traced as code";
    // The earlier figure is expected just when the two traces differ.
    if (code != codeBefore) {
        expected += ", up from " + WithCommas(codeBefore);
    }
    // `line` still has its newline, so the expected text gets one too.
    RequireEqual(line, expected + "\n", "the closing count");
}

}  // namespace dadaze::fuzz
