#include "crasm/source_text.h"

#include <algorithm>
#include <map>

#include "crasm/operand_forms.h"
#include "crasm/source_plan.h"
#include "support/hex.h"

namespace dadaze::crasm {

namespace {

constexpr std::size_t kLabelWidth = 8;
constexpr std::size_t kMnemonicWidth = 6;
constexpr std::string_view kIndent = "        ";

constexpr std::string_view kHeader =
    "; crasm source of a dadaze listing, written by dadaze-crasm\n"
    "        CPU 6800\n"
    "        OUTPUT SCODE\n";
constexpr std::string_view kInsideNote =
    "; Labels inside the bytes of other lines: their names give their addresses.\n";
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

// Starts a part of the source after one empty line, which the listing's
// own empty lines may already give.
void StartPart(std::string& source) {
    if (source.size() < 2 || source.compare(source.size() - 2, 2, "\n\n") != 0) {
        source += "\n";
    }
}

void AppendEquates(std::string& source, std::string_view note,
                   const std::map<std::string, std::uint16_t>& labels) {
    if (labels.empty()) {
        return;
    }
    StartPart(source);
    source += note;
    for (const auto& [name, address] : labels) {
        source += Padded(name, kLabelWidth) + "= $" + Hex4(address) + "\n";
    }
}

// One line of the listing, in crasm's syntax.
void AppendLine(std::string& source, const ListingLine& line, const LinePlan& plan) {
    if (line.kind == LineKind::Empty) {
        source += "\n";
        return;
    }
    if (line.kind == LineKind::Message) {
        source += (line.text[0] == ' ' ? ";" : "; ") + line.text + "\n";
        return;
    }
    if (plan.origin) {
        source += std::string(kIndent) + "* = $" + Hex4(line.address) + "\n";
    }
    // Not "= *": crasm takes a label set so for an extended address in its
    // first pass but not in its second, which shifts every label after it.
    if (plan.labelByEquate) {
        source += Padded(line.label, kLabelWidth) + "= $" + Hex4(line.address) + "\n";
    }
    std::string text = Padded(plan.labelByEquate ? "" : line.label, kLabelWidth);
    const std::string mnemonic = line.kind == LineKind::Data ? "DB" : CrasmMnemonic(line.mnemonic);
    if (line.operand.empty()) {
        text += mnemonic;
    } else {
        text += Padded(mnemonic, kMnemonicWidth) + line.operand + plan.operandTail;
    }
    source += text + "\n";
}

std::string SourceOf(const Listing& listing, const SourcePlan& plan) {
    std::string source(kHeader);
    AppendEquates(source, kInsideNote, plan.insideLabels);
    AppendEquates(source, kEarlyNote, plan.earlyLabels);
    StartPart(source);
    for (std::size_t i = 0; i < listing.lines.size(); ++i) {
        AppendLine(source, listing.lines[i], plan.lines[i]);
    }
    if (plan.usesForwardLabel) {
        StartPart(source);
        source += kForwardNote;
        source += Padded(std::string(kForwardLabel), kLabelWidth) + "= 0\n";
    }
    return source;
}

}  // namespace

Rewrite RewriteListing(std::string_view text) {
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
    rewrite.source = SourceOf(listing, plan);
    return rewrite;
}

}  // namespace dadaze::crasm
