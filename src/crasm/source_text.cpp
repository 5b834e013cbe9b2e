#include "crasm/source_text.h"

#include <algorithm>
#include <map>
#include <vector>

#include "crasm/cross_references.h"
#include "crasm/operand_forms.h"
#include "crasm/source_layout.h"
#include "crasm/source_names.h"
#include "crasm/source_plan.h"
#include "support/hex.h"

namespace dadaze::crasm {

namespace {

constexpr std::size_t kLabelWidth = 8;
constexpr std::size_t kMnemonicWidth = 6;
constexpr std::size_t kCommentColumn = 32;
// crasm reads 249 characters of a line and takes the rest for another
// line; a label's line with its comment stays below this, or the comment
// goes on a line of its own above it.
constexpr std::size_t kLongestLine = 200;
constexpr std::string_view kIndent = "        ";

constexpr std::string_view kHeader =
    "; crasm source of a dadaze listing, written by dadaze-crasm\n"
    "        CPU 6800\n"
    "        OUTPUT SCODE\n";
constexpr std::string_view kOutsideNote =
    "; Names of addresses that no line of the listing holds.\n";
constexpr std::string_view kInsideNote = "; Labels inside the bytes of other lines.\n";
constexpr std::string_view kEarlyNote =
    "; Labels below 0100 that direct operands name before their own lines. crasm\n"
    "; takes a label that it does not know yet for an extended address.\n";
constexpr std::string_view kForwardNote =
    "; Unknown where the operands +FWD-FWD meet it, so that crasm keeps their\n"
    "; addresses below 0100 in the extended form, as in the listing.\n";

std::string Hex4(std::uint16_t value) {
    return HexText(value, 4);
}

std::string Padded(std::string text, std::size_t width) {
    text.resize(std::max(width, text.size() + 1), ' ');
    return text;
}

struct Writer {
    const Listing& listing;
    const SourcePlan& plan;
    const std::vector<Statement>& statements;
    const SourceNames& names;
    std::map<std::string, std::string> references;    // by label
    std::multimap<std::uint16_t, std::string> notes;  // NOTE texts by address, in order
    std::string source;

    // Starts a part of the source after one empty line, which the listing's
    // own empty lines may already give.
    void StartPart() {
        if (source.size() < 2 || source.compare(source.size() - 2, 2, "\n\n") != 0) {
            source += "\n";
        }
    }

    // The comment of a label's line: the notes' comment, then who names it.
    std::string CommentOf(const std::string& label) const {
        std::string comment;
        if (const auto found = names.comments.find(label); found != names.comments.end()) {
            comment = found->second;
        }
        if (const auto found = references.find(label); found != references.end()) {
            comment += (comment.empty() ? "" : "; ") + found->second;
        }
        return comment;
    }

    // A line that defines `label`, with its comment at the comment column,
    // or above it when the two would make too long a line.
    void PutDefinition(const std::string& label, const std::string& text) {
        const std::string comment = label.empty() ? "" : CommentOf(label);
        if (comment.empty()) {
            source += text + "\n";
            return;
        }
        std::string line = Padded(text, kCommentColumn) + "; " + comment;
        if (line.size() > kLongestLine) {
            source += "; " + comment + "\n" + text + "\n";
        } else {
            source += line + "\n";
        }
    }

    void PutEquates(std::string_view note, std::vector<Equate> equates, bool commented) {
        if (equates.empty()) {
            return;
        }
        std::sort(equates.begin(), equates.end(), [](const Equate& a, const Equate& b) {
            return a.address != b.address ? a.address < b.address : a.name < b.name;
        });
        StartPart();
        source += note;
        for (const Equate& equate : equates) {
            const std::string text =
                Padded(equate.name, kLabelWidth) + "= $" + Hex4(equate.address);
            PutDefinition(commented ? equate.name : "", text);
        }
    }

    // One of dadaze's messages as comment lines: crasm would warn of a
    // control character (a LOAD name may hold one), shown as \xhh, and take
    // the rest of a line past its length for another line.
    void PutMessage(std::string_view text) {
        std::string comment = text[0] == ' ' ? ";" : "; ";
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (comment.size() >= kLongestLine) {
                source += comment + "\n";
                comment = "; ";
            }
            comment += (byte < 0x20 && c != '\t') || byte == 0x7F ? "\\x" + HexText(byte, 2)
                                                                  : std::string(1, c);
        }
        source += comment + "\n";
    }

    std::string Body(const Statement& statement, std::size_t index) const;
    void PutStatement(std::size_t index, int& expected);
};

std::string Joined(const std::vector<std::string>& items, std::string_view between) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : std::string(between)) + item;
    }
    return text;
}

std::string BytesText(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::string> items;
    items.reserve(bytes.size());
    for (const std::uint8_t byte : bytes) {
        items.push_back('$' + HexText(byte, 2));
    }
    return Joined(items, ",  ");
}

