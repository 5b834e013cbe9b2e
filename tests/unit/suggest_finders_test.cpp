// dadaze-suggest's finders, one table of small ROMs each: bytes and entry
// points in, traced as dadaze traces them, and every piece of evidence out
// with its target, rule, points and words.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "suggest/finders/find_vectors.h"
#include "suggest/finders/finders.h"
#include "suggest_rom.h"
#include "support/hex.h"

namespace dadaze::suggest::test {
namespace {

// One row of a finder's table. The blocks are memory as loaded, code holds the addresses where
// tracing starts, and expected holds the finder's evidence as text. An empty expected is a case in
// its own right: the finder has to stay silent on those bytes.
struct FinderCase {
    const char* name;
    std::vector<Block> blocks;
    std::vector<std::uint16_t> code;  // CODE entries
    // Compared as a whole list, so the order and the number of the pieces count as well as their
    // wording.
    std::vector<std::string> expected;
};

// Takes the finder as a plain function pointer, so one loop serves each finder that maps a
// FinderContext to an EvidenceList. A case goes through in a fixed order: load the blocks, mark
// the entries, trace, then run the finder on the traced result.
void RunFinder(EvidenceList (*finder)(FinderContext&), const std::vector<FinderCase>& cases) {
    for (const FinderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew inside the loop, so the bytes and entries of one case cannot reach the next.
        SuggestRom rom;
        for (const Block& block : c.blocks) {
            rom.Load(block);
        }
        for (const std::uint16_t entry : c.code) {
            rom.Code(entry);
        }
        // EXPECT rather than ASSERT, so a failing case is reported under its traced name and the
        // remaining cases still run.
        EXPECT_EQ(Described(finder(rom.Trace())), c.expected);
    }
}

// F000 LDS #$7F, F003 JSR F008, F006 BRA F003, F008 LDA A $8000, F00B RTS;
// what follows the RTS is the case's.
Block AfterRts(std::vector<std::uint8_t> tail) {
    // These twelve bytes fill F000-F00B, so the tail begins at F00C, the address in the expected
    // texts. The BRA at F006 has offset FB, which is -5: F008 - 5 = F003. The main loop therefore
    // never falls into the subroutine or the tail, and the tail stays untraced.
    std::vector<std::uint8_t> bytes = {0x8E, 0x00, 0x7F, 0xBD, 0xF0, 0x08,
                                       0x20, 0xFB, 0xB6, 0x80, 0x00, 0x39};
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return {0xF000, bytes};
}

// The kind follows from how the bytes end: those ending in RTS are expected as SUBR, those ending
// in RTI as CODE. Following an RTS or a JMP is worth 3.
TEST(SuggestFinders, CodeAfterFlowEnds) {
    const std::uint8_t jsr[] = {0xBD, 0xF0, 0x08};  // JSR F008
    // The first two rows differ in length. JSR, STA A, JSR, RTS is four instructions and earns the
    // 3 alone; adding STA A and TAB before the RTS makes six and earns 2 more, 5 in all. The last
    // two rows decode to an RTS as well, yet expect nothing, because a BEQ with no flags set
    // before it or a TAP near the start speaks against code.
    RunFinder(
        FindCodeAfterFlowEnds,
        {
            {"a routine that calls a known one, after an RTS",
             {AfterRts({jsr[0], jsr[1], jsr[2], 0xB7, 0x80, 0x01, jsr[0], jsr[1], jsr[2], 0x39})},
             {0xF000},
             {"F00C SUBR 3: follows the RTS at F00B (+3)"}},
            {"six instructions, calls and an RTS: a routine's shape",
             {AfterRts({jsr[0], jsr[1], jsr[2], 0xB7, 0x80, 0x01, jsr[0], jsr[1], jsr[2], 0xB7,
                        0x80, 0x02, 0x16, 0x39})},
             {0xF000},
             {"F00C SUBR 5: follows the RTS at F00B (+3), a routine that calls known ones and "
              "returns (+2)"}},
            {"a lone RTS",
             {AfterRts({0x39})},
             {0xF000},
             {"F00C SUBR 3: follows the RTS at F00B (+3)"}},
            {"after a JMP, code that returns from an interrupt",
             {{0xF000,
               {0x8E, 0x00, 0x7F, 0x7E, 0xF0, 0x03, 0xB6, 0x80, 0x00, 0xB7, 0x80, 0x01, 0x3B}}},
             {0xF000},
             {"F006 CODE 3: follows the JMP at F003 (+3)"}},
            {"text",
             {AfterRts({'H', 'E', 'L', 'L', 'O', ',', ' ', 'W', 'O', 'R', 'L', 'D'})},
             {0xF000},
             {}},
            {"a branch on flags that nothing set first",
             {AfterRts({0x27, 0x01, 0x39, 0x39})},
             {0xF000},
             {}},
            {"a TAP, rare in code, in its opening",
             {AfterRts({0x06, jsr[0], jsr[1], jsr[2], 0x39})},
             {0xF000},
             {}},
        });
}

// F000 LDX #F010, then the case's use of X; F010 LDA A $8000, STA A $8001, RTI.
std::vector<Block> LoadedIntoX(std::vector<std::uint8_t> use,
                               std::vector<std::uint8_t> handler = {0xB6, 0x80, 0x00, 0xB7, 0x80,
                                                                    0x01, 0x3B}) {
    // The LDX takes F000-F002, so use starts at F003, the address in the expected texts. It has
    // thirteen bytes, F003-F00F, before it would run into the handler at F010.
    std::vector<std::uint8_t> bytes = {0xCE, 0xF0, 0x10};
    bytes.insert(bytes.end(), use.begin(), use.end());
    return {{0xF000, bytes}, {0xF010, handler}};
}

// What is done with X decides the kind and the points: an STX gives CODE and 7, a JSR 0,X gives
// SUBR and 8, a JMP 0,X gives CODE and 8. A store that the code later calls through becomes SUBR
// with 7 + 3 = 10.
TEST(SuggestFinders, AddressesLoadedIntoX) {
    // Offset FE is -2, back to the BRA's own first byte. It ends the path there, so tracing does
    // not run on past the last byte of the block. The cases that end in a JMP need no such stop.
    const std::uint8_t stay[] = {0x20, 0xFE};  // BRA to itself
    // The silent rows each break the link between F010 and a jump: JMP 2,X would go to F012, INX
    // makes X F011, LDA A 0,X treats F010 as data, and a called routine may change X. In the hook
    // row STX 0051 fills the operand of a JMP whose opcode is at 0050, so JSR 0050 ends up at
    // F010. A lone RTS is accepted as a target only where the code calls it.
    RunFinder(
        FindAddressesLoadedIntoX,
        {
            {"stored in the direct page",
             LoadedIntoX({0xDF, 0x50, stay[0], stay[1]}),
             {0xF000},
             {"F010 CODE 7: LDX #F010 at F000, then STX 0050 at F003 (+7)"}},
            {"stored at an extended address",
             LoadedIntoX({0xFF, 0x00, 0x50, stay[0], stay[1]}),
             {0xF000},
             {"F010 CODE 7: LDX #F010 at F000, then STX 0050 at F003 (+7)"}},
            {"called through X",
             LoadedIntoX({0xAD, 0x00, stay[0], stay[1]}, {0xB6, 0x80, 0x00, 0x39}),
             {0xF000},
             {"F010 SUBR 8: LDX #F010 at F000, then JSR 00,X at F003 (+8)"}},
            {"jumped through after an instruction that leaves X alone",
             LoadedIntoX({0x4F, 0x6E, 0x00}),
             {0xF000},
             {"F010 CODE 8: LDX #F010 at F000, then JMP 00,X at F004 (+8)"}},
            {"a lone RTI for a handler",
             LoadedIntoX({0xDF, 0x50, stay[0], stay[1]}, {0x3B}),
             {0xF000},
             {"F010 CODE 7: LDX #F010 at F000, then STX 0050 at F003 (+7)"}},
            {"jumped through at an offset", LoadedIntoX({0x6E, 0x02}), {0xF000}, {}},
            {"X stepped on first", LoadedIntoX({0x08, 0xDF, 0x50, stay[0], stay[1]}), {0xF000}, {}},
            {"X read through first",
             LoadedIntoX({0xA6, 0x00, 0xDF, 0x50, stay[0], stay[1]}),
             {0xF000},
             {}},
            {"a call before the store",
             LoadedIntoX({0xBD, 0xF0, 0x20, 0xDF, 0x50, stay[0], stay[1]}),
             {0xF000},
             {}},
            {"stored in the direct page, then loaded from there and called through",
             LoadedIntoX({0xDF, 0x50, 0xDE, 0x50, 0xAD, 0x00, stay[0], stay[1]}),
             {0xF000},
             {"F010 SUBR 10: LDX #F010 at F000, then STX 0050 at F003 (+7), LDX 0050 at F005, "
              "then JSR 00,X at F007 (+3)"}},
            {"stored after a JMP in RAM, which the code calls",
             LoadedIntoX({0xDF, 0x51, 0xBD, 0x00, 0x50, stay[0], stay[1]}),
             {0xF000},
             {"F010 SUBR 10: LDX #F010 at F000, then STX 0051 at F003 (+7), JSR 0050 at F005 "
              "(+3)"}},
            {"a lone RTS, the empty routine of a hook that the code calls",
             LoadedIntoX({0xDF, 0x50, 0xDE, 0x50, 0xAD, 0x00, stay[0], stay[1]}, {0x39}),
             {0xF000},
             {"F010 SUBR 10: LDX #F010 at F000, then STX 0050 at F003 (+7), LDX 0050 at F005, "
              "then JSR 00,X at F007 (+3)"}},
            {"a lone RTS stored where nothing calls it",
             LoadedIntoX({0xDF, 0x50, stay[0], stay[1]}, {0x39}),
             {0xF000},
             {}},
        });
}

// A word made in A and B and stored a byte at a time: `code` at F000, the
// handler at F010.
std::vector<Block> StoredByHalves(std::vector<std::uint8_t> code) {
    // The closing BRA to itself stops the trace. The longest case is 13 bytes, so with these two
    // it fills F000-F00E and still ends below the handler at F010.
    code.insert(code.end(), {0x20, 0xFE});
    return {{0xF000, code}, {0xF010, {0xB6, 0x80, 0x00, 0xB7, 0x80, 0x01, 0x3B}}};
}

// The 6800 keeps the high byte of a word at the lower address, so F010 needs F0 in 0050 and 10 in
// 0051, whichever accumulator is loaded or stored first. The range in the text runs from the first
// load to the last store: with two-byte instructions at F000, F002, F004 and F006 it reads
// F000-F006.
TEST(SuggestFinders, AddressesStoredByHalves) {
    // The two silent rows store other words. Swapping the addresses leaves 10F0 in 0050, and the
    // TAB (16) copies F0 over the 10 in B, which leaves F0F0. The LDX # between the loads touches
    // neither A nor B, so that row still counts.
    RunFinder(FindAddressesStoredByHalves,
              {
                  {"A loaded first",
                   StoredByHalves({0x86, 0xF0, 0xC6, 0x10, 0x97, 0x50, 0xD7, 0x51}),
                   {0xF000},
                   {"F010 CODE 7: F010 stored a byte at a time in 0050 at F000-F006 (+7)"}},
                  {"B loaded first",
                   StoredByHalves({0xC6, 0x10, 0x86, 0xF0, 0xD7, 0x51, 0x97, 0x50}),
                   {0xF000},
                   {"F010 CODE 7: F010 stored a byte at a time in 0050 at F000-F006 (+7)"}},
                  {"extended stores, an LDX # between",
                   StoredByHalves({0x86, 0xF0, 0xCE, 0x12, 0x34, 0xC6, 0x10, 0xB7, 0x00, 0x50, 0xF7,
                                   0x00, 0x51}),
                   {0xF000},
                   {"F010 CODE 7: F010 stored a byte at a time in 0050 at F000-F00A (+7)"}},
                  {"the bytes the other way round",
                   StoredByHalves({0x86, 0xF0, 0xC6, 0x10, 0x97, 0x51, 0xD7, 0x50}),
                   {0xF000},
                   {}},
                  {"an instruction between that changes B",
                   StoredByHalves({0x86, 0xF0, 0xC6, 0x10, 0x16, 0x97, 0x50, 0xD7, 0x51}),
                   {0xF000},
                   {}},
              });
    // Into loaded memory: that is no RAM vector.
    std::vector<Block> loaded = StoredByHalves({0x86, 0xF0, 0xC6, 0x10, 0x97, 0x50, 0xD7, 0x51});
    // The code is that of the first row, which earns 7, so the empty result comes from this block
    // at 0050-0051 alone.
    loaded.push_back({0x0050, {0x00, 0x00}});
    RunFinder(FindAddressesStoredByHalves, {{"into loaded memory", loaded, {0xF000}, {}}});
}

// F100 LDS #$7F, then `code`, then BRA to itself; the handlers at F020
// (LDA A $8000, RTS), F028 (STA A $8001, RTS) and F030 (CLR A, RTS); the
// table at F000.
std::vector<Block> WithTable(std::vector<std::uint8_t> table, std::vector<std::uint8_t> code = {}) {
    // LDS takes F100-F102, so the case's code starts at F103, where the expected texts place the
    // LDX.
    std::vector<std::uint8_t> main = {0x8E, 0x00, 0x7F};
    main.insert(main.end(), code.begin(), code.end());
    main.insert(main.end(), {0x20, 0xFE});
    // The main block has to stay last: SteppedTable replaces blocks.back(), and the extents test
    // takes its entry point from there. The table has 32 bytes, F000-F01F, before it would overlap
    // the first handler.
    return {{0xF000, table},
            {0xF020, {0xB6, 0x80, 0x00, 0x39}},
            {0xF028, {0xB7, 0x80, 0x01, 0x39}},
            {0xF030, {0x4F, 0x39}},
            {0xF100, main}};
}

const std::vector<std::uint8_t> kLdxTable = {0xCE, 0xF0, 0x00};               // F103 LDX #F000
const std::vector<std::uint8_t> kCallTable = {0xCE, 0xF0, 0x00, 0xAD, 0x00};  // and JSR 0,X

// The targets here are the jump instructions themselves, F000, F003 and so on, not the routines
// they lead to. In brackets, the part before the bar belongs to one entry, and the part after it
// is the same for each entry of the table.
TEST(SuggestFinders, InstructionTables) {
    // Three bytes an entry, so the entries lie at F000, F003 and F006 and lead to F020, F028 and
    // F030. Taking the first six bytes leaves two whole JMPs.
    const std::vector<std::uint8_t> jmps = {0x7E, 0xF0, 0x20, 0x7E, 0xF0, 0x28, 0x7E, 0xF0, 0x30};
    // A BRA counts from the address after it, so the offsets differ although the targets are those
    // of the JMPs: F002 + 1E = F020, F004 + 24 = F028, F006 + 2A = F030.
    const std::vector<std::uint8_t> bras = {0x20, 0x1E, 0x20, 0x24, 0x20, 0x2A};
    // Three JMPs earn 8 and stand alone. Two JMPs earn 7 and three BRAs earn 6, and both are
    // reported only when an LDX # names the table, which adds 4: 7 + 4 = 11 and 6 + 4 = 10.
    RunFinder(
        FindInstructionTables,
        {
            {"three JMPs",
             WithTable(jmps),
             {0xF100},
             {"F000 CODE 8: entry 1 of 3 JMPs at F000 (+8) [entry 1 | entries of 3 JMPs at F000 "
              "(+8)]",
              "F003 CODE 8: entry 2 of 3 JMPs at F000 (+8) [entry 2 | entries of 3 JMPs at F000 "
              "(+8)]",
              "F006 CODE 8: entry 3 of 3 JMPs at F000 (+8) [entry 3 | entries of 3 JMPs at F000 "
              "(+8)]"}},
            {"two JMPs that the code names",
             WithTable({jmps.begin(), jmps.begin() + 6}, kLdxTable),
             {0xF100},
             {"F000 CODE 11: entry 1 of 2 JMPs at F000 (+7), LDX #F000 at F103 (+4) [entry 1 | "
              "entries of 2 JMPs at F000 (+7), LDX #F000 at F103 (+4)]",
              "F003 CODE 11: entry 2 of 2 JMPs at F000 (+7), LDX #F000 at F103 (+4) [entry 2 | "
              "entries of 2 JMPs at F000 (+7), LDX #F000 at F103 (+4)]"}},
            {"two JMPs that nothing names",
             WithTable({jmps.begin(), jmps.begin() + 6}),
             {0xF100},
             {}},
            {"three BRAs that the code names",
             WithTable(bras, kLdxTable),
             {0xF100},
             {"F000 CODE 10: entry 1 of 3 BRAs at F000 (+6), LDX #F000 at F103 (+4) [entry 1 | "
              "entries of 3 BRAs at F000 (+6), LDX #F000 at F103 (+4)]",
              "F002 CODE 10: entry 2 of 3 BRAs at F000 (+6), LDX #F000 at F103 (+4) [entry 2 | "
              "entries of 3 BRAs at F000 (+6), LDX #F000 at F103 (+4)]",
              "F004 CODE 10: entry 3 of 3 BRAs at F000 (+6), LDX #F000 at F103 (+4) [entry 3 | "
              "entries of 3 BRAs at F000 (+6), LDX #F000 at F103 (+4)]"}},
            {"three BRAs that nothing names", WithTable(bras), {0xF100}, {}},
        });
    // BRA is a blank: "A B C" with a letter after it is text unless the code
    // jumps into it through X.
    std::vector<Block> text = {{0xF000, {0x20, 'A', 0x20, 'B', 0x20, 'C', 'D'}},
                               {0xF043, {0x4F, 0x39, 0x01, 0x5F, 0x39, 0x01, 0x4C, 0x39}}};
    // Read as offsets, the letters lead to real routines: F002 + 41 = F043, F004 + 42 = F046 and
    // F006 + 43 = F049, each a one-byte instruction and an RTS. The targets thus cannot tell text
    // from a table, and the way the code uses X has to decide.
    std::vector<Block> named = text;
    // LDX #F000 and then STX 0050: the address is named and kept, but nothing jumps through it, so
    // the bytes stay text.
    named.push_back({0xF100, {0x8E, 0x00, 0x7F, 0xCE, 0xF0, 0x00, 0xDF, 0x50, 0x20, 0xFE}});
    std::vector<Block> called = text;
    // This differs from the block above in two bytes, JSR 0,X in place of STX 0050. The call makes
    // the table count but adds no points of its own: the total is 6 + 4 = 10.
    called.push_back({0xF100, {0x8E, 0x00, 0x7F, 0xCE, 0xF0, 0x00, 0xAD, 0x00, 0x20, 0xFE}});
    RunFinder(FindInstructionTables,
              {
                  {"BRAs among text, named", named, {0xF100}, {}},
                  {"BRAs among text, called through X",
                   called,
                   {0xF100},
                   {"F000 CODE 10: entry 1 of 3 BRAs at F000 (+6), LDX #F000 at F103 (+4) [entry "
                    "1 | entries of 3 BRAs at F000 (+6), LDX #F000 at F103 (+4)]",
                    "F002 CODE 10: entry 2 of 3 BRAs at F000 (+6), LDX #F000 at F103 (+4) [entry "
                    "2 | entries of 3 BRAs at F000 (+6), LDX #F000 at F103 (+4)]",
                    "F004 CODE 10: entry 3 of 3 BRAs at F000 (+6), LDX #F000 at F103 (+4) [entry "
                    "3 | entries of 3 BRAs at F000 (+6), LDX #F000 at F103 (+4)]"}},
              });
}

// At F000 records of a key and a word ('A' F020, 'B' F028, 'R' E000 in a
// ROM not loaded, 'C' F030) and a closing 00; at F100 a loop that names the
// record before them and steps through them three bytes a turn, comparing
// each key with A, then LDX 1,X and `use` of X.
std::vector<Block> SteppedTable(std::vector<std::uint8_t> use) {
    // X starts at EFFD so that the three INX at F109 bring it to F000 on the first turn. A key of
    // 00 sends the BEQ at F10E back to F103 to read A again, and a key that differs sends the BNE
    // at F112 back to F109. On a match with 'B', X is F003, and LDX 1,X takes F028 from F004. The
    // case's use follows at F116.
    std::vector<std::uint8_t> loop = {0x8E, 0x00, 0x7F, 0xB6, 0x80, 0x00, 0xCE, 0xEF,
                                      0xFD, 0x08, 0x08, 0x08, 0x6D, 0x00, 0x27, 0xF3,
                                      0xA1, 0x00, 0x26, 0xF5, 0xEE, 0x01};
    loop.insert(loop.end(), use.begin(), use.end());
    // Four records of three bytes fill F000-F00B, and the closing 00 lies at F00C. The record for
    // 'R' sits in the middle, so the finder has to pass over a target it cannot check and still go
    // on to 'C'.
    std::vector<Block> blocks =
        WithTable({'A', 0xF0, 0x20, 'B', 0xF0, 0x28, 'R', 0xE0, 0x00, 'C', 0xF0, 0x30, 0x00});
    // Puts the loop in the place of WithTable's main block, which works because that block is the
    // last one.
    blocks.back() = {0xF100, loop};
    return blocks;
}

// The part that the expected texts of the three entries share; each uses it twice, after its own
// number and again in the brackets. The points add up to 6 + 4 + 2 + 2 = 14.
const std::string kStepped =
    "of 4 records (key+word) at F000 (+6), LDX #EFFD at F106 (+4), stepped 3 bytes a turn by "
    "the loop at F109-F112 (+2), JMP 00,X at F116 (+2)";

// The targets here are the words held in the table, not the addresses of its entries as with
// tables of jumps.
TEST(SuggestFinders, AddressTables) {
    const std::vector<std::uint8_t> words = {0xF0, 0x20, 0xF0, 0x28, 0xF0, 0x30};
    // Three items earn 5; an LDX # that names them adds 4 and a JSR through X adds 2, so 11. Names
    // of differing length still line up, because bit 7 marks the last letter: those records start
    // at F000, F004 and F008. In the stepped table the unloaded E000 gets no evidence but keeps
    // its number, so the entries are 1, 2 and 4 of 4. Where the loop passes the word to JSR F028
    // instead of jumping to it, nothing is expected.
    RunFinder(
        FindAddressTables,
        {
            {"three words",
             WithTable(words),
             {0xF100},
             {"F020 SUBR 5: entry 1 of 3 words (word) at F000 (+5) [entry 1 | entries of 3 words "
              "(word) at F000 (+5)]",
              "F028 SUBR 5: entry 2 of 3 words (word) at F000 (+5) [entry 2 | entries of 3 words "
              "(word) at F000 (+5)]",
              "F030 SUBR 5: entry 3 of 3 words (word) at F000 (+5) [entry 3 | entries of 3 words "
              "(word) at F000 (+5)]"}},
            {"three words that the code calls through",
             WithTable(words, kCallTable),
             {0xF100},
             {"F020 SUBR 11: entry 1 of 3 words (word) at F000 (+5), LDX #F000 at F103 (+4), JSR "
              "00,X at F106 (+2) [entry 1 | entries of 3 words (word) at F000 (+5), LDX #F000 at "
              "F103 (+4), JSR 00,X at F106 (+2)]",
              "F028 SUBR 11: entry 2 of 3 words (word) at F000 (+5), LDX #F000 at F103 (+4), JSR "
              "00,X at F106 (+2) [entry 2 | entries of 3 words (word) at F000 (+5), LDX #F000 at "
              "F103 (+4), JSR 00,X at F106 (+2)]",
              "F030 SUBR 11: entry 3 of 3 words (word) at F000 (+5), LDX #F000 at F103 (+4), JSR "
              "00,X at F106 (+2) [entry 3 | entries of 3 words (word) at F000 (+5), LDX #F000 at "
              "F103 (+4), JSR 00,X at F106 (+2)]"}},
            {"records of a key and a word",
             WithTable({'A', 0xF0, 0x20, 'B', 0xF0, 0x28, 'C', 0xF0, 0x30}),
             {0xF100},
             {"F020 SUBR 5: entry 1 of 3 records (key+word) at F000 (+5) [entry 1 | entries of 3 "
              "records (key+word) at F000 (+5)]",
              "F028 SUBR 5: entry 2 of 3 records (key+word) at F000 (+5) [entry 2 | entries of 3 "
              "records (key+word) at F000 (+5)]",
              "F030 SUBR 5: entry 3 of 3 records (key+word) at F000 (+5) [entry 3 | entries of 3 "
              "records (key+word) at F000 (+5)]"}},
            {"names ended by bit 7, each with a word",
             WithTable({'G', 'O' | 0x80, 0xF0, 0x20, 'L', 'S' | 0x80, 0xF0, 0x28, 'R', 'U',
                        'N' | 0x80, 0xF0, 0x30}),
             {0xF100},
             {"F020 SUBR 5: entry 1 of 3 records (name+word) at F000 (+5) [entry 1 | entries of 3 "
              "records (name+word) at F000 (+5)]",
              "F028 SUBR 5: entry 2 of 3 records (name+word) at F000 (+5) [entry 2 | entries of 3 "
              "records (name+word) at F000 (+5)]",
              "F030 SUBR 5: entry 3 of 3 records (name+word) at F000 (+5) [entry 3 | entries of 3 "
              "records (name+word) at F000 (+5)]"}},
            {"a word repeated is no table",
             WithTable({0xF0, 0x20, 0xF0, 0x20, 0xF0, 0x28}),
             {0xF100},
             {}},
            {"records of a key and a word named as the record before them and stepped through, "
             "one in a ROM not loaded",
             SteppedTable({0x6E, 0x00}),
             {0xF100},
             {"F020 CODE 14: entry 1 " + kStepped + " [entry 1 | entries " + kStepped + "]",
              "F028 CODE 14: entry 2 " + kStepped + " [entry 2 | entries " + kStepped + "]",
              "F030 CODE 14: entry 4 " + kStepped + " [entry 4 | entries " + kStepped + "]"}},
            {"the same records, their words only read: pointers to data",
             SteppedTable({0xBD, 0xF0, 0x28, 0x20, 0xFE}),
             {0xF100},
             {}},
        });
}

// F040 a routine that takes the string after its call: TSX, LDX 0,X, then
// a loop that reads a byte through X (`read`), steps X on, compares it with
// 04 (`compare`) and writes it (`write`) until the 04, then INS, INS,
// JMP 0,X past it.
Block Print(std::uint8_t read, std::uint8_t compare, std::uint8_t write) {
    // The three opcodes have to use the same accumulator: A6, 81, B7 for A or E6, C1, F7 for B.
    // INX comes before the compare, so when the BEQ at F048 leaves the loop, X is already past the
    // 04. The two INS then drop the return address, which still points at the string, and JMP 0,X
    // goes on after it. The compare also has to follow the INX because INX changes the Z flag that
    // the BEQ tests.
    return {0xF040,
            {0x30, 0xEE, 0x00, read, 0x00, 0x08, compare, 0x04, 0x27, 0x05, write, 0x80, 0x01, 0x20,
             0xF4, 0x31, 0x31, 0x6E, 0x00}};
}

// F040 a routine that pulls its return address (PUL A, PUL B), prints up to
// a 00 through X and pushes the address after the 00 to return to.
const Block kPulledPrint = {
    0xF040, {0x32, 0x33, 0x97, 0x50, 0xD7, 0x51, 0xDE, 0x50, 0xA6, 0x00, 0x27, 0x06, 0xB7, 0x80,
             0x01, 0x08, 0x20, 0xF6, 0x08, 0xDF, 0x50, 0x96, 0x51, 0x36, 0x96, 0x50, 0x36, 0x39}};

// F040 a routine that takes its return address and leaves the string to a
// routine at F050 that prints up to the 00 and leaves X past it; it returns
// with JMP 0,X.
const Block kWalkedPrint = {
    0xF040, {0x30, 0xEE, 0x00, 0x31, 0x31, 0xBD, 0xF0, 0x50, 0x6E, 0x00, 0x01, 0x01, 0x01, 0x01,
             0x01, 0x01, 0xA6, 0x00, 0x08, 0x4D, 0x27, 0x05, 0xB7, 0x80, 0x01, 0x20, 0xF5, 0x39}};

// F000 LDS #$7F, then the call and the data after it, then BRA to itself.
Block Caller(std::vector<std::uint8_t> callAndData) {
    // LDS takes F000-F002, so the call is at F003. Its data starts at F006 after a three-byte JSR
    // and at F005 after a two-byte BSR.
    std::vector<std::uint8_t> bytes = {0x8E, 0x00, 0x7F};
    bytes.insert(bytes.end(), callAndData.begin(), callAndData.end());
    // This BRA is where execution goes on after the data. With a JSR and three bytes of data it
    // lies at F009, the target the finder should report.
    bytes.insert(bytes.end(), {0x20, 0xFE});
    return {0xF000, bytes};
}

// A routine that takes its return address from the stack shows that the bytes after its call are
// data, which is worth 10. Where the routine does not, a string ahead of a bad opcode stop is
// weaker evidence, worth 3.
TEST(SuggestFinders, InlineDataAfterCalls) {
    const std::string tsx =
        "whose routine takes its return address (TSX, LDX 00,X) and reads up to a 04";
    const std::string known = "follows the data at F006-F008 after JSR F040 at F003";
    // The text before the bar is about this one call; the text after it names the routine called,
    // so it would be the same for other calls of F040.
    const std::string byJsr = "F009 CODE 10: " + known + ", " + tsx + " (+10) [" + known +
                              " | call sites of F040, " + tsx + " (+10)]";
    const std::vector<std::uint8_t> jsr = {0xBD, 0xF0, 0x40};
    // The BSR reaches F040 from F005 + 3B. When the call goes to F060, which jumps on to F040, the
    // text names F060, the address called. With a plain RTS at F040 the trace comes back to F006,
    // decodes 'H' and 'I' as instructions and stops at the 00 at F008, so F009 is suggested. In
    // the last row 02 and 00 are no text, so nothing is.
    RunFinder(
        FindInlineDataAfterCalls,
        {
            {"a string read into A, compared with CMP A #",
             {Print(0xA6, 0x81, 0xB7), Caller({jsr[0], jsr[1], jsr[2], 'H', 'I', 0x04})},
             {0xF000},
             {byJsr}},
            {"a string read into B, compared with CMP B #",
             {Print(0xE6, 0xC1, 0xF7), Caller({jsr[0], jsr[1], jsr[2], 'H', 'I', 0x04})},
             {0xF000},
             {byJsr}},
            {"called by BSR",
             {Print(0xA6, 0x81, 0xB7), Caller({0x8D, 0x3B, 'H', 'I', 0x04})},
             {0xF000},
             {"F008 CODE 10: follows the data at F005-F007 after BSR F040 at F003, " + tsx +
              " (+10) [follows the data at F005-F007 after BSR F040 at F003 | call sites of "
              "F040, " +
              tsx + " (+10)]"}},
            {"a routine that pulls its return address and reads up to a 00",
             {kPulledPrint, Caller({jsr[0], jsr[1], jsr[2], 'H', 'I', 0x00})},
             {0xF000},
             {"F009 CODE 10: follows the data at F006-F008 after JSR F040 at F003, whose routine "
              "takes its return address (PUL A, PUL B) and reads up to a 00 (+10) [follows the "
              "data at F006-F008 after JSR F040 at F003 | call sites of F040, whose routine "
              "takes its return address (PUL A, PUL B) and reads up to a 00 (+10)]"}},
            {"a plain routine, a string and code after it",
             {{0xF040, {0x39}}, Caller({jsr[0], jsr[1], jsr[2], 'H', 'I', 0x00, 0xB6, 0x80, 0x00})},
             {0xF000},
             {"F009 CODE 3: a bad opcode stop follows JSR F040 at F003; code resumes after the 00 "
              "at F008 (+3)"}},
            {"the routine reached by a JMP from the entry called",
             {Print(0xA6, 0x81, 0xB7),
              {0xF060, {0xCE, 0x80, 0x00, 0x7E, 0xF0, 0x40}},
              Caller({jsr[0], 0xF0, 0x60, 'H', 'I', 0x04})},
             {0xF000},
             {"F009 CODE 10: follows the data at F006-F008 after JSR F060 at F003, " + tsx +
              " (+10) [follows the data at F006-F008 after JSR F060 at F003 | call sites of "
              "F060, " +
              tsx + " (+10)]"}},
            {"a string that a routine called with X at it walks up to its 00",
             {kWalkedPrint, Caller({jsr[0], jsr[1], jsr[2], 'H', 'I', 0x00})},
             {0xF000},
             {"F009 CODE 10: follows the data at F006-F008 after JSR F040 at F003, whose routine "
              "takes its return address (TSX, LDX 00,X) and reads up to a 00 (+10) [follows the "
              "data at F006-F008 after JSR F040 at F003 | call sites of F040, whose routine "
              "takes its return address (TSX, LDX 00,X) and reads up to a 00 (+10)]"}},
            {"a plain routine and no string after it",
             {{0xF040, {0x39}}, Caller({jsr[0], jsr[1], jsr[2], 0x02, 0x00, 0xB6, 0x80, 0x00})},
             {0xF000},
             {}},
        });
}

// A kit ROM at E000-E0FF: the reset code, an NMI handler that is a lone RTI
// and an SWI handler, and its last eight bytes the vectors (IRQ into RAM).
SuggestRom& KitRom(SuggestRom& rom, std::uint16_t reset) {
    // The fill of FF is left in E010-E0F7, between the code and the vectors, and one of the tests
    // aims its reset word there.
    std::vector<std::uint8_t> image(0x100, 0xFF);
    // The reset code is a loop: the BRA at E008 goes back to E003. The lone RTI is at E00A, and
    // the SWI handler runs from E00B to E00F.
    const std::vector<std::uint8_t> code = {0x8E, 0x00, 0x7F, 0xB6, 0x80, 0x00, 0x97, 0x40,
                                            0x20, 0xF9, 0x3B, 0x86, 0x01, 0x97, 0x41, 0x3B};
    std::copy(code.begin(), code.end(), image.begin());
    // From the lowest address up, in the 6800's order: IRQ 0100, SWI E00B, NMI E00A and then the
    // reset word, each with its high byte first.
    const std::vector<std::uint8_t> vectors = {0x01,
                                               0x00,
                                               0xE0,
                                               0x0B,
                                               0xE0,
                                               0x0A,
                                               static_cast<std::uint8_t>(reset >> 8),
                                               static_cast<std::uint8_t>(reset)};
    // The image is 0100 bytes long, so its last eight start at offset F8, which is E0F8 once
    // loaded at E000.
    std::copy(vectors.begin(), vectors.end(), image.begin() + 0xF8);
    rom.Load({0xE000, image});
    // Hands back the caller's own rom, so that a call to Trace can be chained to it.
    return rom;
}

TEST(SuggestFinders, VectorsAtTheImageEnd) {
    SuggestRom kit;
    // No entry is marked before the trace, so what is found comes from the image and its vector
    // words.
    KitRom(kit, 0xE000).Trace();
    ImageEndVectors found;
    // ASSERT stops the test here on failure, since the checks below read the fields of found.
    ASSERT_TRUE(FindVectorsAtImageEnd(*kit.ws, found));
    EXPECT_EQ(found.imageStart, 0xE000);
    EXPECT_EQ(found.imageEnd, 0xE0FF);
    // The words are indexed from the reset vector down, the reverse of their order in memory:
    // reset, NMI, SWI, IRQ.
    EXPECT_EQ(found.words,
              (std::array<std::uint16_t, kVectorCount>{0xE000, 0xE00A, 0xE00B, 0x0100}));
    // The IRQ word 0100 lies outside the loaded image, so it is recorded among the words but not
    // suggested.
    EXPECT_EQ(found.suggested, (std::array<bool, kVectorCount>{true, true, true, false}));
    // The index runs against the addresses: reset is at the top of the eight bytes, E0FE, and IRQ
    // at the bottom, E0F8.
    EXPECT_EQ(WordAddressOf(found, Vector::Rst), 0xE0FE);
    EXPECT_EQ(WordAddressOf(found, Vector::Irq), 0xE0F8);

    // A slot that an NMI line without an address disables gets no line.
    SuggestRom defined;
    KitRom(defined, 0xE000);
    // Set before the trace, as a definition already present in the workspace would be. Compared
    // with the first ROM, the NMI flag alone turns false; the vectors as a whole are still found.
    SlotOf(*defined.ws, Vector::Nmi) = {0, VectorState::Disabled};
    defined.Trace();
    ASSERT_TRUE(FindVectorsAtImageEnd(*defined.ws, found));
    EXPECT_EQ(found.suggested, (std::array<bool, kVectorCount>{true, false, true, false}));

    // A reset word that points at the fill is no vector.
    SuggestRom fill;
    // E080 lies in the fill. The other three words are the same as in the first ROM, so the reset
    // word by itself makes the whole set fail.
    KitRom(fill, 0xE080).Trace();
    EXPECT_FALSE(FindVectorsAtImageEnd(*fill.ws, found));
}

// The extents of the data that the finders learn, kept with the evidence.
TEST(SuggestFinders, DataExtentsWithTheEvidence) {
    // A table of its own rather than FinderCase, because each row names its finder and the result
    // checked is the data extent, not the description.
    const struct {
        const char* name;
        EvidenceList (*finder)(FinderContext&);
        std::vector<Block> blocks;
        std::vector<std::string> expected;
    } cases[] = {
        {"a string after a call",
         FindInlineDataAfterCalls,
         {Print(0xA6, 0x81, 0xB7), Caller({0xBD, 0xF0, 0x40, 'H', 'I', 0x04})},
         {"F009: string F006-F008"}},
        {"a table of words",
         FindAddressTables,
         WithTable({0xF0, 0x20, 0xF0, 0x28, 0xF0, 0x30}),
         {"F020: table F000-F005", "F028: table F000-F005", "F030: table F000-F005"}},
        {"a table stepped through",
         FindAddressTables,
         SteppedTable({0x6E, 0x00}),
         {"F020: table F000-F00B", "F028: table F000-F00B", "F030: table F000-F00B"}},
    };
    // Extents include both ends. The string's takes in its closing 04 at F008. The stepped table's
    // ends at F00B, which leaves out the 00 at F00C but keeps the record whose word is not loaded.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SuggestRom rom;
        for (const Block& block : c.blocks) {
            rom.Load(block);
        }
        // Each row puts the block with the calling code last, so its address, F000 or F100, is the
        // entry to trace from.
        rom.Code(c.blocks.back().address);
        std::vector<std::string> extents;
        for (const Evidence& e : c.finder(rom.Trace())) {
            // Other kinds become "other", so an unexpected one shows up as a readable mismatch in
            // the comparison below.
            const char* kind = e.data.kind == DataKind::Table    ? "table"
                               : e.data.kind == DataKind::String ? "string"
                                                                 : "other";
            extents.push_back(HexText(e.target, 4) + ": " + kind + " " + HexText(e.data.first, 4) +
                              "-" + HexText(e.data.last, 4));
        }
        EXPECT_EQ(extents, c.expected);
    }
}

}  // namespace
}  // namespace dadaze::suggest::test
