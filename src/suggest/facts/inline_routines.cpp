// Routines that take inline data: how they take their return address and how the data ends.

#include "suggest/facts/inline_routines.h"

#include <algorithm>
#include <vector>

#include "suggest/facts/decode.h"
#include "suggest/facts/opcodes.h"
#include "support/hex.h"

namespace dadaze::suggest {

namespace {

constexpr int kShapeReach = 8;  // instructions of the routine's opening
constexpr int kBodyReach = 40;  // instructions searched for the terminator test

// The traced instructions of the routine at `start` in address order, at
// most `reach`: those that its paths reach by falling through and by
// branching, so that data placed between its parts does not end it.
std::vector<Instruction> Body(const Workspace& ws, std::uint16_t start, int reach) {
    // A body holds a few dozen instructions at most: small arrays searched
    // in turn beat a tree's nodes, and it is looked for in every trial.
    std::vector<Instruction> body;
    std::vector<std::uint16_t> pending{start};
    std::vector<std::uint16_t> seen;
    const auto addPending = [&pending](std::uint16_t a) {
        if (std::find(pending.begin(), pending.end(), a) == pending.end()) {
            pending.push_back(a);
        }
    };
    while (!pending.empty() && static_cast<int>(body.size()) < reach) {
        // The lowest address waiting goes first.
        const auto lowest = std::min_element(pending.begin(), pending.end());
        const std::uint16_t a = *lowest;
        pending.erase(lowest);
        if (std::find(seen.begin(), seen.end(), a) != seen.end()) {
            continue;
        }
        seen.push_back(a);
        if (!IsTraced(StateAt(ws, a))) {
            continue;
        }
        const Instruction ins = DecodeAt(ws, a);
        body.push_back(ins);
        if (FallsThrough(ins.flow)) {
            addPending(static_cast<std::uint16_t>(a + ins.length));
        }
        if (ins.relative && ins.flow != FlowKind::Call) {
            addPending(ins.target);
        }
    }
    std::sort(body.begin(), body.end(),
              [](const Instruction& x, const Instruction& y) { return x.address < y.address; });
    return body;
}

// Jumps followed from an entry to the routine that it leads into.
constexpr int kPathJumps = 4;

// The instructions from an entry to the routine it leads into, and the
// routine's body: a short entry may load a register or a pointer and jump
// (JMP, BRA) or fall through into the common routine that takes the return
// address. The straight path from the entry comes first, in the order it
// runs, without the jumps, so that it reads as one opening; then the body
// of the routine where the last jump landed.
std::vector<Instruction> RoutineBody(const Workspace& ws, std::uint16_t entry, int reach) {
    std::vector<Instruction> lead;
    std::vector<Instruction> pending;
    std::uint16_t common = entry;
    std::uint16_t a = entry;
    int jumps = 0;
    // The jump comes in the entry's opening, if at all.
    const int opening = std::min(reach, kShapeReach);
    while (static_cast<int>(lead.size() + pending.size()) < opening && IsTraced(StateAt(ws, a))) {
        const Instruction ins = DecodeAt(ws, a);
        if (ins.flow == FlowKind::Jump || ins.flow == FlowKind::Always) {
            if (++jumps > kPathJumps) {
                break;
            }
            lead.insert(lead.end(), pending.begin(), pending.end());
            pending.clear();
            common = ins.target;
            a = ins.target;
            continue;
        }
        if (ins.flow != FlowKind::Next) {
            break;
        }
        pending.push_back(ins);
        a = static_cast<std::uint16_t>(a + ins.length);
    }
    if (jumps == 0) {
        return Body(ws, entry, reach);
    }
    std::vector<Instruction> body = lead;
    for (const Instruction& ins : Body(ws, common, reach - static_cast<int>(lead.size()))) {
        const bool inLead = std::any_of(lead.begin(), lead.end(), [&](const Instruction& x) {
            return x.address == ins.address;
        });
        if (!inLead) {
            body.push_back(ins);
        }
    }
    return body;
}

// The writes through X by which a routine changes the return address that
// TSX pointed X at.
bool WritesReturnAddress(std::uint8_t opcode) {
    return IsOneOf(opcode, {kStaAIndexed, kStaBIndexed, kStxIndexed, kIncIndexed});
}

// Whether the routine returns past what follows its call: through X (JMP
// n,X), by changing the return address on the stack after TSX, or by
// pushing another after it pulled its own. A routine that only looks at its
// caller's address and returns takes no inline data.
bool ReturnsPastData(const std::vector<Instruction>& body) {
    bool tsx = false;
    int pulled = 0;
    for (const Instruction& ins : body) {
        const StackEffect stack = StackEffectOf(ins.opcode);
        if (XEffectOf(ins.opcode) == XEffect::FromStack) {
            tsx = true;
        } else if (stack == StackEffect::Pull) {
            ++pulled;
        } else if (ins.flow == FlowKind::JumpIndexed || (tsx && WritesReturnAddress(ins.opcode)) ||
                   (stack == StackEffect::Push && pulled >= 2)) {
            return true;
        }
    }
    return false;
}

std::uint8_t OperandOf(const Workspace& ws, const Instruction& ins) {
    return ByteAt(ws, static_cast<std::uint16_t>(ins.address + 1));
}

// LDA A, LDA B, TST, CMP A, CMP B through X: the reads of a byte that a loop
// over the data tests.
bool IsIndexedRead(std::uint8_t opcode) {
    return IsOneOf(opcode, {kLdaAIndexed, kLdaBIndexed, kTstIndexed, kCmpAIndexed, kCmpBIndexed});
}

// BPL, BMI: a branch on the sign bit alone.
bool IsSignBranch(const Instruction& ins) {
    return ins.flow == FlowKind::Branch && FlagsReadBy(ins.opcode) == kFlagN;
}

// BNE, BEQ: a branch on zero alone.
bool IsZeroBranch(const Instruction& ins) {
    return ins.flow == FlowKind::Branch && FlagsReadBy(ins.opcode) == kFlagZ;
}

// CMP A #, CMP B #: a compare with a terminator.
bool ComparesWithByte(std::uint8_t opcode) {
    return IsOneOf(opcode, {kCmpAImmediate, kCmpBImmediate});
}

// How far X moves on: INX 1, DEX -1, anything else 0.
int StepOfX(std::uint8_t opcode) {
    const XEffect x = XEffectOf(opcode);
    return x == XEffect::Increment ? 1 : x == XEffect::Decrement ? -1 : 0;
}

bool LoadsXFromMemory(const Instruction& ins) {
    return XEffectOf(ins.opcode) == XEffect::Load && ins.hasData;
}

bool LoadsXThroughX(const Instruction& ins) {
    return XEffectOf(ins.opcode) == XEffect::Load && ClassOf(ins.opcode) == AddrClass::Indexed;
}

// What a routine's opening has done to the stack before it takes its return
// address: PSH counted, PUL counted while nothing was pushed before it, TSX.
struct Opening {
    int pushed = 0;
    int pulled = 0;
    bool tsx = false;
};

// Counts a PSH, PUL or TSX into the opening; false for any other instruction.
bool CountInOpening(const Instruction& ins, Opening& opening) {
    const StackEffect stack = StackEffectOf(ins.opcode);
    if (stack == StackEffect::Push) {
        ++opening.pushed;
    } else if (stack == StackEffect::Pull) {
        opening.pulled += opening.pushed == 0 ? 1 : 0;
    } else if (XEffectOf(ins.opcode) == XEffect::FromStack) {
        opening.tsx = true;
    } else {
        return false;
    }
    return true;
}

// The index in `body` of the instruction after which X holds the return
// address (LDX n,X past what was pushed after TSX, or an LDX of where
// the pulled address went), or body.size().
std::size_t ReturnInX(const Workspace& ws, const std::vector<Instruction>& body) {
    Opening opening;
    const std::size_t reach = std::min(body.size(), static_cast<std::size_t>(kShapeReach));
    for (std::size_t i = 0; i < reach; ++i) {
        const Instruction& ins = body[i];
        if (CountInOpening(ins, opening)) {
            continue;
        }
        if (LoadsXThroughX(ins)) {
            return opening.tsx && OperandOf(ws, ins) == opening.pushed ? i : body.size();
        }
        if (LoadsXFromMemory(ins)) {
            return opening.pulled == 2 ? i : body.size();
        }
        if (ins.flow != FlowKind::Next) {
            break;
        }
    }
    return body.size();
}

// The first branch after `read` back into the instructions from `top` to
// `read`: the end of the loop over the data, or body.size().
std::size_t LoopEnd(const std::vector<Instruction>& body, std::size_t top, std::size_t read) {
    for (std::size_t i = read + 1; i < body.size(); ++i) {
        if (body[i].relative && body[i].flow != FlowKind::Call &&
            body[i].target >= body[top].address && body[i].target <= body[read].address) {
            return i;
        }
    }
    return body.size();
}

// The test on the byte read at `read`: a compare with an immediate right
// after it (past an INX or DEX, a PSH A or PSH B, a TST A or TST B), a branch
// on zero, or a branch on the sign bit in the loop.
InlineLayout TestInLoop(const Workspace& ws, const std::vector<Instruction>& body, std::size_t read,
                        std::size_t end) {
    // The pointer may step on, or the byte be pushed or tested again, before
    // the test.
    std::size_t at = read + 1;
    while (at < end &&
           (StepOfX(body[at].opcode) != 0 || StackEffectOf(body[at].opcode) == StackEffect::Push ||
            IsOneOf(body[at].opcode, {kTstA, kTstB}))) {
        ++at;
    }
    const Instruction& test = body[at];
    if (ComparesWithByte(test.opcode)) {
        return {Ending::Byte, OperandOf(ws, test)};
    }
    if (IsZeroBranch(test)) {
        return {Ending::Byte, 0};
    }
    for (std::size_t i = read + 1; i <= end; ++i) {
        if (IsSignBranch(body[i])) {
            return {Ending::HighBit, 0};
        }
    }
    return {};
}

// How far X moves on each time round the loop from `top` to `end`.
int StepOfLoop(const std::vector<Instruction>& body, std::size_t end) {
    const std::uint16_t top = body[end].target;
    int step = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (body[i].address >= top) {
            step += StepOfX(body[i].opcode);
        }
    }
    return step;
}

// The first branch after `read` back onto an instruction of the body up to
// `read` itself: the loop around a read, or body.size().
std::size_t LoopAround(const std::vector<Instruction>& body, std::size_t read) {
    for (std::size_t j = read + 1; j < body.size(); ++j) {
        if (!body[j].relative || body[j].flow == FlowKind::Call) {
            continue;
        }
        for (std::size_t k = 0; k <= read; ++k) {
            if (body[k].address == body[j].target) {
                return j;
            }
        }
    }
    return body.size();
}

// A called routine that walks X, one byte at a time, over the bytes that X
// points at when it is called, up to a terminator that it tests for in a
// loop: a routine that prints the string at X and leaves X past its end.
// The layout of those bytes, when the routine is such a walker.
bool WalkedByCallee(const Workspace& ws, std::uint16_t callee, InlineLayout& layout) {
    const std::vector<Instruction> body = RoutineBody(ws, callee, kBodyReach);
    for (std::size_t i = 0; i < body.size(); ++i) {
        const XEffect x = XEffectOf(body[i].opcode);
        if (x == XEffect::Load || x == XEffect::FromStack) {
            return false;
        }
        if (!IsIndexedRead(body[i].opcode)) {
            continue;
        }
        const std::size_t end = LoopAround(body, i);
        if (end == body.size()) {
            continue;
        }
        const InlineLayout found = TestInLoop(ws, body, i, end);
        if (found.ending != Ending::Unknown && StepOfLoop(body, end) == 1) {
            layout = found;
            layout.stride = 1;
            return true;
        }
    }
    return false;
}

// Follows X from the return address on: a word loaded through it is a
// parameter (the data is that far and two bytes long), a loop over the
// bytes reads up to a terminator, bytes read straight on are parameters,
// and a call with X at the return address (not kept elsewhere to be taken
// back) may walk the data for it.
bool FollowReturnAddress(const Workspace& ws, const std::vector<Instruction>& body,
                         std::size_t start, InlineLayout& layout) {
    int offset = 0;  // X minus the return address
    int last = -1;   // the last parameter byte read straight on
    bool saved = false;
    std::uint16_t savedAt = 0;
    int savedOffset = 0;
    for (std::size_t i = start + 1; i < body.size(); ++i) {
        const Instruction& ins = body[i];
        const int at = offset + OperandOf(ws, ins);
        const XEffect x = XEffectOf(ins.opcode);
        if (StepOfX(ins.opcode) != 0) {
            offset += StepOfX(ins.opcode);
        } else if (x == XEffect::Store && ins.hasData) {  // STX: kept for later
            saved = true;
            savedAt = ins.data;
            savedOffset = offset;
        } else if (LoadsXFromMemory(ins) && saved && ins.data == savedAt) {
            offset = savedOffset;
        } else if (saved && ins.hasData && (ins.data == savedAt || ins.data == savedAt + 1)) {
            saved = false;  // the address kept there is changed (an index added, say)
        } else if (LoadsXThroughX(ins)) {  // LDX n,X: a word among the parameters
            if (at < 0 || at + 2 > 255) {
                return false;
            }
            layout = {Ending::Fixed, 0, 1, static_cast<std::uint8_t>(at + 2)};
            return true;
        } else if (IsIndexedRead(ins.opcode) && at >= 0) {
            const std::size_t end = LoopEnd(body, start + 1, i);
            if (end == body.size()) {
                last = std::max(last, at);
                continue;
            }
            layout = TestInLoop(ws, body, i, end);
            const int step = StepOfLoop(body, end);
            layout.stride = static_cast<std::uint8_t>(at == 0 && step > 1 && step <= 8 ? step : 1);
            return layout.ending != Ending::Unknown && (at == 0 || step <= 1);
        } else if (ins.flow == FlowKind::Call && offset == 0 && last < 0 && !saved &&
                   WalkedByCallee(ws, ins.target, layout)) {
            return true;
        } else if (ins.flow != FlowKind::Next || x == XEffect::Load || x == XEffect::FromStack) {
            break;
        }
    }
    if (last >= 0) {
        layout = {Ending::Fixed, 0, 1, static_cast<std::uint8_t>(last + 1)};
        return true;
    }
    return false;
}

// Without X followed: a compare with an immediate right after a byte is
// read through X, a branch on zero, or a branch on the sign bit.
InlineLayout AnyTerminatorTest(const Workspace& ws, const std::vector<Instruction>& body) {
    bool signTest = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        signTest = signTest || IsSignBranch(body[i]);
        if (!IsIndexedRead(body[i].opcode) || i + 1 == body.size()) {
            continue;
        }
        const Instruction& test = body[i + 1];
        if (ComparesWithByte(test.opcode)) {
            return {Ending::Byte, OperandOf(ws, test)};
        }
        if (IsZeroBranch(test)) {
            return {Ending::Byte, 0};
        }
        if (IsSignBranch(test)) {
            return {Ending::HighBit, 0};
        }
    }
    return signTest ? InlineLayout{Ending::HighBit, 0} : InlineLayout{};
}