// A string as crasm's ASC reads it: CR, LF, tab, quote and backslash escaped.
std::string StringText(const std::vector<std::uint8_t>& bytes) {
    std::string text = "\"";
    for (const std::uint8_t byte : bytes) {
        switch (byte) {
            case '\r':
                text += "\\r";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\t':
                text += "\\t";
                break;
            case '"':
            case '\\':
                text += '\\';
                text += static_cast<char>(byte);
                break;
            default:
                text += static_cast<char>(byte);
        }
    }
    return text + "\"";
}

// The mnemonic and operand of a listed statement.
std::string Writer::Body(const Statement& statement, std::size_t index) const {
    const std::vector<std::string>& operands = names.operands[index];
    switch (statement.kind) {
        case StatementKind::Instruction: {
            const ListingLine& line = listing.lines[statement.line];
            std::string mnemonic = CrasmMnemonic(line.mnemonic);
            if (operands.empty()) {
                return mnemonic;
            }
            return Padded(mnemonic, kMnemonicWidth) + operands.front() +
                   plan.lines[statement.line].operandTail;
        }
        case StatementKind::Bytes:
            return Padded("DB", kMnemonicWidth) + BytesText(statement.bytes);
        case StatementKind::Text:
            return Padded("ASC", kMnemonicWidth) + StringText(statement.bytes);
        case StatementKind::Words:
            return Padded("DW", kMnemonicWidth) + Joined(operands, ",");
        case StatementKind::Empty:
        case StatementKind::Message:
            break;
    }
    return "";
}

void Writer::PutStatement(std::size_t index, int& expected) {
    const Statement& statement = statements[index];
    if (statement.kind == StatementKind::Empty) {
        source.append(static_cast<std::size_t>(listing.lines[statement.line].emptyLines), '\n');
        return;
    }
    if (statement.kind == StatementKind::Message) {
        PutMessage(listing.lines[statement.line].text);
        return;
    }
    if (statement.address != expected) {
        source += std::string(kIndent) + "* = $" + Hex4(statement.address) + "\n";
    }
    expected = statement.address + statement.length;
    for (auto [note, end] = notes.equal_range(statement.address); note != end; ++note) {
        source += note->second.empty() ? ";\n" : "; " + note->second + "\n";
    }
    const std::string& label = names.labels[index];
    std::string text = Padded(names.byEquate[index] ? "" : label, kLabelWidth);
    // Not "= *": crasm takes a label set so for an extended address in its
    // first pass but not in its second, which shifts every label after it.
    if (names.byEquate[index]) {
        PutDefinition(label, Padded(label, kLabelWidth) + "= $" + Hex4(statement.address));
    }
    text += Body(statement, index);
    PutDefinition(names.byEquate[index] ? "" : label, text);
}

std::string SourceOf(Writer& writer) {
    writer.source = kHeader;
    writer.PutEquates(kOutsideNote, writer.names.outside, true);
    writer.PutEquates(kInsideNote, writer.names.inside, true);
    writer.PutEquates(kEarlyNote, writer.names.early, false);
    writer.StartPart();
    int expected = -1;
    for (std::size_t i = 0; i < writer.statements.size(); ++i) {
        writer.PutStatement(i, expected);
    }
    if (writer.plan.usesForwardLabel) {
        writer.StartPart();
        writer.source += kForwardNote;
        writer.source += Padded(std::string(kForwardLabel), kLabelWidth) + "= 0\n";
    }
    return std::move(writer.source);
}

}  // namespace

Rewrite RewriteListing(std::string_view text, std::string_view notesText) {
    Rewrite rewrite;
    const Listing listing = ReadListing(text);
    if (listing.problem) {
        rewrite.problem = listing.problem;
        return rewrite;
    }
    const SourcePlan plan = PlanSource(listing);
    if (plan.problem) {
        rewrite.problem = plan.problem;
        return rewrite;
    }
    const Notes notes = ReadNotes(notesText);
    const Layout layout = LayOut(listing, plan, notes.lines);
    // The lines before the first that the notes alone refute may still be
    // refuted by the listing; the first of all is told.
    rewrite.notesProblem = layout.problem ? layout.problem : notes.problem;
    if (rewrite.notesProblem) {
        return rewrite;
    }
    const SourceNames names = NameSource(listing, plan, layout.statements, notes.lines);
    Writer writer{listing, plan, layout.statements, names, {}, {}, {}};
    writer.references = CrossReferences(listing, plan, layout.statements, names);
    for (const NoteLine& note : notes.lines) {
        if (note.kind == NoteKind::Note) {
            writer.notes.emplace(note.first, note.text);
        }
    }
    rewrite.source = SourceOf(writer);
    return rewrite;
}

}  // namespace dadaze::crasm
