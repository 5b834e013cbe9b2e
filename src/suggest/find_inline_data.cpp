// Inline data after a call: a routine that takes its return address off the
// stack (TSX then LDX 0,X, or PUL A and PUL B), reads the bytes there up to a
// terminator and returns past them. The trace walks from the call into the
// bytes; the code goes on after the terminator.

#include "analysis/tracer.h"
#include "suggest/finders.h"

namespace dadaze::suggest {

namespace {

constexpr int kShapeReach = 8;   // instructions of the routine's opening
constexpr int kBodyReach = 40;   // instructions searched for the terminator test
constexpr int kDataReach = 256;  // bytes of inline data at most
constexpr int kGuessReach = 64;  // bytes searched when the terminator is not known

enum class Ending : std::uint8_t { Unknown, Byte, HighBit };

struct Terminator {
    Ending ending = Ending::Unknown;
    std::uint8_t byte = 0;
};

// The straight-line traced instructions from `start`, at most `reach`.
std::vector<Instruction> Body(const Workspace& ws, std::uint16_t start, int reach) {
    std::vector<Instruction> body;
    std::uint16_t a = start;
    for (int k = 0; k < reach && IsTraced(StateAt(ws, a)); ++k) {
        body.push_back(DecodeAt(ws, a));
        a = static_cast<std::uint16_t>(a + body.back().length);
    }
    return body;
}

// How the routine takes its return address, or "" when it does not: looked
// for in its opening, before its first branch, call or jump.
std::string ReturnAddressShape(const Workspace& ws, std::uint16_t routine) {
    int pushed = 0;
    int pulled = 0;
    bool tsx = false;
    for (const Instruction& ins : Body(ws, routine, kShapeReach)) {
        const std::uint8_t offset = ByteAt(ws, static_cast<std::uint16_t>(ins.address + 1));
        switch (ins.opcode) {
            case 0x36:  // PSH A
            case 0x37:  // PSH B
                ++pushed;
                continue;
            case 0x32:  // PUL A
            case 0x33:  // PUL B
                if (pushed == 0 && ++pulled == 2) {
                    return "PUL A, PUL B";
                }
                continue;
            case 0x30:
                tsx = true;
                continue;
            case 0xEE:  // LDX n,X
                if (tsx && offset == pushed) {
                    return "TSX, LDX " + Hex4(offset).substr(2) + ",X";
                }
                return "";
            case 0xA6:  // LDA A n,X
            case 0xE6:  // LDA B n,X
                if (tsx && (offset == pushed || offset == pushed + 1)) {
                    return "TSX, " + MnemonicOf(ins.opcode) + " " + Hex4(offset).substr(2) + ",X";
                }
                return "";
            default:
                break;
        }
        if (ins.flow != Flow::Next) {
            return "";
        }
    }
    return "";
}

bool IsIndexedRead(std::uint8_t opcode) {
    return opcode == 0xA6 || opcode == 0xE6 || opcode == 0x6D;
}

// The test that ends the routine's loop over the data: a compare with an
// immediate right after a byte is read through X, a branch on zero, or a
// branch on the sign bit.
Terminator TerminatorOf(const Workspace& ws, std::uint16_t routine) {
    const std::vector<Instruction> body = Body(ws, routine, kBodyReach);
    bool signTest = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        signTest = signTest || body[i].opcode == 0x2A || body[i].opcode == 0x2B;
        if (!IsIndexedRead(body[i].opcode) || i + 1 == body.size()) {
            continue;
        }
        const Instruction& test = body[i + 1];
        if (test.opcode == 0x81 || test.opcode == 0xC1) {
            return {Ending::Byte, ByteAt(ws, static_cast<std::uint16_t>(test.address + 1))};
        }
        if (test.opcode == 0x26 || test.opcode == 0x27) {
            return {Ending::Byte, 0};
        }
        if (test.opcode == 0x2A || test.opcode == 0x2B) {
            return {Ending::HighBit, 0};
        }
    }
    return signTest ? Terminator{Ending::HighBit, 0} : Terminator{};
}

bool Ends(const Terminator& t, std::uint8_t byte) {
    return t.ending == Ending::HighBit ? byte >= 0x80 : byte == t.byte;
}

bool MayEnd(std::uint8_t byte) {
    return byte == 0x00 || byte == 0x04 || byte >= 0x80;
}

std::string EndingText(const Terminator& t) {
    return t.ending == Ending::HighBit ? "a byte with bit 7 set" : "a " + Hex4(t.byte).substr(2);
}

// The first address after a terminator within reach of `from`, or false.
bool ResumeAfter(const Workspace& ws, std::uint16_t from, int reach, const Terminator* known,
                 std::uint16_t& end) {
    for (int k = 0; k < reach; ++k) {
        const auto a = static_cast<std::uint16_t>(from + k);
        if (StateAt(ws, a) == AddressState::Unloaded) {
            return false;
        }
        if (known != nullptr ? Ends(*known, ByteAt(ws, a)) : MayEnd(ByteAt(ws, a))) {
            end = a;
            return true;
        }
    }
    return false;
}

// Whether the trace took the bytes after the call for code and stopped.
bool WalkedIntoData(const FinderContext& context, std::uint16_t after) {
    const AddressState state = StateAt(context.ws, after);
    return (IsTraced(state) && context.facts.doubtful[after]) ||
           (state == AddressState::Loaded && !IsValidInstruction(context.ws, after));
}

void AddEvidence(FinderContext& context, std::uint16_t resume, int strength, std::string text,
                 EvidenceList& found) {
    if (StateAt(context.ws, resume) != AddressState::Loaded) {
        return;
    }
    Evidence evidence;
    evidence.target = resume;
    evidence.kind = EvidenceKind::InlineData;
    evidence.strength = strength;
    evidence.besideDoubtful = true;
    evidence.text = std::move(text) + " (+" + std::to_string(strength) + ")";
    found.push_back(evidence);
}

// Without a known terminator: the first place after a likely terminator
// where plausible code begins.
void GuessResume(FinderContext& context, const Instruction& call, int strength,
                 const std::string& why, EvidenceList& found) {
    auto from = static_cast<std::uint16_t>(call.address + call.length);
    for (int tries = 0; tries < kGuessReach; ++tries) {
        std::uint16_t end = 0;
        if (!ResumeAfter(context.ws, from, kGuessReach, nullptr, end)) {
            return;
        }
        const auto resume = static_cast<std::uint16_t>(end + 1);
        if (StateAt(context.ws, resume) == AddressState::Loaded &&
            LooksLikeCode(TrialFrom(context.bench, resume, true))) {
            AddEvidence(context, resume, strength,
                        why + "; code resumes after the " + Hex4(ByteAt(context.ws, end)).substr(2) +
                            " at " + Hex4(end),
                        found);
            return;
        }
        from = resume;
    }
}

}  // namespace

