/*
 * Looks for the four vectors in the last eight bytes of a loaded run. FindVectorsAtImageEnd walks
 * the runs from the top of memory down and passes each candidate to JudgeWords, which reads the
 * words and tries the code they point to. The first run that passes is the answer. The trial bench
 * must be prepared before the first judgement and is shared by all of them.
 */
#include "suggest/find_vectors.h"

#include "suggest/code_facts.h"
#include "suggest/decode.h"
#include "suggest/trial.h"

namespace dadaze::suggest {

namespace {

constexpr int kSmallestImage = 16;

bool Loaded(const Workspace& ws, std::uint32_t address) {
    return StateAt(ws, static_cast<std::uint16_t>(address)) != AddressState::Unloaded;
}

// Fills `v.words` and `v.suggested`, which may be left half filled when it returns false. For an
// image ending at F7FF the words start at F7F8 and RST is at F7FE.
bool JudgeWords(const Workspace& ws, TrialBench& bench, ImageEndVectors& v) {
    const auto base = static_cast<std::uint16_t>(v.imageEnd - 7);
    for (int i = 0; i < 4; ++i) {
        v.words[static_cast<std::size_t>(i)] = WordAt(ws, static_cast<std::uint16_t>(base + 2 * i));
    }
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        const std::uint16_t word = v.words[static_cast<std::size_t>(i)];
        if (word == 0x0000 || word == 0xFFFF) {
            return false;
        }
        // An unused interrupt often has a lone RTI for its handler; the reset
        // entry must look like code on its own.
        const bool loaded = Loaded(ws, word);
        const TrialResult& trial = TrialFrom(bench, word);
        const bool code = loaded && (i == 3 ? LooksLikeCode(trial) : trial.plausible);
        // IRQ, SWI and NMI may point into unloaded memory and just get no suggestion; RST must
        // lead to loaded code.
        if ((loaded && !code) || (i == 3 && !code)) {
            return false;
        }
        const VectorSlot& slot = VectorSlotOf(ws, i);
        v.suggested[static_cast<std::size_t>(i)] = code && slot.state == VectorState::FromImage;
        any = any || v.suggested[static_cast<std::size_t>(i)];
    }
    // False also when the words look right but no slot is still to be taken from the image.
    return any;
}

}  // namespace

const VectorSlot& VectorSlotOf(const Workspace& ws, int i) {
    switch (i) {
        case 0:
            return ws.irqSlot;
        case 1:
            return ws.swiSlot;
        case 2:
            return ws.nmiSlot;
        default:
            return ws.rstSlot;
    }
}

VectorSlot& VectorSlotOf(Workspace& ws, int i) {
    // The const view selects the other overload; passing `ws` itself would make this function call
    // itself without end.
    const Workspace& view = ws;
    return const_cast<VectorSlot&>(VectorSlotOf(view, i));
}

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
        // A run that reaches FFFF holds the vector addresses themselves and is passed over. The
        // minimum size keeps the last eight bytes within the run.
        if (Loaded(ws, end) && end != 0xFFFF && end + 1 - start >= kSmallestImage) {
            ImageEndVectors v;
            v.imageStart = static_cast<std::uint16_t>(start);
            v.imageEnd = static_cast<std::uint16_t>(end);
            if (JudgeWords(ws, bench, v)) {
                found = v;
                return true;
            }
        }
        // Stops before `start - 1` would wrap to a huge unsigned value.
        if (start == 0) {
            return false;
        }
        end = start - 1;
    }
    return false;
}

}  // namespace dadaze::suggest
