// dadaze-suggest's trials told without tracing them: from another trial of
// the same group, from the reach, or by the forecast of the round, a trial
// must come out exactly as the one traced on its own would.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "analysis/opcode_table.h"
#include "suggest/trial/trial.h"
#include "suggest_rom.h"

namespace dadaze::suggest::test {
namespace {

constexpr std::uint16_t kDenseStart = 0xC000;
constexpr int kDenseSize = 0x800;
constexpr std::uint16_t kInlineRoutine = 0xF040;

// What follows the calls to the routine at F040 that takes a string.
enum class Inline : std::uint8_t {
    None,  // no such call
    Text,  // "OK" and the 04 that ends it
    // "O", 86 and 04, which decode as CLR A and LDA A #4 and run on into
    // the code after; branches and jumps land on it too. Only the trials
    // made without the string sealed run through it.
    Code
};

// Dense code of random defined instructions, a fifth of them branches and
// one in ten a JSR or JMP, to instruction starts of the code (or now and
// then a JSR to the routine at F040 and its string), which no entry reaches.
void LoadDenseRom(SuggestRom& rom, unsigned seed, Inline inlineCalls) {
    std::mt19937 random(seed);
    const auto below = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::vector<std::uint8_t> plain;
    for (int value = 0; value < 256; ++value) {
        const auto opcode = static_cast<std::uint8_t>(value);
        if (ClassOf(opcode) != AddrClass::Undefined && FlowKindOf(opcode) == FlowKind::Next) {
            plain.push_back(opcode);
        }
    }
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> starts;
    std::vector<std::size_t> branchAt;
    std::vector<std::size_t> wordAt;
    while (bytes.size() + 6 <= kDenseSize) {
        starts.push_back(bytes.size());
        const std::size_t roll = below(100);
        std::uint8_t opcode = plain[below(plain.size())];
        if (roll < 20) {
            opcode = static_cast<std::uint8_t>(0x22 + below(14));  // BHI to BGT
            branchAt.push_back(bytes.size());
        } else if (roll < 30) {
            opcode = below(2) == 0 ? 0xBD : 0x7E;  // JSR, JMP
            wordAt.push_back(bytes.size());
        }
        bytes.push_back(opcode);
        for (int k = 1; k < LengthOf(opcode); ++k) {
            bytes.push_back(static_cast<std::uint8_t>(random()));
        }
        if (inlineCalls != Inline::None && roll == 99) {
            bytes.insert(bytes.end(), {0xBD, kInlineRoutine >> 8, kInlineRoutine & 0xFF});
            if (inlineCalls == Inline::Code) {
                starts.push_back(bytes.size());
            }
            const std::uint8_t second = inlineCalls == Inline::Code ? 0x86 : 'K';
            bytes.insert(bytes.end(), {'O', second, 4});
        }
    }
    for (const std::size_t b : branchAt) {
        // An instruction start within reach of the branch.
        const std::size_t from = b + 2;
        const auto first =
            std::lower_bound(starts.begin(), starts.end(), from - std::min(from, std::size_t{128}));
        const auto last = std::upper_bound(starts.begin(), starts.end(), from + 127);
        const std::size_t target =
            *(first + static_cast<std::ptrdiff_t>(below(static_cast<std::size_t>(last - first))));
        bytes[b + 1] = static_cast<std::uint8_t>(target - from);
    }
    for (const std::size_t w : wordAt) {
        const std::size_t target = kDenseStart + starts[below(starts.size())];
        bytes[w + 1] = static_cast<std::uint8_t>(target >> 8);
        bytes[w + 2] = static_cast<std::uint8_t>(target);
    }
    bytes.push_back(0x39);  // RTS
    rom.Load({kDenseStart, bytes});
    // F000 BRA to itself; F040 prints the string after its call (TSX,
    // LDX 0,X, a loop up to 04, JMP 0,X).
    rom.Load({0xF000, {0x20, 0xFE}});
    rom.Load({kInlineRoutine,
              {0x30, 0xEE, 0x00, 0xA6, 0x00, 0x08, 0x81, 0x04, 0x27, 0x05, 0xB7, 0x80, 0x01, 0x20,
               0xF4, 0x31, 0x31, 0x6E, 0x00}});
    rom.Code(0xF000);
    rom.Code(kInlineRoutine);
}

// Every count and fact of a trial, to compare in one piece.
std::string Everything(const TrialResult& r) {
    std::string text = r.plausible ? "plausible" : "fails at " + std::to_string(r.failedAt);
    for (const int n :
         {r.instructions, r.bytes, r.printable, r.odd, r.oddNearStart, r.labelCalls, r.codeCalls,
          r.branchLinks, r.merges, r.innerLinks, r.dataLinks, r.callOuts, r.knownCallOuts}) {
        text += " " + std::to_string(n);
    }
    for (const bool b :
         {r.opensWithText, r.testsFlagsFirst, r.metWalk, r.returns, r.returnsFromInterrupt}) {
        text += b ? " y" : " n";
    }
    return text;
}

// A loop of kLoopNops NOPs that calls F040 with "O", 86, 04 after the call
// (decoded, CLR A and LDA A #4) on one of its ways round, and after it,
// three starts whose first pass runs into the loop and seals that string
// as the loop's own trial does, or more:
//   a BRA onto the call, which with the string sealed traces the call alone;
//   a BEQ onto the string, which fails on it once it is sealed, and else
//   runs on into the loop;
//   a call to F040 with the same string, which its first pass seals too.
// The addresses from kDenseStart to the end of these starts.
constexpr int kLoopNops = 1500;
std::uint16_t LoadLoopRom(SuggestRom& rom) {
    std::vector<std::uint8_t> bytes(kLoopNops, 0x01);
    const auto here = [&bytes] { return static_cast<std::uint16_t>(kDenseStart + bytes.size()); };
    const std::uint8_t loopHi = kDenseStart >> 8;
    const std::uint8_t loopLo = kDenseStart & 0xFF;
    const std::uint16_t call = here() + 2;
    const std::uint16_t text = call + 3;
    bytes.insert(bytes.end(), {0x27, 0x06, 0xBD, kInlineRoutine >> 8, kInlineRoutine & 0xFF, 'O',
                               0x86, 0x04, 0x7E, loopHi, loopLo});
    bytes.insert(bytes.end(), {0x20, static_cast<std::uint8_t>(call - (here() + 2))});
    bytes.insert(bytes.end(),
                 {0x27, static_cast<std::uint8_t>(text - (here() + 2)), 0x7E, loopHi, loopLo});
    bytes.insert(bytes.end(), {0xBD, kInlineRoutine >> 8, kInlineRoutine & 0xFF, 'O', 0x86, 0x04,
                               0x7E, loopHi, loopLo});
    rom.Load({kDenseStart, bytes});
    rom.Load({0xF000, {0x20, 0xFE}});
    rom.Load({kInlineRoutine,
              {0x30, 0xEE, 0x00, 0xA6, 0x00, 0x08, 0x81, 0x04, 0x27, 0x05, 0xB7, 0x80, 0x01, 0x20,
               0xF4, 0x31, 0x31, 0x6E, 0x00}});
    rom.Code(0xF000);
    rom.Code(kInlineRoutine);
    return here();
}

// The trial from every address from kDenseStart to `end`, in both modes,
// told where it may be, against the same trial traced on its own; and where
// the forecast says that a trial fails, the traced one fails without
// meeting the walk into data. Counts the trials forecast to fail.
void CompareEveryTrial(SuggestRom& told, SuggestRom& traced, SuggestRom& forecast, int end,
                       int& surelyFail) {
    traced.bench.tellFromOthers = false;
    surelyFail = 0;
    for (int mode = 0; mode < 2; ++mode) {
        for (int a = kDenseStart; a < end; ++a) {
            const auto address = static_cast<std::uint16_t>(a);
            const TrialResult& own = TrialFrom(traced.bench, address, mode == 1);
            ASSERT_EQ(Everything(TrialFrom(told.bench, address, mode == 1)), Everything(own))
                << "at " << a << ", mode " << mode;
            // Asked the other way round, before any trial is made there.
            const auto back = static_cast<std::uint16_t>(kDenseStart + end - 1 - a);
            if (TrialSurelyFails(forecast.bench, back, mode == 1)) {
                ++surelyFail;
                const TrialResult& r = TrialFrom(traced.bench, back, mode == 1);
                ASSERT_TRUE(!r.plausible && !r.metWalk) << "at " << back << ", mode " << mode;
            }
        }
    }
}

// The dense code's trials, told where they may be, as traced on their own.
// The fixture must give the shortcuts work: a large group, whose trial is
// kept as the reach, made in two passes where it passes over inline data.
TEST(SuggestTrialTold, AsTracedOnItsOwn) {
    const struct {
        unsigned seed;
        Inline inlineCalls;
        bool sealedReach;
    } cases[] = {{1, Inline::None, false}, {4, Inline::None, false}, {3, Inline::Text, true},
                 {4, Inline::Text, true},  {5, Inline::Code, true},  {6, Inline::Code, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        SuggestRom told;
        SuggestRom traced;
        SuggestRom forecast;
        for (SuggestRom* rom : {&told, &traced, &forecast}) {
            LoadDenseRom(*rom, c.seed, c.inlineCalls);
            rom->Trace();
        }
        int surelyFail = 0;
        CompareEveryTrial(told, traced, forecast, kDenseStart + kDenseSize, surelyFail);
        if (HasFatalFailure()) {
            return;
        }
        EXPECT_GE(told.bench.forecast.largestSize, 256U);
        EXPECT_GE(told.bench.reach[0].result, 0);
        EXPECT_EQ(!told.bench.reach[0].sealed.empty(), c.sealedReach);
        EXPECT_GT(surelyFail, 0);
    }
}

// The starts after the loop, whose second pass is not the loop's second
// and a few instructions more, as traced on their own.
TEST(SuggestTrialTold, PastSealedDataAsTracedOnItsOwn) {
    SuggestRom told;
    SuggestRom traced;
    SuggestRom forecast;
    int end = 0;
    for (SuggestRom* rom : {&told, &traced, &forecast}) {
        end = LoadLoopRom(*rom);
        rom->Trace();
    }
    int surelyFail = 0;
    CompareEveryTrial(told, traced, forecast, end, surelyFail);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_GE(told.bench.reach[0].result, 0);
    EXPECT_EQ(told.bench.reach[0].sealed.size(), 3U);
}

}  // namespace
}  // namespace dadaze::suggest::test