EvidenceList FindInlineDataAfterCalls(FinderContext& context) {
    EvidenceList found;
    for (const Instruction& call : context.facts.code) {
        const auto after = static_cast<std::uint16_t>(call.address + call.length);
        if (call.flow != Flow::Call || !WalkedIntoData(context, after)) {
            continue;
        }
        const std::string site = MnemonicOf(call.opcode) + " " + Hex4(call.target) + " at " +
                                 Hex4(call.address);
        const std::string shape = ReturnAddressShape(context.ws, call.target);
        if (shape.empty()) {
            GuessResume(context, call, 3, "a bad opcode stop follows " + site, found);
            continue;
        }
        const Terminator terminator = TerminatorOf(context.ws, call.target);
        std::uint16_t end = 0;
        if (terminator.ending != Ending::Unknown &&
            ResumeAfter(context.ws, after, kDataReach, &terminator, end)) {
            AddEvidence(context, static_cast<std::uint16_t>(end + 1), 8,
                        "follows the data at " + Hex4(after) + "-" + Hex4(end) + " after " + site +
                            ", whose routine takes its return address (" + shape + ") and reads up to " +
                            EndingText(terminator),
                        found);
            continue;
        }
        GuessResume(context, call, 6, site + " calls a routine that takes its return address (" +
                                          shape + ")",
                    found);
    }
    return found;
}

}  // namespace dadaze::suggest
