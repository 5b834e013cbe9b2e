#include "suggest/code_facts.h"

namespace dadaze::suggest {

namespace {

constexpr int kMemorySize = 0x10000;
// Longer chains of doubtful instructions are not followed back further.
constexpr int kDoubtfulChainLimit = 256;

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