// How the routine's opening takes its return address, or "".
std::string OpeningShape(const Workspace& ws, std::uint16_t routine) {
    Opening opening;
    for (const Instruction& ins : RoutineBody(ws, routine, kShapeReach)) {
        if (CountInOpening(ins, opening)) {
            if (opening.pulled == 2) {
                return "PUL A, PUL B";
            }
            continue;
        }
        const std::uint8_t offset = OperandOf(ws, ins);
        if (LoadsXThroughX(ins)) {
            return opening.tsx && offset == opening.pushed ? "TSX, LDX " + HexText(offset, 2) + ",X"
                                                           : "";
        }
        if (IsOneOf(ins.opcode, {kLdaAIndexed, kLdaBIndexed})) {
            return opening.tsx && (offset == opening.pushed || offset == opening.pushed + 1)
                       ? "TSX, " + std::string(MnemonicName(ins.opcode)) + " " +
                             HexText(offset, 2) + ",X"
                       : "";
        }
        if (ins.flow != FlowKind::Next) {
            return "";
        }
    }
    return "";
}

}  // namespace

// The opening is looked at first: few routines take their return address,
// and it is the shorter look.
std::string ReturnAddressShape(const Workspace& ws, std::uint16_t routine) {
    std::string shape = OpeningShape(ws, routine);
    if (shape.empty() || !ReturnsPastData(RoutineBody(ws, routine, kBodyReach))) {
        return "";
    }
    return shape;
}

