// dadaze-suggest's trial traces and weighing: a candidate's trial on a
// small ROM, the points its ties to the traced code earn, and the total of
// the evidence for an address against the threshold.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "suggest/finders/evidence.h"
#include "suggest/trial/trial.h"
#include "suggest/weigh/weigh.h"
#include "suggest_rom.h"

namespace dadaze::suggest::test {
namespace {

// F000 LDS #$7F, JSR F040 with "HI" and 04 after it, BRA to itself; F040 a
// routine that prints the string after its call (TSX, LDX 0,X, ... JMP 0,X);
// F070 LDA A $8000, RTS. The candidate at F080.
void LoadPrintRom(SuggestRom& rom, const std::vector<std::uint8_t>& candidate) {
    rom.Load({0xF000, {0x8E, 0x00, 0x7F, 0xBD, 0xF0, 0x40, 'H', 'I', 0x04, 0x20, 0xFE}});
    rom.Load({0xF040, {0x30, 0xEE, 0x00, 0xA6, 0x00, 0x08, 0x81, 0x04, 0x27, 0x05, 0xB7,
                       0x80, 0x01, 0x20, 0xF4, 0x31, 0x31, 0x6E, 0x00, 0xBD, 0xF0, 0x70}});
    rom.Load({0xF070, {0xB6, 0x80, 0x00, 0x39}});
    rom.Load({0xF080, candidate});
    rom.Code(0xF000);
    rom.Code(0xF053);
}

std::string Judged(const TrialResult& r) {
    return std::string(r.plausible ? "plausible" : "not plausible") + ", " + DescribeTrial(r) +
           " (" + std::to_string(TrialStrength(r)) + ")" +
           (LooksLikeCode(r) ? ", code" : ", not code");
}

// The inline data after a call that the candidate makes is sealed, by JSR
// and by BSR alike: its path stops at the call, as the real one goes on
// after the data, instead of walking into it.
TEST(SuggestTrial, CallsToARoutineThatTakesInlineData) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> candidate;
        std::string judged;
    } cases[] = {
        {"JSR, a string, RTS",
         {0xBD, 0xF0, 0x40, 'H', 'I', 0x04, 0x39},
         "plausible, decodes as 1 instruction, 1 to labels (3), code"},
        {"BSR, a string, RTS",
         {0x8D, 0xBE, 'H', 'I', 0x04, 0x39},
         "plausible, decodes as 1 instruction, 1 to labels (3), code"},
        {"JSR to a plain routine, RTS",
         {0xBD, 0xF0, 0x70, 0x39},
         "plausible, decodes as 2 instructions, 1 to labels (3), code"},
        {"JSR to a plain routine, then text",
         {0xBD, 0xF0, 0x70, 'H', 'I', 0x04},
         "not plausible, decodes as 0 instructions (0), not code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SuggestRom rom;
        LoadPrintRom(rom, c.candidate);
        rom.Trace();
        EXPECT_EQ(Judged(TrialFrom(rom.bench, 0xF080)), c.judged);
    }
}

// The pieces of evidence for one address: the strongest of each kind
// counts, the kinds add up, and the trial's points come last; the total
// must reach the threshold.
TEST(SuggestWeighing, StrongestOfEachKindAddedToTheTrial) {
    const auto piece = [](EvidenceKind kind, int points, const char* words, EntryRule rule) {
        Evidence e;
        e.target = 0xF00C;
        e.kind = kind;
        e.rule = rule;
        SetScore(e, Piece(words, points));
        return e;
    };
    const struct {
        const char* name;
        EvidenceList evidence;
        std::vector<std::string> pieces;  // empty: below the threshold
        int total;
        EntryRule rule;
    } cases[] = {
        {"two of one kind and one of another",
         {piece(EvidenceKind::AfterFlowEnd, 2, "weak", EntryRule::Code),
          piece(EvidenceKind::AfterFlowEnd, 3, "stronger", EntryRule::Code),
          piece(EvidenceKind::LoadedIntoX, 4, "other", EntryRule::Subr)},
         {"other (+4)", "stronger (+3)", "decodes as 4 instructions, 2 to labels (+7)"},
         14,
         EntryRule::Subr},
        {"exactly the threshold",
         {piece(EvidenceKind::AfterFlowEnd, 3, "enough", EntryRule::Code)},
         {"enough (+3)", "decodes as 4 instructions, 2 to labels (+7)"},
         10,
         EntryRule::Code},
        {"one short of it",
         {piece(EvidenceKind::AfterFlowEnd, 2, "short", EntryRule::Code)},
         {},
         0,
         EntryRule::Code},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SuggestRom rom;
        // F000 LDS #$7F, JSR F008, BRA F003; F008 LDA A $8000, RTS; F00C JSR
        // F008, STA A $8001, JSR F008, RTS.
        rom.Load({0xF000, {0x8E, 0x00, 0x7F, 0xBD, 0xF0, 0x08, 0x20, 0xFB, 0xB6, 0x80, 0x00,
                           0x39, 0xBD, 0xF0, 0x08, 0xB7, 0x80, 0x01, 0xBD, 0xF0, 0x08, 0x39}});
        rom.Code(0xF000);
        rom.Trace();
        const std::vector<Suggestion> weighed = WeighEvidence(c.evidence, rom.bench);
        if (c.pieces.empty()) {
            EXPECT_TRUE(weighed.empty());
            continue;
        }
        ASSERT_EQ(weighed.size(), 1U);
        EXPECT_EQ(weighed[0].address, 0xF00C);
        EXPECT_EQ(weighed[0].pieces, c.pieces);
        EXPECT_EQ(weighed[0].total, c.total);
        EXPECT_EQ(weighed[0].rule, c.rule);
    }
}

TEST(SuggestEvidence, PointsWrittenWithTheirWords) {
    Scored scored = Piece("of 3 words (word) at F000", 5);
    AddPiece(scored, "LDX #F000 at F103", 4);
    AddPiece(scored, "text", -2);
    AddPiece(scored, "nothing", 0);
    EXPECT_EQ(scored.text,
              "of 3 words (word) at F000 (+5), LDX #F000 at F103 (+4), text (-2), nothing (+0)");
    EXPECT_EQ(scored.points, 7);
}

}  // namespace
}  // namespace dadaze::suggest::test
