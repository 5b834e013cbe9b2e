// The finder of code addresses loaded into X and stored, called or jumped through.
// Addresses loaded into X: LDX # of untraced code, and what the code does
// with X next. Jumping or calling through X, or storing X (a vector slot in
// RAM, filled at reset), says that the number is an entry point; reading
// bytes through X says that it points at data.

#include "analysis/opcode_table.h"
#include "suggest/facts/opcodes.h"
#include "suggest/finders/finders.h"
#include "support/hex.h"

namespace dadaze::suggest {

namespace {

constexpr int kReach = 12;  // instructions followed after the LDX #
// An address stored in RAM is a vector that reset fills; one that the code
// calls or jumps through is an entry point for certain.
constexpr int kStoredPoints = 7;
constexpr int kUsedPoints = 8;

enum class Use : std::uint8_t { None, Jump, Call, Store };

struct XUse {
    Use use = Use::None;
    const Instruction* at = nullptr;
};

// LDX, INX, DEX, TSX.
bool ChangesX(std::uint8_t opcode) {
    const XEffect x = XEffectOf(opcode);
    return x == XEffect::Load || x == XEffect::Increment || x == XEffect::Decrement ||
           x == XEffect::FromStack;
}

// STX to a direct or extended address.
bool StoresX(const Instruction& ins) {
    return XEffectOf(ins.opcode) == XEffect::Store && ins.hasData;
}

// What the straight-line code after the LDX # at `index` does with X first.
XUse FirstUseOfX(const Workspace& ws, const std::vector<Instruction>& code, std::size_t index) {
    std::uint32_t expected = static_cast<std::uint32_t>(code[index].address) + code[index].length;
    for (std::size_t i = index + 1; i < code.size() && i <= index + kReach; ++i) {
        const Instruction& ins = code[i];
        if (ins.address != expected) {
            return {};
        }
        const bool offsetZero = ByteAt(ws, static_cast<std::uint16_t>(ins.address + 1)) == 0;
        if (ins.flow == FlowKind::JumpIndexed) {
            return offsetZero ? XUse{Use::Jump, &ins} : XUse{};
        }
        if (ins.flow == FlowKind::CallIndexed) {
            return offsetZero ? XUse{Use::Call, &ins} : XUse{};
        }
        if (StoresX(ins)) {
            return {Use::Store, &ins};
        }
        if (ChangesX(ins.opcode) || ClassOf(ins.opcode) == AddrClass::Indexed ||
            !FallsThrough(ins.flow) || ins.flow == FlowKind::Call) {
            return {};
        }
        expected = static_cast<std::uint32_t>(ins.address) + ins.length;
    }
    return {};
}

}  // namespace

std::string UseOfSlot(const FinderContext& context, std::uint16_t slot, EntryRule& rule) {
    const std::vector<Instruction>& code = context.facts.code;
    const auto before = static_cast<std::uint16_t>(slot - 1);
    for (std::size_t i = 0; i < code.size(); ++i) {
        const Instruction& ins = code[i];
        if (XEffectOf(ins.opcode) == XEffect::Load && ins.hasData && ins.data == slot) {
            const XUse use = FirstUseOfX(context.ws, code, i);
            if (use.use == Use::Call || use.use == Use::Jump) {
                rule = use.use == Use::Call ? EntryRule::Subr : EntryRule::Code;
                return "LDX " + HexText(slot, 4) + " at " + HexText(ins.address, 4) + ", then " +
                       (use.use == Use::Call ? "JSR" : "JMP") + " 00,X at " +
                       HexText(use.at->address, 4);
            }
        }
        if (ins.hasTarget && !ins.relative && ins.target == before &&
            (ins.flow == FlowKind::Call || ins.flow == FlowKind::Jump)) {
            rule = ins.flow == FlowKind::Call ? EntryRule::Subr : EntryRule::Code;
            return std::string(MnemonicName(ins.opcode)) + " " + HexText(before, 4) + " at " +
                   HexText(ins.address, 4);
        }
    }
    for (const Vector vector : kVectors) {
        const VectorSlot& v = SlotOf(context.ws, vector);
        if (v.state == VectorState::Defined && v.address == before) {
            rule = EntryRule::Code;
            return "the " + std::string(FactsOf(vector).directive) + " vector points at " +
                   HexText(before, 4);
        }
    }
    return "";
}

EvidenceList FindAddressesLoadedIntoX(FinderContext& context) {
    EvidenceList found;
    const std::vector<Instruction>& code = context.facts.code;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i].opcode != kLdxImmediate) {
            continue;
        }
        const std::uint16_t value =
            WordAt(context.ws, static_cast<std::uint16_t>(code[i].address + 1));
        // A lone RTS is the empty routine of a hook that the code calls.
        const bool loneRts = StateAt(context.ws, value) == AddressState::Loaded &&
                             ByteAt(context.ws, value) == kRts &&
                             TrialFrom(context.bench, value).plausible;
        if (KindOfTarget(context, value) != TargetKind::NewCode && !IsLoneRti(context, value) &&
            !loneRts) {
            continue;
        }
        const XUse use = FirstUseOfX(context.ws, code, i);
        if (use.use == Use::None) {
            continue;
        }
        Evidence evidence;
        evidence.target = value;
        evidence.kind = EvidenceKind::LoadedIntoX;
        evidence.besideDoubtful = true;  // the code names the entry itself
        evidence.loneEnd = kRti;
        // "LDX #F100 at F000, then STX 0050 at F003", "..., then JSR 00,X at F003".
        std::string words =
            "LDX #" + HexText(value, 4) + " at " + HexText(code[i].address, 4) + ", then ";
        int points = kUsedPoints;
        std::string through;
        EntryRule slotRule = EntryRule::Code;
        if (use.use == Use::Store) {
            evidence.rule = RuleByShape(TrialFrom(context.bench, value));
            words += "STX " + HexText(use.at->data, 4);
            points = kStoredPoints;
            // The code that goes through the vector says what it holds.
            through = UseOfSlot(context, use.at->data, slotRule);
            evidence.rule = slotRule == EntryRule::Subr ? slotRule : evidence.rule;
        } else {
            evidence.rule = use.use == Use::Call ? EntryRule::Subr : EntryRule::Code;
            words += use.use == Use::Call ? "JSR 00,X" : "JMP 00,X";
        }
        words += " at " + HexText(use.at->address, 4);
        if (loneRts && KindOfTarget(context, value) != TargetKind::NewCode) {
            if (slotRule != EntryRule::Subr) {
                continue;
            }
            evidence.loneEnd = kRts;
        }
        Scored why = Piece(words, points);
        if (!through.empty()) {
            AddPiece(why, through, kSlotUsedPoints);
        }
        SetScore(evidence, why);
        found.push_back(evidence);
    }
    return found;
}

}  // namespace dadaze::suggest
