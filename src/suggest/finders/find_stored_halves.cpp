// The finder of code addresses stored in RAM a byte at a time.
// Addresses stored a byte at a time: LDA A # and LDA B # make the high and
// the low byte of an untraced code address, and STA A and STA B put them in
// two bytes in a row, a vector in RAM that reset fills. The same as LDX #
// then STX, written in a way that 6800 code often takes.

#include <map>

#include "suggest/facts/opcodes.h"
#include "suggest/finders/finders.h"
#include "support/hex.h"

namespace dadaze::suggest {

namespace {

constexpr int kWindow = 8;  // instructions followed from a load on
// As much as LDX # then STX of the address.
constexpr int kStoredPoints = 7;

// What is known of A and B, and what was stored from them, along a path.
struct Halves {
    int a = -1;  // the byte in A, or -1 when not known
    int b = -1;
    std::map<std::uint16_t, std::uint8_t> stored;  // byte stored by STA, by address
    std::uint16_t lastStore = 0;
};

// Follows one instruction; false when the path ends or the registers are
// no longer known.
bool Step(const Workspace& ws, const Instruction& ins, Halves& h) {
    const std::uint8_t operand = ByteAt(ws, static_cast<std::uint16_t>(ins.address + 1));
    switch (ins.opcode) {
        case kLdaAImmediate:
            h.a = operand;
            return true;
        case kLdaBImmediate:
            h.b = operand;
            return true;
        case kStaADirect:
        case kStaAExtended:
        case kStaBDirect:
        case kStaBExtended: {
            const bool fromA = ins.opcode == kStaADirect || ins.opcode == kStaAExtended;
            const int value = fromA ? h.a : h.b;
            if (value >= 0) {
                h.stored[ins.data] = static_cast<std::uint8_t>(value);
                h.lastStore = ins.address;
            }
            return true;
        }
        case kLdxImmediate:  // LDX #, STX, INX, DEX: X, not A or B
        case kStxDirect:
        case kStxExtended:
        case kInx:
        case kDex:
            return true;
        default:
            return false;
    }
}

// The word stored at `slot` and the byte after it, high byte first.
bool StoredWord(const Halves& h, std::uint16_t slot, std::uint16_t& word) {
    const auto high = h.stored.find(slot);
    const auto low = h.stored.find(static_cast<std::uint16_t>(slot + 1));
    if (high == h.stored.end() || low == h.stored.end()) {
        return false;
    }
    word = static_cast<std::uint16_t>(high->second << 8 | low->second);
    return true;
}

}  // namespace

EvidenceList FindAddressesStoredByHalves(FinderContext& context) {
    EvidenceList found;
    const std::vector<Instruction>& code = context.facts.code;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i].opcode != kLdaAImmediate && code[i].opcode != kLdaBImmediate) {
            continue;
        }
        Halves h;
        std::uint32_t expected = code[i].address;
        for (std::size_t j = i; j < code.size() && j < i + kWindow; ++j) {
            if (code[j].address != expected || !Step(context.ws, code[j], h)) {
                break;
            }
            expected = static_cast<std::uint32_t>(code[j].address) + code[j].length;
        }
        for (const auto& [slot, byte] : h.stored) {
            std::uint16_t word = 0;
            if (!StoredWord(h, slot, word) || StateAt(context.ws, slot) != AddressState::Unloaded ||
                (KindOfTarget(context, word) != TargetKind::NewCode && !IsLoneRti(context, word))) {
                continue;
            }
            Evidence evidence;
            evidence.target = word;
            evidence.kind = EvidenceKind::LoadedIntoX;
            evidence.besideDoubtful = true;
            evidence.loneEnd = kRti;
            evidence.rule = RuleByShape(TrialFrom(context.bench, word));
            Scored why =
                Piece(HexText(word, 4) + " stored a byte at a time in " + HexText(slot, 4) +
                          " at " + HexText(code[i].address, 4) + "-" + HexText(h.lastStore, 4),
                      kStoredPoints);
            // The code that goes through the vector says what it holds.
            EntryRule rule = EntryRule::Code;
            const std::string through = UseOfSlot(context, slot, rule);
            if (!through.empty()) {
                AddPiece(why, through, kSlotUsedPoints);
                evidence.rule = rule == EntryRule::Subr ? rule : evidence.rule;
            }
            SetScore(evidence, why);
            found.push_back(evidence);
        }
    }
    return found;
}

}  // namespace dadaze::suggest
