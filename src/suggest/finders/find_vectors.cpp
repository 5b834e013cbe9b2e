// The four vectors in the last eight bytes of an image, looked for when nothing is traced.

#include "suggest/finders/find_vectors.h"

#include "suggest/facts/code_facts.h"
#include "suggest/facts/decode.h"
#include "suggest/trial/trial.h"

namespace dadaze::suggest {

namespace {

constexpr int kSmallestImage = 16;

bool Loaded(const Workspace& ws, std::uint32_t address) {
    return StateAt(ws, static_cast<std::uint16_t>(address)) != AddressState::Unloaded;
}

bool JudgeWords(const Workspace& ws, TrialBench& bench, ImageEndVectors& v) {
    for (const Vector vector : kVectors) {
        v.words[IndexOf(vector)] = WordAt(ws, WordAddressOf(v, vector));
    }
    bool any = false;
    for (const Vector vector : kVectors) {
        const std::uint16_t word = v.words[IndexOf(vector)];
        if (word == 0x0000 || word == 0xFFFF) {
            return false;
        }
        // An unused interrupt often has a lone RTI for its handler; the reset
        // entry must look like code on its own.
        const bool reset = vector == Vector::Rst;
        const bool loaded = Loaded(ws, word);
        const TrialResult& trial = TrialFrom(bench, word);
        const bool code = loaded && (reset ? LooksLikeCode(trial) : trial.plausible);
        if ((loaded && !code) || (reset && !code)) {
            return false;
        }
        const bool suggested = code && SlotOf(ws, vector).state == VectorState::FromImage;
        v.suggested[IndexOf(vector)] = suggested;
        any = any || suggested;
    }
    return any;
}

}  // namespace

bool FindVectorsAtImageEnd(const Workspace& ws, ImageEndVectors& found) {
    const CodeFacts facts = GatherCodeFacts(ws);
    TrialBench bench;
    PrepareBench(bench, ws, facts);
    // Runs from the top down; the last byte of a run is an image's last byte.
    std::uint32_t end = 0xFFFF;
    while (end > 0) {
        while (end > 0 && !Loaded(ws, end)) {
            --end;
        }
        std::uint32_t start = end;
        while (start > 0 && Loaded(ws, start - 1)) {
            --start;
        }
        if (Loaded(ws, end) && end != 0xFFFF && end + 1 - start >= kSmallestImage) {
            ImageEndVectors v;
            v.imageStart = static_cast<std::uint16_t>(start);
            v.imageEnd = static_cast<std::uint16_t>(end);
            if (JudgeWords(ws, bench, v)) {
                found = v;
                return true;
            }
        }
        if (start == 0) {
            return false;
        }
        end = start - 1;
    }
    return false;
}

}  // namespace dadaze::suggest
