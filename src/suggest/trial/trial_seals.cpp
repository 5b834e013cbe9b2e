// Seals over the inline data after a trial's calls, put on the bench and taken off.

#include "suggest/trial/trial_seals.h"

#include "analysis/tracer.h"
#include "suggest/facts/decode.h"
#include "suggest/facts/inline_routines.h"

namespace dadaze::suggest {

namespace {

// Handed to DataEnd as its limit; a layout whose ending is unknown never gets that far.
constexpr int kInlineReach = 256;

// The bytes from `from` to `end` that the copy's baseline has untraced.
void AddRange(const TrialBench& bench, std::uint16_t from, std::uint16_t end,
              std::vector<Seal>& seals) {
    // `end` is included and tested after its byte is handled, so `from` == `end` still yields one
    // byte, and the 16-bit step carries a range past 0xFFFF to 0.
    for (auto d = from;; d = static_cast<std::uint16_t>(d + 1)) {
        const AddressState before = bench.baseline[d];
        if (!bench.sealed[d] && !IsTraced(before) && before != AddressState::Unloaded) {
            seals.push_back({d, before});
        }
        if (d == end) {
            return;
        }
    }
}

}  // namespace

bool TakesReturnAddressFirst(TrialBench& bench, std::uint16_t routine) {
    // An answer is kept per routine only where its body is the same in every trial; otherwise each
    // call asks again.
    if (!bench.traceClosed || !bench.tellFromOthers) {
        return !ReturnAddressShape(*bench.ws, routine).empty();
    }
    std::int8_t& known = bench.takesFirst[routine];
    if (known < 0) {
        known = ReturnAddressShape(*bench.ws, routine).empty() ? 0 : 1;
    }
    return known == 1;
}

std::vector<Seal> TrialCallSeals(TrialBench& bench, const std::vector<std::uint16_t>& calls,
                                 bool firstPass) {
    const Workspace& ws = *bench.ws;
    std::vector<Seal> seals;
    for (const std::uint16_t a : calls) {
        const Instruction call = DecodeAt(ws, a);
        const auto from = static_cast<std::uint16_t>(a + call.length);
        // Later passes ask afresh, since seals already applied can change how the routine is
        // traced.
        const bool takes = firstPass ? TakesReturnAddressFirst(bench, call.target)
                                     : !ReturnAddressShape(ws, call.target).empty();
        if (bench.sealed[from] || !takes) {
            continue;
        }
        const InlineLayout layout = LayoutOf(ws, call.target);
        // With an unknown ending only the byte after the call is sealed: a 3-byte call at 0x8000
        // seals 0x8003.
        std::uint16_t end = from;
        if (layout.ending != Ending::Unknown) {
            DataEnd(ws, from, kInlineReach, &layout, end);
        }
        // Overlapping ranges may list a byte twice, harmlessly: the baseline is unchanged until
        // the seals are applied, so both entries hold the same state.
        AddRange(bench, from, end, seals);
    }
    return seals;
}

void ApplySeals(TrialBench& bench, const std::vector<Seal>& seals) {
    for (const Seal& seal : seals) {
        bench.sealed[seal.address] = true;
        // Marked as baseline code, a sealed byte is not judged as an instruction the trial added.
        bench.baseline[seal.address] = AddressState::Code;
        SetState(*bench.ws, seal.address, AddressState::Code);
    }
}

// Needs the same list and the same copy in `bench.ws` as ApplySeals had.
void RemoveSeals(TrialBench& bench, const std::vector<Seal>& seals) {
    for (const Seal& seal : seals) {
        bench.sealed[seal.address] = false;
        bench.baseline[seal.address] = seal.before;
        SetState(*bench.ws, seal.address, seal.before);
    }
}

}  // namespace dadaze::suggest
