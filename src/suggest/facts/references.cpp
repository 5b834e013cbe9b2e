// Where traced code names an address as a number, and the call or jump through X after it.

#include "suggest/facts/references.h"

#include <algorithm>

#include "analysis/opcode_table.h"
#include "suggest/facts/inline_routines.h"
#include "suggest/facts/opcodes.h"
#include "support/hex.h"

namespace dadaze::suggest {

namespace {

// Instructions from one half of a pair to the other, and from a table's
// reference to the call or jump through X that uses it.
constexpr int kPairReach = 5;
constexpr int kDispatchReach = 16;

// The immediates that build an address a byte at a time: loads and additions.
bool BuildsAddress(std::uint8_t opcode) {
    return IsOneOf(opcode, {kLdaAImmediate, kLdaBImmediate, kAddAImmediate, kAddBImmediate,
                            kAdcAImmediate, kAdcBImmediate});
}

void AddPairs(const Workspace& ws, const std::vector<Instruction>& code,
              std::vector<Reference>& refs) {
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (!BuildsAddress(code[i].opcode)) {
            continue;
        }
        const std::uint8_t high = ByteAt(ws, static_cast<std::uint16_t>(code[i].address + 1));
        for (std::size_t j = i + 1; j < code.size() && j <= i + kPairReach; ++j) {
            if (!BuildsAddress(code[j].opcode)) {
                continue;
            }
            const std::uint8_t low = ByteAt(ws, static_cast<std::uint16_t>(code[j].address + 1));
            for (const std::uint16_t value : {static_cast<std::uint16_t>(high << 8 | low),
                                              static_cast<std::uint16_t>(low << 8 | high)}) {
                if (WordLoaded(ws, value)) {
                    refs.push_back({code[i].address, value, code[i].opcode, true, code[j].address});
                }
            }
        }
    }
}

// A table placed right after a call to a routine that reads records, or
// words it picks by an index, from where it was called: the call names it
// as an LDX # would. Strings and parameters after a call are no tables.
void AddInlineTables(const Workspace& ws, const std::vector<Instruction>& code,
                     std::vector<Reference>& refs) {
    std::vector<std::int8_t> readsTable(kMemorySize, -1);
    for (const Instruction& call : code) {
        if (call.flow != FlowKind::Call) {
            continue;
        }
        std::int8_t& known = readsTable[call.target];
        if (known < 0) {
            const InlineLayout layout = LayoutOf(ws, call.target);
            known = !ReturnAddressShape(ws, call.target).empty() &&
                            (layout.ending == Ending::Unknown || layout.stride > 1)
                        ? 1
                        : 0;
        }
        if (known == 1) {
            refs.push_back({call.address, static_cast<std::uint16_t>(call.address + call.length),
                            call.opcode});
        }
    }
}

}  // namespace

std::vector<Reference> GatherReferences(const Workspace& ws, const CodeFacts& facts) {
    std::vector<Reference> refs;
    for (const Instruction& ins : facts.code) {
        const AddrClass addrClass = ClassOf(ins.opcode);
        if (addrClass == AddrClass::Immediate16) {
            refs.push_back(
                {ins.address, WordAt(ws, static_cast<std::uint16_t>(ins.address + 1)), ins.opcode});
        } else if (addrClass == AddrClass::Extended && ins.hasData) {
            refs.push_back({ins.address, ins.data, ins.opcode});
        }
    }
    AddPairs(ws, facts.code, refs);
    AddInlineTables(ws, facts.code, refs);
    return refs;
}

const Reference* FindReference(const std::vector<Reference>& refs, std::uint16_t low,
                               std::uint16_t high) {
    for (const Reference& ref : refs) {
        if (ref.value >= low && ref.value <= high) {
            return &ref;
        }
    }
    return nullptr;
}

std::string DescribeReference(const Workspace& ws, const Reference& ref) {
    const auto operand = static_cast<std::uint16_t>(ref.at + 1);
    if (ref.pair) {
        const std::uint8_t secondOpcode = ByteAt(ws, ref.second);
        return std::string(MnemonicName(ref.opcode)) + " #" + HexText(ByteAt(ws, operand), 2) +
               " and " + std::string(MnemonicName(secondOpcode)) + " #" +
               HexText(ByteAt(ws, static_cast<std::uint16_t>(ref.second + 1)), 2) + " at " +
               HexText(ref.at, 4);
    }
    if (FlowKindOf(ref.opcode) == FlowKind::Call) {
        const Instruction call = DecodeAt(ws, ref.at);
        return "after " + std::string(MnemonicName(ref.opcode)) + " " + HexText(call.target, 4) +
               " at " + HexText(ref.at, 4);
    }
    const bool immediate = ClassOf(ref.opcode) == AddrClass::Immediate16;
    return std::string(MnemonicName(ref.opcode)) + (immediate ? " #" : " ") +
           HexText(ref.value, 4) + " at " + HexText(ref.at, 4);
}

const Instruction* FindDispatchAfter(const CodeFacts& facts, std::uint16_t at) {
    const auto first = std::lower_bound(
        facts.code.begin(), facts.code.end(), at,
        [](const Instruction& ins, std::uint16_t address) { return ins.address < address; });
    std::uint32_t expected = at;
    int steps = 0;
    // The loop that searches the table and then uses X: straight on, over
    // the branches that make the loop, but not into a call or past the end
    // of the routine.
    for (auto it = first; it != facts.code.end() && steps < kDispatchReach; ++it, ++steps) {
        if (it->address != expected) {
            return nullptr;
        }
        if (it->flow == FlowKind::CallIndexed || it->flow == FlowKind::JumpIndexed) {
            return &*it;
        }
        if (it->flow == FlowKind::Call || it->flow == FlowKind::End || it->flow == FlowKind::Jump) {
            return nullptr;
        }
        expected = static_cast<std::uint32_t>(it->address) + it->length;
    }
    return nullptr;
}

}  // namespace dadaze::suggest
