// The code facts of a round: where traced instructions lie, which are doubtful, what is data.

#include "suggest/facts/code_facts.h"

#include "suggest/facts/inline_routines.h"
#include "suggest/facts/opcodes.h"

namespace dadaze::suggest {

namespace {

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
void MarkDoubtfulChain(const Workspace& ws, Instruction stop, CodeFacts& facts) {
    std::vector<bool>& doubtful = facts.doubtful;
    Instruction ins = stop;
    for (int step = 0; step < kDoubtfulChainLimit; ++step) {
        doubtful[ins.address] = true;
        facts.walked[ins.address] = true;
        if (IsLabelled(StateAt(ws, ins.address))) {
            return;
        }
        Instruction before;
        if (!PredecessorOf(ws, ins.address, before) || before.flow == FlowKind::Call ||
            before.flow == FlowKind::CallIndexed || doubtful[before.address]) {
            return;
        }
        ins = before;
    }
}

// The routines that take inline data, found as the calls to them are met.
struct InlineRoutines {
    std::vector<std::int8_t> takesData = std::vector<std::int8_t>(kMemorySize, -1);
    std::vector<InlineLayout> layouts = std::vector<InlineLayout>(kMemorySize);
};

bool TakesInlineData(const Workspace& ws, InlineRoutines& routines, std::uint16_t routine) {
    if (routines.takesData[routine] < 0) {
        routines.takesData[routine] = ReturnAddressShape(ws, routine).empty() ? 0 : 1;
        routines.layouts[routine] = LayoutOf(ws, routine);
    }
    return routines.takesData[routine] == 1;
}

// The last byte of the data after a call to a routine that takes inline
// data, where the routine's layout tells.
bool InlineDataEnd(const Workspace& ws, InlineRoutines& routines, const Instruction& call,
                   std::uint16_t& end) {
    const InlineLayout& layout = routines.layouts[call.target];
    return layout.ending != Ending::Unknown &&
           DataEnd(ws, static_cast<std::uint16_t>(call.address + call.length), kInlineReach,
                   &layout, end);
}

// Everything traced that the entry points reach without passing through a
// doubtful instruction is sound; the rest is doubtful too (a branch out of
// the trace's walk into data leads to more of it, even where that merges
// with real code later on).
// The bytes after a call to a routine that takes inline data are data, not
// where the path goes on: it goes on after the data where the routine's
// layout says where that ends, and nowhere where it does not.
void MarkUnsoundDoubtful(const Workspace& ws, InlineRoutines& routines,
                         std::vector<bool>& doubtful) {
    std::vector<bool> sound(kMemorySize, false);
    std::vector<std::uint16_t> work = EntryPoints(ws);
    while (!work.empty()) {
        const std::uint16_t a = work.back();
        work.pop_back();
        if (sound[a] || doubtful[a] || !IsTracedAt(ws, a)) {
            continue;
        }
        sound[a] = true;
        const Instruction ins = DecodeAt(ws, a);
        std::uint16_t end = 0;
        if (ins.flow == FlowKind::Call && TakesInlineData(ws, routines, ins.target)) {
            if (InlineDataEnd(ws, routines, ins, end)) {
                work.push_back(static_cast<std::uint16_t>(end + 1));
            }
        } else if (FallsThrough(ins.flow)) {
            work.push_back(static_cast<std::uint16_t>(a + ins.length));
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

// From a doubtful instruction on, straight on through the doubtful ones.
void MarkWalkFrom(const Workspace& ws, std::uint16_t from, CodeFacts& facts) {
    std::uint16_t a = from;
    for (int step = 0; step < kDoubtfulChainLimit; ++step) {
        if (!IsTracedAt(ws, a) || !facts.doubtful[a] || facts.walked[a]) {
            return;
        }
        facts.walked[a] = true;
        const Instruction ins = DecodeAt(ws, a);
        if (!FallsThrough(ins.flow)) {
            return;
        }
        a = static_cast<std::uint16_t>(a + ins.length);
    }
}

// The trace's walk into the data after each traced call to a routine that
// takes inline data: from the call on, and from every instruction that
// starts inside the data, where the routine's layout tells how long it is.
void MarkInlineWalks(const Workspace& ws, InlineRoutines& routines,
                     const std::vector<Instruction>& traced, CodeFacts& facts) {
    for (const Instruction& call : traced) {
        if (call.flow != FlowKind::Call || !TakesInlineData(ws, routines, call.target)) {
            continue;
        }
        const auto from = static_cast<std::uint16_t>(call.address + call.length);
        MarkWalkFrom(ws, from, facts);
        std::uint16_t end = 0;
        if (!InlineDataEnd(ws, routines, call, end)) {
            continue;
        }
        for (auto a = from; a != static_cast<std::uint16_t>(end + 1);
             a = static_cast<std::uint16_t>(a + 1)) {
            MarkWalkFrom(ws, a, facts);
        }
    }
}

}  // namespace

bool IsSkipOpcode(std::uint8_t opcode) {
    return IsOneOf(opcode, {kCpxImmediate, kLdxImmediate, kLdaAImmediate, kLdaBImmediate,
                            kBitAImmediate, kBitBImmediate});
}

CodeFacts GatherCodeFacts(const Workspace& ws) {
    CodeFacts facts;
    facts.inside.assign(kMemorySize, 0);
    facts.doubtful.assign(kMemorySize, false);
    facts.walked.assign(kMemorySize, false);
    facts.dataUsed.assign(kMemorySize, false);
    facts.callsOutInto.assign(BlockOf(0xFFFF) + 1, false);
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
    InlineRoutines routines;
    for (const Instruction& ins : traced) {
        // A call to a routine that takes inline data stops at a bad opcode
        // as a matter of course: the walk into the data is what follows it.
        const bool intoInlineData =
            ins.flow == FlowKind::Call && TakesInlineData(ws, routines, ins.target);
        if (StopsAtBadOpcode(ws, ins) && !intoInlineData) {
            MarkDoubtfulChain(ws, ins, facts);
        }
    }
    MarkUnsoundDoubtful(ws, routines, facts.doubtful);
    MarkInlineWalks(ws, routines, traced, facts);
    for (const Instruction& ins : traced) {
        if (facts.doubtful[ins.address]) {
            continue;
        }
        if (ins.hasData) {
            facts.dataUsed[ins.data] = true;
        }
        if (ins.hasTarget && !ins.relative && StateAt(ws, ins.target) == AddressState::Unloaded) {
            facts.callsOutInto[BlockOf(ins.target)] = true;
        }
        facts.code.push_back(ins);
    }
    return facts;
}

std::vector<std::uint16_t> EntryPoints(const Workspace& ws) {
    std::vector<std::uint16_t> entries;
    for (const Vector vector : kVectors) {
        const VectorSlot& slot = SlotOf(ws, vector);
        if (slot.state == VectorState::Defined) {
            entries.push_back(slot.address);
        }
    }
    entries.insert(entries.end(), ws.codeList.begin(), ws.codeList.begin() + ws.codeCount);
    entries.insert(entries.end(), ws.subrList.begin(), ws.subrList.begin() + ws.subrCount);
    return entries;
}

bool IsSoundCode(const Workspace& ws, const CodeFacts& facts, std::uint16_t address) {
    return IsTraced(StateAt(ws, address)) && !facts.doubtful[address];
}

}  // namespace dadaze::suggest
