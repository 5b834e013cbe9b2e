#include "suggest/code_facts.h"

#include "suggest/inline_routines.h"

namespace dadaze::suggest {

namespace {

constexpr int kMemorySize = 0x10000;
// Longer chains of doubtful instructions are not followed back further.
constexpr int kDoubtfulChainLimit = 256;
// Inline data is at most this long.
constexpr int kInlineReach = 256;

bool IsTracedAt(const Workspace& ws, std::uint16_t address) {
    return IsTraced(StateAt(ws, address));
}

// A traced instruction whose path stopped at a bad opcode: it falls onto a
// loaded byte that no trace could take, or it names a loaded target that
// starts no instruction.
bool StopsAtBadOpcode(const Workspace& ws, const Instruction& ins) {
    const auto next = static_cast<std::uint16_t>(ins.address + ins.length);
    const AddressState after = StateAt(ws, next);
    if (FallsThrough(ins.flow) && after != AddressState::Unloaded && !IsTraced(after)) {
        return true;
    }
    return ins.hasTarget && StateAt(ws, ins.target) != AddressState::Unloaded &&
           !IsTracedAt(ws, ins.target);
}

// The traced instruction that falls through into `address`, if any.
bool PredecessorOf(const Workspace& ws, std::uint16_t address, Instruction& found) {
    for (int back = 1; back <= 3; ++back) {
        const auto at = static_cast<std::uint16_t>(address - back);
        if (!IsTracedAt(ws, at)) {
            continue;
        }
        const Instruction ins = DecodeAt(ws, at);
        if (ins.length == back && FallsThrough(ins.flow)) {
            found = ins;
            return true;
        }
    }
    return false;
}

// Marks the chain that ends at `stop` doubtful, back to the first call or
// label before it: the call's own instruction is sound, what follows it is
// what the trace took for code.
void MarkDoubtfulChain(const Workspace& ws, Instruction stop, std::vector<bool>& doubtful) {
    Instruction ins = stop;
    for (int step = 0; step < kDoubtfulChainLimit; ++step) {
        doubtful[ins.address] = true;
        if (IsLabelled(StateAt(ws, ins.address))) {
            return;
        }
        Instruction before;
        if (!PredecessorOf(ws, ins.address, before) || before.flow == Flow::Call ||
            before.flow == Flow::CallIndexed || doubtful[before.address]) {
            return;
        }
        ins = before;
    }
}

// The entry points that dadaze traces from: vectors, CODE and SUBR entries.
std::vector<std::uint16_t> Roots(const Workspace& ws) {
    std::vector<std::uint16_t> roots;
    for (const VectorSlot* slot : {&ws.rstSlot, &ws.nmiSlot, &ws.swiSlot, &ws.irqSlot}) {
        if (slot->state == VectorState::Defined) {
            roots.push_back(slot->address);
        }
    }
    roots.insert(roots.end(), ws.codeList.begin(), ws.codeList.begin() + ws.codeCount);
    roots.insert(roots.end(), ws.subrList.begin(), ws.subrList.begin() + ws.subrCount);
    return roots;
}

// Everything traced that the entry points reach without passing through a
// doubtful instruction is sound; the rest is doubtful too (a branch out of
// the trace's walk into data leads to more of it, even where that merges
// with real code later on).
// The bytes after a call to a routine that takes inline data are data, not
// where the path goes on: it goes on after the data where the routine's
// layout says where that ends, and nowhere where it does not.
void MarkUnsoundDoubtful(const Workspace& ws, std::vector<bool>& doubtful) {
    std::vector<bool> sound(kMemorySize, false);
    std::vector<std::int8_t> takesData(kMemorySize, -1);
    std::vector<InlineLayout> layouts(kMemorySize);
    const auto takesInlineData = [&](std::uint16_t routine) {
        if (takesData[routine] < 0) {
            takesData[routine] = ReturnAddressShape(ws, routine).empty() ? 0 : 1;
            layouts[routine] = LayoutOf(ws, routine);
        }
        return takesData[routine] == 1;
    };
    std::vector<std::uint16_t> work = Roots(ws);
    while (!work.empty()) {
        const std::uint16_t a = work.back();
        work.pop_back();
        if (sound[a] || doubtful[a] || !IsTracedAt(ws, a)) {
            continue;
        }
        sound[a] = true;
        const Instruction ins = DecodeAt(ws, a);
        const auto next = static_cast<std::uint16_t>(a + ins.length);
        std::uint16_t end = 0;
        if (ins.flow == Flow::Call && takesInlineData(ins.target)) {
            if (layouts[ins.target].ending != Ending::Unknown &&
                DataEnd(ws, next, kInlineReach, &layouts[ins.target], end)) {
                work.push_back(static_cast<std::uint16_t>(end + 1));
            }
        } else if (FallsThrough(ins.flow)) {
            work.push_back(next);
        }
        if (ins.hasTarget) {
            work.push_back(ins.target);
        }
    }
    for (int a = 0; a < kMemorySize; ++a) {
        const auto address = static_cast<std::uint16_t>(a);
        if (IsTracedAt(ws, address) && !sound[address]) {
            doubtful[address] = true;
        }
    }
}

}  // namespace

bool IsSkipOpcode(std::uint8_t opcode) {
    switch (opcode) {
        case 0x8C:  // CPX #
        case 0xCE:  // LDX #
        case 0x86:  // LDA A #
        case 0xC6:  // LDA B #
        case 0x85:  // BIT A #
        case 0xC5:  // BIT B #
            return true;
        default:
            return false;
    }
}

CodeFacts GatherCodeFacts(const Workspace& ws) {
    CodeFacts facts;
    facts.inside.assign(kMemorySize, 0);
    facts.doubtful.assign(kMemorySize, false);
    facts.dataUsed.assign(kMemorySize, false);
    std::vector<Instruction> traced;
    for (int a = 0; a < kMemorySize; ++a) {
        const auto address = static_cast<std::uint16_t>(a);
        if (!IsTracedAt(ws, address)) {
            continue;
        }
        const Instruction ins = DecodeAt(ws, address);
        traced.push_back(ins);
        for (int k = 1; k < ins.length; ++k) {
            facts.inside[static_cast<std::uint16_t>(address + k)] = static_cast<std::uint8_t>(k);
        }
    }
    for (const Instruction& ins : traced) {
        if (StopsAtBadOpcode(ws, ins)) {
            MarkDoubtfulChain(ws, ins, facts.doubtful);
        }
    }
    MarkUnsoundDoubtful(ws, facts.doubtful);
    for (const Instruction& ins : traced) {
        if (facts.doubtful[ins.address]) {
            continue;
        }
        if (ins.hasData) {
            facts.dataUsed[ins.data] = true;
        }
        facts.code.push_back(ins);
    }
    return facts;
}

bool IsSoundCode(const Workspace& ws, const CodeFacts& facts, std::uint16_t address) {
    return IsTraced(StateAt(ws, address)) && !facts.doubtful[address];
}

}  // namespace dadaze::suggest
