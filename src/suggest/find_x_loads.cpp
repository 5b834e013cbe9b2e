// Addresses loaded into X: LDX # of untraced code, and what the code does
// with X next. Jumping or calling through X, or storing X (a vector slot in
// RAM, filled at reset), says that the number is an entry point; reading
// bytes through X says that it points at data.

#include "analysis/opcode_table.h"
#include "suggest/finders.h"
#include "suggest/opcodes.h"

namespace dadaze::suggest {

namespace {

// Counted in entries of the code list, not bytes: the loop in FirstUseOfX still looks at entry
// index + 12.
constexpr int kReach = 12;  // instructions followed after the LDX #

// None also stands for every case where the search gives up, so callers cannot tell "not used"
// from "lost track".
enum class Use : std::uint8_t { None, Jump, Call, Store };

// `at` points into the code vector passed to FirstUseOfX, so it must not outlive that vector; it
// is null exactly when `use` is None.
struct XUse {
    Use use = Use::None;
    const Instruction* at = nullptr;
};

// After one of these, X no longer holds the number that was loaded, so a later store or jump says
// nothing about it.
bool ChangesX(std::uint8_t opcode) {
    switch (opcode) {
        case 0xCE:  // LDX #
        case 0xDE:  // LDX direct
        case 0xEE:  // LDX n,X
        case 0xFE:  // LDX extended
        case 0x08:  // INX
        case 0x09:  // DEX
        case 0x30:  // TSX
            return true;
        default:
            return false;
    }
}

// Direct and extended STX only. STX n,X writes through X, which makes X a data pointer, so it is
// left to the indexed test in FirstUseOfX.
bool StoresX(std::uint8_t opcode) {
    return opcode == 0xDF || opcode == 0xFF;
}

// What the straight-line code after the LDX # at `index` does with X first.
XUse FirstUseOfX(const Workspace& ws, const std::vector<Instruction>& code, std::size_t index) {
    // Kept in 32 bits so that the end of memory does not wrap: a 3-byte LDX # at FFFD expects
    // 10000, which cannot match an instruction at 0000.
    std::uint32_t expected = static_cast<std::uint32_t>(code[index].address) + code[index].length;
    for (std::size_t i = index + 1; i < code.size() && i <= index + kReach; ++i) {
        const Instruction& ins = code[i];
        // A gap means that the next entry in the list is not what runs next, so X may hold
        // something else there.
        if (ins.address != expected) {
            return {};
        }
        // JMP 05,X goes to X+5, so only a zero offset makes the loaded number itself the entry.
        const bool offsetZero = ByteAt(ws, static_cast<std::uint16_t>(ins.address + 1)) == 0;
        if (ins.flow == Flow::JumpIndexed) {
            return offsetZero ? XUse{Use::Jump, &ins} : XUse{};
        }
        if (ins.flow == Flow::CallIndexed) {
            return offsetZero ? XUse{Use::Call, &ins} : XUse{};
        }
        if (StoresX(ins.opcode)) {
            return {Use::Store, &ins};
        }
        // Indexed jumps and calls must be sorted out before this, or they would count as data
        // access here. A called subroutine may change X, so the search stops there too.
        // Conditional branches are followed on the side not taken.
        if (ChangesX(ins.opcode) || ClassOf(ins.opcode) == AddrClass::Indexed ||
            !FallsThrough(ins.flow) || ins.flow == Flow::Call) {
            return {};
        }
        expected = static_cast<std::uint32_t>(ins.address) + ins.length;
    }
    return {};
}

}  // namespace

// Looks for code that goes through the RAM word at `slot`, and returns the words for the first
// match, or an empty string with `rule` untouched. The slot may be a pointer, loaded into X and
// jumped through, or the operand of a JMP instruction kept in RAM, entered one byte earlier: with
// slot 0101, a JSR 0100 counts.
std::string UseOfSlot(const FinderContext& context, std::uint16_t slot, EntryRule& rule) {
    const std::vector<Instruction>& code = context.facts.code;
    const auto before = static_cast<std::uint16_t>(slot - 1);
    for (std::size_t i = 0; i < code.size(); ++i) {
        const Instruction& ins = code[i];
        if ((ins.opcode == kLdxDirect || ins.opcode == kLdxExtended) && ins.data == slot) {
            const XUse use = FirstUseOfX(context.ws, code, i);
            if (use.use == Use::Call || use.use == Use::Jump) {
                rule = use.use == Use::Call ? EntryRule::Subr : EntryRule::Code;
                return "LDX " + Hex4(slot) + " at " + Hex4(ins.address) + ", then " +
                       (use.use == Use::Call ? "JSR" : "JMP") + " 00,X at " + Hex4(use.at->address);
            }
        }
        if (ins.hasTarget && !ins.relative && ins.target == before &&
            (ins.flow == Flow::Call || ins.flow == Flow::Jump)) {
            rule = ins.flow == Flow::Call ? EntryRule::Subr : EntryRule::Code;
            return MnemonicOf(ins.opcode) + " " + Hex4(before) + " at " + Hex4(ins.address);
        }
    }
    // Tried only when no traced instruction uses the slot. An interrupt or reset enters here
    // rather than a JSR, hence Code.
    for (const Vector vector : kVectors) {
        const VectorSlot& v = SlotOf(context.ws, vector);
        if (v.state == VectorState::Defined && v.address == before) {
            rule = EntryRule::Code;
            return "the " + std::string(FactsOf(vector).directive) + " vector points at " +
                   Hex4(before);
        }
    }
    return "";
}

EvidenceList FindAddressesLoadedIntoX(FinderContext& context) {
    EvidenceList found;
    const std::vector<Instruction>& code = context.facts.code;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i].opcode != 0xCE) {
            continue;
        }
        const std::uint16_t value =
            WordAt(context.ws, static_cast<std::uint16_t>(code[i].address + 1));
        // A lone RTS is the empty routine of a hook that the code calls.
        const bool loneRts = StateAt(context.ws, value) == AddressState::Loaded &&
                             ByteAt(context.ws, value) == kRts &&
                             TrialFrom(context.bench, value).plausible;
        // Drops numbers that lead to code already traced or to nothing code-like; a single RTI or
        // RTS gets through as a possible stub handler.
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
        // RTI is accepted alone by default; RTS replaces it below only when the slot is seen to be
        // called.
        evidence.loneEnd = 0x3B;
        const std::string load = "LDX #" + Hex4(value) + " at " + Hex4(code[i].address) + ", then ";
        const std::string where = " at " + Hex4(use.at->address);
        if (use.use == Use::Store) {
            evidence.strength = 7;
            evidence.rule = RuleByShape(TrialFrom(context.bench, value));
            const std::uint16_t slot = use.at->data;
            evidence.text = load + "STX " + Hex4(slot);
            evidence.text += where + " (+7)";
            // The code that goes through the vector says what it holds.
            EntryRule rule = EntryRule::Code;
            // `rule` stays Code when nothing is found, and the lone RTS test below relies on that.
            const std::string through = UseOfSlot(context, slot, rule);
            if (!through.empty()) {
                evidence.strength += 3;
                // Only a call overrides the rule taken from the shape: a routine entered by JMP
                // may still end in RTS, returning to the caller of the jumping code.
                evidence.rule = rule == EntryRule::Subr ? rule : evidence.rule;
                evidence.text += ", " + through + " (+3)";
            }
            if (loneRts && KindOfTarget(context, value) != TargetKind::NewCode) {
                // A single 39 byte is too easily data, so without a call through the slot the
                // evidence is dropped, points and all.
                if (rule != EntryRule::Subr) {
                    continue;
                }
                evidence.loneEnd = kRts;
            }
        } else {
            // Going through X directly outweighs a bare store (7), but a store whose slot is seen
            // in use reaches 7 + 3 = 10.
            evidence.strength = 8;
            evidence.rule = use.use == Use::Call ? EntryRule::Subr : EntryRule::Code;
            evidence.text = load + (use.use == Use::Call ? "JSR" : "JMP");
            evidence.text += " 00,X" + where + " (+8)";
        }
        found.push_back(evidence);
    }
    return found;
}

}  // namespace dadaze::suggest
