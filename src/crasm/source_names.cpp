/*
 * Turns a laid-out listing into the names its source will print. NameSource first fills the lookup
 * maps of a shared Context from the notes, the statements and the listing's labels. PlaceLabels
 * then gives each name a statement or an equate, and the operands and words are spelled out from
 * the same maps. The search for early labels must run last, since it compares the finished
 * operands with the statements on which the labels were placed. Results kept per statement share
 * the index of the statement vector.
 */
#include "crasm/source_names.h"

#include <iterator>

#include "support/hex.h"

namespace dadaze::crasm {

namespace {

struct Context {
    const Listing& listing;
    const SourcePlan& plan;
    const std::vector<Statement>& statements;
    // Points into the caller's notes, which must outlive the context.
    std::map<std::uint16_t, const NoteLine*> named;  // the notes' NAME lines by address
    std::map<std::uint16_t, std::size_t> startsAt;   // listed statements by their first address
    std::map<std::uint16_t, std::string> labelAt;    // the listing's own labels by address
    // Filled by Place alone, so a name given by an outside or inside equate is absent here.
    std::map<std::string, std::size_t> placedAt;     // labels that statements carry, by name
};

bool IsListed(const Statement& statement) {
    return statement.kind != StatementKind::Empty && statement.kind != StatementKind::Message;
}

// Whether a listed statement holds `address`, at its start or inside.
bool Held(const Context& c, std::uint16_t address) {
    // The last statement that starts at or before the address is the only candidate, as statements
    // follow one another without overlap. One at 0100 with length 3 holds 0102 but not 0103. The
    // sum is an int, so an end of 10000 does not wrap to 0.
    const auto after = c.startsAt.upper_bound(address);
    if (after == c.startsAt.begin()) {
        return false;
    }
    const Statement& statement = c.statements[std::prev(after)->second];
    return address < statement.address + statement.length;
}

// A label goes on the statement that begins at its address; where none
// does, an equate gives it.
void Place(Context& c, SourceNames& naming, const std::string& name, std::uint16_t address) {
    if (const auto start = c.startsAt.find(address); start != c.startsAt.end()) {
        naming.labels[start->second] = name;
        c.placedAt.emplace(name, start->second);
    } else if (Held(c, address)) {
        naming.inside.push_back(Equate{name, address});
    } else {
        naming.outside.push_back(Equate{name, address});
    }
}

// The notes' names go first, and both later loops skip an address that has one, so a replaced
// label is neither placed nor equated.
void PlaceLabels(Context& c, SourceNames& naming) {
    for (const auto& [address, note] : c.named) {
        Place(c, naming, note->name, address);
        if (!note->text.empty()) {
            naming.comments.emplace(note->name, note->text);
        }
    }
    for (const ListingLine& line : c.listing.lines) {
        if (!line.label.empty() &&
            (line.kind == LineKind::Instruction || line.kind == LineKind::Data) &&
            c.named.count(line.address) == 0) {
            Place(c, naming, line.label, line.address);
        }
    }
    // No label column holds these, so they become equates without a search for a statement.
    for (const auto& [name, address] : c.plan.insideLabels) {
        if (c.named.count(address) == 0) {
            naming.inside.push_back(Equate{name, address});
        }
    }
}

int HexValue(std::string_view digits) {
    int value = 0;
    for (const char c : digits) {
        value = 16 * value + HexDigitValue(c);
    }
    return value;
}

// How a word or an address operand names `address`: the notes' name, the
// listing's label, or nothing.
std::string NameOf(const Context& c, std::uint16_t address) {
    if (const auto note = c.named.find(address); note != c.named.end()) {
        return note->second->name;
    }
    const auto label = c.labelAt.find(address);
    return label == c.labelAt.end() ? "" : label->second;
}

// Yields one item, or none for an instruction without operand, which the writer then prints as a
// bare mnemonic. An operand that the notes do not name keeps the listing's text.
std::vector<std::string> InstructionOperand(const Context& c, const Statement& statement) {
    const ListingLine& line = c.listing.lines[statement.line];
    if (line.operand.empty()) {
        return {};
    }
    const auto note = [&c](int address) {
        const auto found = c.named.find(static_cast<std::uint16_t>(address));
        return found == c.named.end() ? nullptr : found->second;
    };
    // Looks up the planned target rather than the text, so a number and a label for the same
    // address both get the notes' name.
    if (line.operandKind == OperandKind::Address) {
        if (const NoteLine* name = note(c.plan.lines[statement.line].target)) {
            return {name->name};
        }
    } else if (line.operandKind == OperandKind::Immediate16) {
        // Skips the two characters before the digits: 1234 becomes 0x1234. Only the notes name an
        // immediate value; a listing label at that address is not used, unlike in Words.
        if (const NoteLine* name = note(HexValue(line.operand.substr(2)))) {
            return {"#" + name->name};
        }
    }
    return {line.operand};
}

std::vector<std::string> Words(const Context& c, const Statement& statement) {
    std::vector<std::string> words;
    for (std::size_t k = 0; k + 1 < statement.bytes.size(); k += 2) {
        // High byte first: 12 and 34 give 1234, printed as $1234 if nothing names it.
        const auto value =
            static_cast<std::uint16_t>(statement.bytes[k] << 8 | statement.bytes[k + 1]);
        const std::string name = NameOf(c, value);
        words.push_back(name.empty() ? '$' + HexText(value, 4) : name);
    }
    return words;
}

// A label below 0100 that a direct operand names before the label's own
// statement is unknown to crasm there, which would take the extended form:
// an equate gives it first.
void FindEarlyLabels(const Context& c, SourceNames& naming) {
    for (std::size_t i = 0; i < c.statements.size(); ++i) {
        const Statement& statement = c.statements[i];
        if (statement.kind != StatementKind::Instruction ||
            c.plan.lines[statement.line].form != AddrClass::Direct) {
            continue;
        }
        const auto placed = c.placedAt.find(naming.operands[i].front());
        // Only a label on a later statement counts, and byEquate keeps a second operand from
        // adding the equate again. If statement 2 names a label of statement 7 at 0080, the label
        // is equated early and statement 7 repeats it as an equate.
        if (placed != c.placedAt.end() && placed->second > i && !naming.byEquate[placed->second]) {
            naming.byEquate[placed->second] = true;
            naming.early.push_back(Equate{placed->first, c.statements[placed->second].address});
        }
    }
}

}  // namespace

SourceNames NameSource(const Listing& listing, const SourcePlan& plan,
                       const std::vector<Statement>& statements,
                       const std::vector<NoteLine>& notes) {
    Context c{listing, plan, statements, {}, {}, {}, {}};
    for (const NoteLine& note : notes) {
        if (note.kind == NoteKind::Name) {
            c.named.emplace(note.first, &note);
        }
    }
    for (std::size_t i = 0; i < statements.size(); ++i) {
        if (IsListed(statements[i])) {
            c.startsAt.emplace(statements[i].address, i);
        }
    }
    for (const ListingLine& line : listing.lines) {
        if (!line.label.empty()) {
            c.labelAt.emplace(line.address, line.label);
        }
    }
    // Comes after the label columns, because emplace keeps the name already stored for an address.
    for (const auto& [name, address] : plan.insideLabels) {
        c.labelAt.emplace(address, name);
    }
    SourceNames naming;
    // Sized before PlaceLabels, which writes labels by statement index.
    naming.labels.resize(statements.size());
    naming.byEquate.resize(statements.size(), false);
    naming.operands.resize(statements.size());
    PlaceLabels(c, naming);
    for (std::size_t i = 0; i < statements.size(); ++i) {
        if (statements[i].kind == StatementKind::Instruction) {
            naming.operands[i] = InstructionOperand(c, statements[i]);
        } else if (statements[i].kind == StatementKind::Words) {
            naming.operands[i] = Words(c, statements[i]);
        }
    }
    FindEarlyLabels(c, naming);
    return naming;
}

}  // namespace dadaze::crasm
