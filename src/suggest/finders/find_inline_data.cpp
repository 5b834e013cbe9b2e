// The finder of the code after the inline data that a call passes.
// Inline data after a call: a routine that takes its return address off the
// stack (TSX then LDX 0,X, or PUL A and PUL B), reads the bytes there up to a
// terminator and returns past them. The trace walks from the call into the
// bytes; the code goes on after the terminator.

#include <string>
#include <string_view>

#include "analysis/tracer.h"
#include "suggest/facts/inline_routines.h"
#include "suggest/facts/opcodes.h"
#include "suggest/finders/finders.h"
#include "support/hex.h"

namespace dadaze::suggest {

namespace {

constexpr int kDataReach = 256;  // bytes of inline data at most
constexpr int kGuessReach = 64;  // bytes searched when the terminator is not known
// The routine's own test tells where the data ends: enough on its own.
constexpr int kKnownEndPoints = 10;
// The routine takes its return address, but where the data ends is guessed.
constexpr int kGuessedEndPoints = 6;
// Nothing is known of the routine but that the trace stopped after its call.
constexpr int kBadOpcodeStopPoints = 3;

// Whether the trace took the bytes after the call for code and stopped.
bool WalkedIntoData(const FinderContext& context, std::uint16_t after) {
    const AddressState state = StateAt(context.ws, after);
    return (IsTraced(state) && context.facts.doubtful[after]) ||
           (state == AddressState::Loaded && !IsValidInstruction(context.ws, after));
}

// What one call site shows: its own words and, for a routine whose return
// address shape is known, the words that all its call sites share.
struct SiteText {
    std::string whole;  // the evidence's text, when it stands alone
    std::string member;
    std::string group;  // empty: the site stands alone
};

std::string Joined(std::string first, std::string_view glue, std::string_view second) {
    return first.append(glue).append(second);
}

// The evidence for `resume`, right after the data that `data` tells.
void AddEvidence(FinderContext& context, std::uint16_t resume, int points, const SiteText& text,
                 const DataExtent& data, EvidenceList& found, std::uint8_t loneEnd = 0) {
    if (StateAt(context.ws, resume) != AddressState::Loaded) {
        return;
    }
    Evidence evidence;
    evidence.target = resume;
    evidence.kind = EvidenceKind::InlineData;
    evidence.besideDoubtful = true;
    evidence.loneEnd = loneEnd;
    SetScore(evidence, Piece(text.whole, points));
    evidence.data = data;
    if (!text.group.empty()) {
        evidence.member = text.member;
        evidence.group = Piece("call sites of " + text.group, points).text;
    }
    found.push_back(evidence);
}

// A string from `from` to its terminator at `end`: text, ended by a 00, an
// 04 or a character with bit 7 set.
bool IsString(const Workspace& ws, std::uint16_t from, std::uint16_t end) {
    for (auto a = from; a != end; a = static_cast<std::uint16_t>(a + 1)) {
        if (!IsTextByte(ByteAt(ws, a))) {
            return false;
        }
    }
    const std::uint8_t last = ByteAt(ws, end);
    return end != from || last < 0x80 || IsTextByte(static_cast<std::uint8_t>(last & 0x7F));
}

// Without a known terminator: the first place after a likely terminator
// where plausible code begins. Only strings are passed over so: inline data
// of other kinds is a table or parameters, whose end no usual terminator
// tells.
void GuessResume(FinderContext& context, const Instruction& call, int points, const SiteText& why,
                 EvidenceList& found) {
    const auto after = static_cast<std::uint16_t>(call.address + call.length);
    auto from = after;
    for (int tries = 0; tries < kGuessReach; ++tries) {
        std::uint16_t end = 0;
        if (!DataEnd(context.ws, from, kGuessReach, nullptr, end) ||
            !IsString(context.ws, from, end)) {
            return;
        }
        const auto resume = static_cast<std::uint16_t>(end + 1);
        if (StateAt(context.ws, resume) == AddressState::Loaded &&
            LooksLikeCode(TrialFrom(context.bench, resume, true))) {
            const std::string resumes = "code resumes after the " +
                                        HexText(ByteAt(context.ws, end), 2) + " at " +
                                        HexText(end, 4);
            AddEvidence(
                context, resume, points,
                {Joined(why.whole, "; ", resumes), Joined(why.member, ", ", resumes), why.group},
                {DataKind::String, after, end, {}}, found);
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
        if (call.flow != FlowKind::Call || !WalkedIntoData(context, after)) {
            continue;
        }
        const std::string site = std::string(MnemonicName(call.opcode)) + " " +
                                 HexText(call.target, 4) + " at " + HexText(call.address, 4);
        const std::string shape = ReturnAddressShape(context.ws, call.target);
        if (shape.empty()) {
            GuessResume(context, call, kBadOpcodeStopPoints,
                        {"a bad opcode stop follows " + site, "", ""}, found);
            continue;
        }
        const InlineLayout layout = LayoutOf(context.ws, call.target);
        std::uint16_t end = 0;
        if (layout.ending != Ending::Unknown &&
            DataEnd(context.ws, after, kDataReach, &layout, end)) {
            const std::string member = "follows the data at " + HexText(after, 4) + "-" +
                                       HexText(end, 4) + " after " + site;
            const std::string routine =
                "whose routine takes its return address (" + shape + ") and " + LayoutText(layout);
            // The routine's own test says where the data ends: enough on its
            // own where the trial shows code there, even a lone RTS (a
            // routine that prints a message and returns).
            const DataKind kind =
                layout.ending == Ending::Fixed ? DataKind::Parameters : DataKind::String;
            AddEvidence(context, static_cast<std::uint16_t>(end + 1), kKnownEndPoints,
                        {Joined(member, ", ", routine), member,
                         Joined(HexText(call.target, 4), ", ", routine)},
                        {kind, after, end, {}}, found, kRts);
            continue;
        }
        const std::string routine = "a routine that takes its return address (" + shape + ")";
        GuessResume(context, call, kGuessedEndPoints,
                    {Joined(site, " calls ", routine), "after " + site,
                     Joined(HexText(call.target, 4), ", ", routine)},
                    found);
    }
    return found;
}

}  // namespace dadaze::suggest
