// The small ROMs of the finders' unit tests, traced and gathered.

#include "suggest_rom.h"

#include "analysis/tracer.h"
#include "support/hex.h"

namespace dadaze::suggest::test {

SuggestRom::SuggestRom() {
    // The console is pointed at `warnings` before SetUpRun receives it, so text written from then
    // on is captured there.
    OpenTextOutCapture(*console, warnings);
    SetUpRun(*ws, *console);
}

void SuggestRom::Load(const Block& block) {
    auto address = block.address;
    for (const std::uint8_t byte : block.bytes) {
        SetByte(*ws, address, byte);
        SetState(*ws, address, AddressState::Loaded);
        // The cast makes a block that runs past FFFF go on at 0000: two bytes at FFFF fill FFFF
        // and 0000.
        address = static_cast<std::uint16_t>(address + 1);
    }
}

void SuggestRom::Code(std::uint16_t address) {
    ws->codeList[static_cast<std::size_t>(ws->codeCount++)] = address;
}

void SuggestRom::Subr(std::uint16_t address) {
    ws->subrList[static_cast<std::size_t>(ws->subrCount++)] = address;
}

FinderContext& SuggestRom::Trace() {
    RunAnalysis(*ws);
    // The console buffers its text; `warnings` is sure to hold the trace's lines only after this
    // flush.
    FlushTextOut(*console);
    facts = GatherCodeFacts(*ws);
    PrepareBench(bench, *ws, facts);
    // Each step takes the results before it: facts from the traced map, the bench from the facts,
    // the context from both. A second Trace replaces the context, so a reference returned earlier
    // must not be used after it.
    context.emplace(MakeFinderContext(*ws, facts, bench));
    return *context;
}

std::vector<std::string> Described(const EvidenceList& evidence) {
    std::vector<std::string> lines;
    for (const Evidence& e : evidence) {
        std::string line = HexText(e.target, 4) +
                           (e.rule == EntryRule::Subr ? " SUBR " : " CODE ") +
                           std::to_string(e.strength) + ": " + e.text;
        if (!e.group.empty()) {
            line += " [" + e.member + " | " + e.group + "]";
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace dadaze::suggest::test