InlineLayout LayoutOf(const Workspace& ws, std::uint16_t routine) {
    const std::vector<Instruction> body = RoutineBody(ws, routine, kBodyReach);
    const std::size_t start = ReturnInX(ws, body);
    InlineLayout layout;
    if (start < body.size() && FollowReturnAddress(ws, body, start, layout)) {
        return layout;
    }
    return AnyTerminatorTest(ws, body);
}

bool Ends(const InlineLayout& layout, std::uint8_t byte) {
    return layout.ending == Ending::HighBit ? byte >= 0x80 : byte == layout.byte;
}

bool MayEnd(std::uint8_t byte) {
    return byte == 0x00 || byte == 0x04 || byte >= 0x80;
}

std::string LayoutText(const InlineLayout& layout) {
    switch (layout.ending) {
        case Ending::Fixed:
            return "takes " + std::to_string(layout.length) + " byte" +
                   (layout.length == 1 ? "" : "s");
        case Ending::HighBit:
            return "reads up to a byte with bit 7 set";
        default:
            break;
    }
    const std::string byte = "a " + HexText(layout.byte, 2);
    if (layout.stride > 1) {
        return "reads " + std::to_string(layout.stride) + "-byte records up to " + byte;
    }
    return "reads up to " + byte;
}

bool DataEnd(const Workspace& ws, std::uint16_t from, int reach, const InlineLayout* known,
             std::uint16_t& end) {
    if (known != nullptr && known->ending == Ending::Fixed) {
        for (int k = 0; k < known->length; ++k) {
            if (StateAt(ws, static_cast<std::uint16_t>(from + k)) == AddressState::Unloaded) {
                return false;
            }
        }
        end = static_cast<std::uint16_t>(from + known->length - 1);
        return known->length > 0;
    }
    const int stride = known != nullptr ? known->stride : 1;
    for (int k = 0; k < reach; ++k) {
        const auto a = static_cast<std::uint16_t>(from + k);
        if (StateAt(ws, a) == AddressState::Unloaded) {
            return false;
        }
        if (k % stride != 0) {
            continue;
        }
        if (known != nullptr ? Ends(*known, ByteAt(ws, a)) : MayEnd(ByteAt(ws, a))) {
            end = a;
            return true;
        }
    }
    return false;
}

bool WalksStringAtX(const Workspace& ws, std::uint16_t routine, InlineLayout& layout) {
    return WalkedByCallee(ws, routine, layout);
}

}  // namespace dadaze::suggest
