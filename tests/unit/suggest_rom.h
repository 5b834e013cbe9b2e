#pragma once
// A small ROM for the unit tests of dadaze-suggest's finders: bytes loaded
// at their addresses and entry points, traced as dadaze traces them, with
// the code facts, the trial bench and the finders' context over the result.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/memory_model.h"
#include "suggest/facts/code_facts.h"
#include "suggest/finders/evidence.h"
#include "suggest/finders/finders.h"
#include "suggest/trial/trial.h"
#include "support/text_stream.h"

namespace dadaze::suggest::test {

// Bytes at an address.
struct Block {
    std::uint16_t address;
    std::vector<std::uint8_t> bytes;
};

struct SuggestRom {
    std::unique_ptr<Workspace> ws = std::make_unique<Workspace>();
    std::unique_ptr<TextOut> console = std::make_unique<TextOut>();
    std::string warnings;
    CodeFacts facts;
    TrialBench bench;
    std::optional<FinderContext> context;

    SuggestRom();
    SuggestRom(const SuggestRom&) = delete;
    SuggestRom& operator=(const SuggestRom&) = delete;

    void Load(const Block& block);
    void Code(std::uint16_t address);
    void Subr(std::uint16_t address);
    // Traces from the entry points, then gathers what the finders need.
    FinderContext& Trace();
};

// One line per piece of evidence: "F00C SUBR 5: follows the RTS at F00B
// (+3), ...", and for a member of a block " [entry 1 | entries of ...]".
std::vector<std::string> Described(const EvidenceList& evidence);

}  // namespace dadaze::suggest::test
