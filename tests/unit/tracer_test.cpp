/*
 * Checks the tracer's warnings and final address states against hand-written maps, whole 64 KB
 * images and a second, recursive implementation of the walk. A Machine holds one run's memory and
 * captured console; bytes, entries and slot settings go into it first, then Run traces and returns
 * the text. RunCase and CheckFinalMap compare the whole address space, so a mark too many fails as
 * surely as one missing. The random tests give the same image and entries to a Machine and to a
 * Model, and take the Model's warnings and states as the expected ones.
 */
#include "analysis/tracer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analysis/opcode_table.h"
#include "support/text_stream.h"

namespace dadaze {
namespace {

using S = AddressState;

// Four upper-case digits with leading zeros, so 0xC3 gives "00C3"; this is the form the expected
// warning lines need.
std::string Hex4(std::uint16_t address) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", address);
    return text;
}

// Order and repeats are kept, so comparing this with Run's text checks when and how often each
// address is reported. An empty list gives an empty string, which is how a case demands a silent
// trace.
std::string Warnings(const std::vector<std::uint16_t>& addresses) {
    std::string text;
    for (std::uint16_t address : addresses) {
        text += " Warning : Bad opcode at/near address " + Hex4(address) + "\r\n";
    }
    return text;
}

// One run's Workspace with its console captured in `out`. The slots start
// FromImage, as the driver leaves them before the command file is read.
struct Machine {
    std::unique_ptr<Workspace> ws = std::make_unique<Workspace>();
    std::unique_ptr<TextOut> console = std::make_unique<TextOut>();
    std::string out;

    // The console must be open on `out` before SetUpRun is given it, and it keeps writing there
    // for the life of the Machine.
    Machine() {
        OpenTextOutCapture(*console, out);
        SetUpRun(*ws, *console);
    }
    // Deleting the copy operations also keeps the compiler from adding moves. A moved Machine
    // would have a console that still writes into the `out` of the old object.
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Marking each byte Loaded matters as much as storing it: a loaded 00 is an undefined opcode,
    // while an Unloaded address holds nothing to decode. The 16-bit address wraps, so a block may
    // run from FFFF on into 0000.
    void Load(std::uint16_t address, const std::vector<std::uint8_t>& bytes) {
        for (std::uint8_t byte : bytes) {
            SetByte(*ws, address, byte);
            SetState(*ws, address, S::Loaded);
            ++address;
        }
    }
    // Entries are appended, and their order here is the order in which the warnings are expected.
    // An address listed twice stays listed twice, which the case that warns each time relies on.
    // The count is not checked against the size of the list; callers must stay within it.
    void Code(std::uint16_t address) {
        ws->codeList[static_cast<std::size_t>(ws->codeCount++)] = address;
    }
    void Subr(std::uint16_t address) {
        ws->subrList[static_cast<std::size_t>(ws->subrCount++)] = address;
    }
    // Without the flush, warnings could still sit in the console's buffer. `out` is never cleared,
    // so the text returned is everything since the Machine was made; use a fresh Machine for each
    // trace to be checked.
    std::string Run() {
        RunAnalysis(*ws);
        FlushTextOut(*console);
        return out;
    }
};

struct Block {
    std::uint16_t address;
    std::vector<std::uint8_t> bytes;
};

// The fields stand in another order than in VectorSlot, which takes the address first and then the
// state; RunCase swaps them when it fills the slot.
struct SlotSetting {
    Vector slot;
    VectorState state;
    std::uint16_t address;
};

// The defaults let a case name only the fields it needs, and what is left out is still checked: no
// `warnings` means that the trace must be silent, no `states` that nothing may be marked.
// Designated initializers must keep the order of the fields below, so moving a field means
// reordering the cases.
struct TraceCase {
    const char* name;
    std::vector<Block> image = {};
    std::vector<std::uint16_t> code = {};
    std::vector<std::uint16_t> subr = {};
    std::vector<SlotSetting> slots = {};       // changes from FromImage, as directives make them
    std::vector<std::uint16_t> warnings = {};  // in the order they must appear
    // Every loaded address not named here must end Loaded, every other one Unloaded.
    std::map<std::uint16_t, AddressState> states = {};
};

// Checks the final state of all 65,536 addresses, the bytes (which tracing
// never changes) and that every labelled or Code address starts a whole
// instruction.
void CheckFinalMap(const Machine& m, const std::function<bool(std::uint16_t)>& loaded,
                   const std::function<AddressState(std::uint16_t)>& expected,
                   const std::function<std::uint8_t(std::uint16_t)>& byte, const char* name) {
    // Gives up at ten mismatches, since one wrong path can shift thousands of states and bury the
    // first useful message.
    int mismatches = 0;
    // The counter is 32 bits wide because a 16-bit one would wrap from FFFF to 0000 and never end
    // the loop.
    for (std::uint32_t a32 = 0; a32 <= 0xFFFF && mismatches < 10; ++a32) {
        const auto a = static_cast<std::uint16_t>(a32);
        const AddressState state = StateAt(*m.ws, a);
        if (state != expected(a)) {
            ADD_FAILURE() << name << ": state at " << Hex4(a) << " is " << int(state)
                          << ", expected " << int(expected(a));
            ++mismatches;
        }
        // `loaded` must be asked before `byte`: RunCase looks the byte up with map::at, which
        // throws for an address that the image does not hold.
        if (loaded(a) && ByteAt(*m.ws, a) != byte(a)) {
            ADD_FAILURE() << name << ": byte at " << Hex4(a) << " changed";
            ++mismatches;
        }
        // The comparison leans on the order of the enumerators in AddressState: Unloaded and
        // Loaded have to come before Code, and the entry marks after it. A new state must be
        // placed with this in mind.
        if (state >= S::Code && !IsValidInstruction(*m.ws, a)) {
            ADD_FAILURE() << name << ": " << Hex4(a) << " labelled without a whole instruction";
            ++mismatches;
        }
    }
}

void RunCase(const TraceCase& c) {
    Machine m;
    // A second record of the image, apart from the Workspace, so that a byte changed by the trace
    // can be noticed. Where blocks overlap, the later one wins here as it does in Load, and `a++`
    // wraps in the same way.
    std::map<std::uint16_t, std::uint8_t> bytes;
    for (const Block& block : c.image) {
        m.Load(block.address, block.bytes);
        std::uint16_t a = block.address;
        for (std::uint8_t b : block.bytes) {
            bytes[a++] = b;
        }
    }
    for (std::uint16_t a : c.code) {
        m.Code(a);
    }
    for (std::uint16_t a : c.subr) {
        m.Subr(a);
    }
    // Done after the Machine has set up its slots and before Run, which resolves those still
    // FromImage.
    for (const SlotSetting& s : c.slots) {
        SlotOf(*m.ws, s.slot) = VectorSlot{s.address, s.state};
    }
    // EXPECT rather than ASSERT, so that the states are still compared when the warnings differ;
    // the two together tell more about a wrong path.
    EXPECT_EQ(m.Run(), Warnings(c.warnings)) << c.name;
    // A state named for an address outside the image is a slip in the case itself. ASSERT leaves
    // RunCase here, before the map check, and the calling test goes on with its next case.
    for (const auto& [address, state] : c.states) {
        ASSERT_TRUE(bytes.count(address))
            << c.name << ": expected state at unloaded " << Hex4(address);
    }
    CheckFinalMap(
        m, [&](std::uint16_t a) { return bytes.count(a) != 0; },
        [&](std::uint16_t a) {
            // An address that the case does not name falls back to Loaded or Unloaded according to
            // the image alone, so a stray mark anywhere is an error.
            const auto named = c.states.find(a);
            if (named != c.states.end()) {
                return named->second;
            }
            return bytes.count(a) ? S::Loaded : S::Unloaded;
        },
        [&](std::uint16_t a) { return bytes.at(a); }, c.name);
}

// The order of the warnings shows the order of the walk. In the branch case, 26 03 at C000 leads
// to C002 + 3 = C005; that path is followed first and stops at the 00 in C006. Only then does the
// fall-through path run from C002 and stop at C003, hence C006 before C003. In the case of bad
// targets, BD, 27 and 8D each report theirs (9000, 1084, 1017) and go on, while 20 F0 at 1007
// reports 1009 - 10 = 0FF9 and ends, so the 01 at 1009 stays Loaded.
TEST(Tracer, EntriesAndPaths) {
    // Images that load both FFFE and FFFF also fill the reset slot, though the case may be about
    // something else. In the case at FFFD the operand 12 34 doubles as a vector to 1234, which is
    // not loaded and passes in silence. Had the image loaded that address, a VectorEntry would
    // appear there. The same holds for FFF8 to FFFD and the other three slots.
    const TraceCase cases[] = {
        {.name = "no entry points",
         .image = {{0x1000, {0x01, 0x39, 0x7E, 0x10, 0x00, 0xBD, 0x10, 0x00}}}},
        {.name = "BRA to itself is its own jump target",
         .image = {{0x0FFF, {0x01, 0x20, 0xFE}}},
         .code = {0x0FFF},
         .states = {{0x0FFF, S::JumpTarget}, {0x1000, S::JumpTarget}}},
        {.name = "branch target path warns before the fall-through path",
         .image = {{0xC000, {0x26, 0x03, 0x01, 0x00, 0x01, 0x01, 0x00}}},
         .code = {0xC000},
         .warnings = {0xC006, 0xC003},
         .states = {{0xC000, S::JumpTarget}, {0xC002, S::Code}, {0xC005, S::JumpTarget}}},
        {.name = "CODE and SUBR on one address",
         .image = {{0x2000, {0x39}}},
         .code = {0x2000},
         .subr = {0x2000},
         .states = {{0x2000, S::SubrEntry}}},
        {.name = "call, then branch to the same routine",
         .image = {{0x2000, {0x8D, 0x03, 0x20, 0x01, 0x01, 0x39}}},
         .code = {0x2000},
         .states = {{0x2000, S::JumpTarget}, {0x2002, S::Code}, {0x2005, S::SubrEntry}}},
        {.name = "branch, then call to the same routine",
         .image = {{0x2000, {0x27, 0x03, 0xBD, 0x20, 0x05, 0x39}}},
         .code = {0x2000},
         .states = {{0x2000, S::JumpTarget}, {0x2002, S::Code}, {0x2005, S::SubrEntry}}},
        {.name = "vector entry also a SUBR entry",
         .image = {{0xFFFE, {0x20, 0x00}}, {0x2000, {0x39}}},
         .subr = {0x2000},
         .states = {{0x2000, S::VectorEntry}}},
        {.name = "vector entry also a CODE entry",
         .image = {{0xFFFE, {0x20, 0x00}}, {0x2000, {0x39}}},
         .code = {0x2000},
         .states = {{0x2000, S::VectorEntry}}},
        {.name = "vector entry that calls itself",
         .image = {{0xFFFE, {0x20, 0x00}}, {0x2000, {0x8D, 0xFE, 0x39}}},
         .states = {{0x2000, S::VectorEntry}, {0x2002, S::Code}}},
        {.name = "entries at unloaded and undefined addresses warn each time listed",
         .image = {{0x3100, {0x00}}},
         .code = {0x3000, 0x3100, 0x3000},
         .subr = {0x3100, 0x3000},
         .warnings = {0x3000, 0x3100, 0x3000, 0x3100, 0x3000}},
        {.name = "CODE entries are all handled before SUBR entries",
         .code = {0x5200},
         .subr = {0x5100},
         .warnings = {0x5200, 0x5100}},
        {.name = "three-byte instruction missing its last byte, on a path and as targets",
         .image = {{0x4000, {0x01, 0xB6, 0x40}}, {0x4100, {0xBD, 0x40, 0x01, 0x39}}},
         .code = {0x4000, 0x4001, 0x4100},
         .warnings = {0x4001, 0x4001, 0x4001},
         .states = {{0x4000, S::JumpTarget}, {0x4100, S::JumpTarget}, {0x4103, S::Code}}},
        {.name = "path onto a loaded FFFE, and FFFE as an entry",
         .image = {{0xFFFA, {0x01, 0x01, 0x01, 0x01, 0x01, 0x01}}},
         .code = {0xFFFA, 0xFFFE},
         .warnings = {0xFFFE, 0xFFFE},
         .states =
             {{0xFFFA, S::JumpTarget}, {0xFFFB, S::Code}, {0xFFFC, S::Code}, {0xFFFD, S::Code}}},
        {.name = "path onto a loaded FFFF, and FFFF as an entry",
         .image = {{0xFFFB, {0x01, 0x01, 0x86, 0x00, 0x00}}},
         .code = {0xFFFB, 0xFFFF},
         .warnings = {0xFFFF, 0xFFFF},
         .states = {{0xFFFB, S::JumpTarget}, {0xFFFC, S::Code}, {0xFFFD, S::Code}}},
        {.name = "three-byte instruction at FFFD goes on at 0000",
         .image = {{0xFFFD, {0xCE, 0x12, 0x34}}, {0x0000, {0x01, 0x39}}},
         .code = {0xFFFD},
         .states = {{0xFFFD, S::JumpTarget}, {0x0000, S::Code}, {0x0001, S::Code}}},
        {.name = "BRA at 0000 with offset 80 lands on FF82",
         .image = {{0x0000, {0x20, 0x80}}, {0xFF82, {0x39}}},
         .code = {0x0000},
         .states = {{0x0000, S::JumpTarget}, {0xFF82, S::JumpTarget}}},
        {.name = "branch past FFFF wraps to the bottom",
         .image = {{0xFFF0, {0x8D, 0x10, 0x39}}, {0x0002, {0x39}}},
         .code = {0xFFF0},
         .states = {{0xFFF0, S::JumpTarget}, {0xFFF2, S::Code}, {0x0002, S::SubrEntry}}},
        {.name = "LDX direct marks only the first addressed byte",
         .image = {{0x0040, {0xAA, 0xBB}}, {0x1000, {0xDE, 0x40, 0x39}}},
         .code = {0x1000},
         .states = {{0x0040, S::DataRef}, {0x1000, S::JumpTarget}, {0x1002, S::Code}}},
        {.name = "LDX direct on a byte already traced changes nothing",
         .image = {{0x003E, {0x01, 0x01, 0x01, 0x39}}, {0x1000, {0xDE, 0x40, 0x39}}},
         .code = {0x003E, 0x1000},
         .states = {{0x003E, S::JumpTarget},
                    {0x003F, S::Code},
                    {0x0040, S::Code},
                    {0x0041, S::Code},
                    {0x1000, S::JumpTarget},
                    {0x1002, S::Code}}},
        {.name = "DataRef later reached as code becomes Code",
         .image = {{0x003E, {0x01, 0x01, 0x01, 0x39}}, {0x1000, {0xDE, 0x40, 0x39}}},
         .code = {0x1000, 0x003E},
         .states = {{0x003E, S::JumpTarget},
                    {0x003F, S::Code},
                    {0x0040, S::Code},
                    {0x0041, S::Code},
                    {0x1000, S::JumpTarget},
                    {0x1002, S::Code}}},
        {.name = "extended data reference, then a jump to the same byte",
         .image = {{0x1000, {0xB6, 0x10, 0x06, 0x7E, 0x10, 0x06, 0x39}}},
         .code = {0x1000},
         .states = {{0x1000, S::JumpTarget}, {0x1003, S::Code}, {0x1006, S::JumpTarget}}},
        {.name = "store into its own operand byte",
         .image = {{0x1000, {0xB7, 0x10, 0x01, 0x39}}},
         .code = {0x1000},
         .states = {{0x1000, S::JumpTarget}, {0x1001, S::DataRef}, {0x1003, S::Code}}},
        {.name = "JSR and JMP extended are not data references",
         .image = {{0x1000, {0xBD, 0x20, 0x00, 0x7E, 0x20, 0x00}}, {0x2000, {0x39}}},
         .code = {0x1000},
         .states = {{0x1000, S::JumpTarget}, {0x1003, S::Code}, {0x2000, S::SubrEntry}}},
        {.name = "data reference to an unloaded byte",
         .image = {{0x1000, {0xB6, 0x50, 0x00, 0x97, 0x80, 0x39}}},
         .code = {0x1000},
         .states = {{0x1000, S::JumpTarget}, {0x1003, S::Code}, {0x1005, S::Code}}},
        {.name = "AD and 3E go on, 3F ends; no indexed target is followed",
         .image = {{0x1000, {0xAD, 0x00, 0x3E, 0x01, 0x3F, 0x01}}, {0x0000, {0x39}}},
         .code = {0x1000},
         .states =
             {{0x1000, S::JumpTarget}, {0x1002, S::Code}, {0x1003, S::Code}, {0x1004, S::Code}}},
        {.name = "6E, 39 and 3B end their paths",
         .image = {{0x2000, {0x6E, 0x00, 0x01}},
                   {0x2100, {0x39, 0x01}},
                   {0x2200, {0x3B, 0x01}},
                   {0x0000, {0x39}}},
         .code = {0x2000, 0x2100, 0x2200},
         .states = {{0x2000, S::JumpTarget}, {0x2100, S::JumpTarget}, {0x2200, S::JumpTarget}}},
        {.name = "JMP and BRA end after their targets",
         .image = {{0x2300, {0x7E, 0x23, 0x04, 0x01, 0x39}}, {0x2400, {0x20, 0x01, 0x01, 0x39}}},
         .code = {0x2300, 0x2400},
         .states = {{0x2300, S::JumpTarget},
                    {0x2304, S::JumpTarget},
                    {0x2400, S::JumpTarget},
                    {0x2403, S::JumpTarget}}},
        {.name = "bad targets: calls and conditional branches go on, BRA ends",
         .image = {{0x1000, {0xBD, 0x90, 0x00, 0x27, 0x7F, 0x8D, 0x10, 0x20, 0xF0, 0x01}}},
         .code = {0x1000},
         .warnings = {0x9000, 0x1084, 0x1017, 0x0FF9},
         .states =
             {{0x1000, S::JumpTarget}, {0x1003, S::Code}, {0x1005, S::Code}, {0x1007, S::Code}}},
        {.name = "JMP to an undefined opcode ends the path",
         .image = {{0x1100, {0x7E, 0x11, 0x04, 0x01, 0x00}}},
         .code = {0x1100},
         .warnings = {0x1104},
         .states = {{0x1100, S::JumpTarget}}},
        {.name = "a bad target warns each time it is named",
         .image = {{0x1300, {0x8D, 0x05, 0x8D, 0x03, 0x39}}},
         .code = {0x1300},
         .warnings = {0x1307, 0x1307},
         .states = {{0x1300, S::JumpTarget}, {0x1302, S::Code}, {0x1304, S::Code}}},
        {.name = "loop back onto traced code ends silently",
         .image = {{0x1200, {0x01, 0x20, 0xFD}}},
         .code = {0x1200},
         .states = {{0x1200, S::JumpTarget}, {0x1201, S::Code}}},
        {.name = "jump into the middle of an instruction",
         .image = {{0x1000, {0xCE, 0x01, 0x39, 0x20, 0xFC}}},
         .code = {0x1000},
         .states = {{0x1000, S::JumpTarget},
                    {0x1001, S::JumpTarget},
                    {0x1002, S::Code},
                    {0x1003, S::Code}}},
    };
    // RunCase builds a new Machine each time, so no mark or warning carries over from one case to
    // the next.
    for (const TraceCase& c : cases) {
        RunCase(c);
    }
}

// Vectors are read high byte first: IRQ at FFF8, SWI at FFFA, NMI at FFFC, RST at FFFE. In the
// order case these hold 3000, 4000, 2000 and 1000, and each path is a 01 followed by an undefined
// 00, so it warns at its second byte. The list 1001, 2001, 4001, 3001 thus spells out RST, NMI,
// SWI, IRQ. A bad vector entry itself gives no message, unlike a bad CODE or SUBR entry.
TEST(Tracer, Vectors) {
    // When a vector names code that an earlier path has already traced, only the mark changes.
    // With RST at 6000 and NMI at 6001, the reset path marks 6001 as Code first, and the NMI entry
    // then raises it to VectorEntry without a second trace.
    const TraceCase cases[] = {
        {.name = "vector whose entry is unloaded", .image = {{0xFFFE, {0x50, 0x00}}}},
        {.name = "vector bytes half loaded", .image = {{0xFFFF, {0x00}}, {0x0000, {0x39}}}},
        {.name = "two vectors with one entry",
         .image = {{0xFFFC, {0x60, 0x00, 0x60, 0x00}}, {0x6000, {0x01, 0x39}}},
         .states = {{0x6000, S::VectorEntry}, {0x6001, S::Code}}},
        {.name = "entry of one vector inside another's path",
         .image = {{0xFFFC, {0x60, 0x01, 0x60, 0x00}}, {0x6000, {0x01, 0x01, 0x39}}},
         .states = {{0x6000, S::VectorEntry}, {0x6001, S::VectorEntry}, {0x6002, S::Code}}},
        {.name = "vectors are traced RST, NMI, SWI, IRQ",
         .image = {{0xFFF8, {0x30, 0x00, 0x40, 0x00, 0x20, 0x00, 0x10, 0x00}},
                   {0x1000, {0x01, 0x00}},
                   {0x2000, {0x01, 0x00}},
                   {0x3000, {0x01, 0x00}},
                   {0x4000, {0x01, 0x00}}},
         .warnings = {0x1001, 0x2001, 0x4001, 0x3001},
         .states = {{0x1000, S::VectorEntry},
                    {0x2000, S::VectorEntry},
                    {0x3000, S::VectorEntry},
                    {0x4000, S::VectorEntry}}},
        {.name = "vectors before CODE before SUBR",
         .image = {{0xFFFE, {0x10, 0x00}},
                   {0x1000, {0x01, 0x00}},
                   {0x1100, {0x01, 0x00}},
                   {0x1200, {0x01, 0x00}}},
         .code = {0x1100},
         .subr = {0x1200},
         .warnings = {0x1001, 0x1101, 0x1201},
         .states = {{0x1000, S::VectorEntry}, {0x1100, S::JumpTarget}, {0x1200, S::SubrEntry}}},
        {.name = "Disabled slot over vector bytes in the image",
         .image = {{0xFFFE, {0x60, 0x00}}, {0x6000, {0x39}}},
         .slots = {{Vector::Rst, VectorState::Disabled, 0x6000}}},
        {.name = "Defined slot keeps its address against the image",
         .image = {{0xFFFE, {0x60, 0x00}}, {0x6000, {0x39}}, {0x7000, {0x39}}},
         .slots = {{Vector::Rst, VectorState::Defined, 0x7000}},
         .states = {{0x7000, S::VectorEntry}}},
        {.name = "Defined slots at bad addresses pass without a message",
         .image = {{0x8000, {0x00}}, {0x8100, {0xB6, 0x00}}, {0xFFFE, {0x01, 0x01}}},
         .slots = {{Vector::Rst, VectorState::Defined, 0x8000},
                   {Vector::Nmi, VectorState::Defined, 0x9000},
                   {Vector::Swi, VectorState::Defined, 0x8100},
                   {Vector::Irq, VectorState::Defined, 0xFFFE}}},
        {.name = "vector entry that a call in an earlier vector's path names",
         .image = {{0xFFFC, {0x50, 0x00, 0x40, 0x00}},
                   {0x4000, {0xBD, 0x50, 0x00, 0x39}},
                   {0x5000, {0x39}}},
         .states = {{0x4000, S::VectorEntry}, {0x4003, S::Code}, {0x5000, S::VectorEntry}}},
    };
    // A failure carries the name of its case, and the remaining cases still run.
    for (const TraceCase& c : cases) {
        RunCase(c);
    }
}

TEST(Tracer, ResolvesSlotsFromImage) {
    Machine m;
    // This spells SWI 1234, NMI ABCD and RST 5678. The settings below must win for NMI and SWI, so
    // of these three only 5678 may turn up in a slot.
    m.Load(0xFFFA, {0x12, 0x34, 0xAB, 0xCD, 0x56, 0x78});
    m.Load(0xFFF8, {0x99});  // IRQ's high byte only
    SlotOf(*m.ws, Vector::Nmi) = VectorSlot{0x1111, VectorState::Defined};
    SlotOf(*m.ws, Vector::Swi) = VectorSlot{0x2222, VectorState::Disabled};
    // The entries that result, 5678 and 1111, are both unloaded, so nothing is traced and nothing
    // is reported.
    EXPECT_EQ(m.Run(), "");
    EXPECT_EQ(SlotOf(*m.ws, Vector::Rst).state, VectorState::Defined);
    EXPECT_EQ(SlotOf(*m.ws, Vector::Rst).address, 0x5678);
    EXPECT_EQ(SlotOf(*m.ws, Vector::Nmi).state, VectorState::Defined);
    EXPECT_EQ(SlotOf(*m.ws, Vector::Nmi).address, 0x1111);
    EXPECT_EQ(SlotOf(*m.ws, Vector::Swi).state, VectorState::Disabled);
    EXPECT_EQ(SlotOf(*m.ws, Vector::Irq).state, VectorState::FromImage);
    // Finding that IRQ lacks its low byte must not alter that byte's state.
    EXPECT_EQ(StateAt(*m.ws, 0xFFF9), S::Unloaded);
    // The loop ends when the address wraps from FFFF to 0. It shows that reading a vector leaves
    // its bytes Loaded; they do not become DataRef.
    for (std::uint16_t a = 0xFFFA; a != 0; ++a) {
        EXPECT_EQ(StateAt(*m.ws, a), S::Loaded) << Hex4(a);
    }

    // The other half of the IRQ case: a low byte alone does not define the slot either.
    Machine lowOnly;
    lowOnly.Load(0xFFF9, {0x99});
    EXPECT_EQ(lowOnly.Run(), "");
    EXPECT_EQ(SlotOf(*lowOnly.ws, Vector::Irq).state, VectorState::FromImage);
}

// Writes the lines out instead of using Warnings(), which pins the leading space, the zeros of
// 00C3 and the CR LF. An entry that is not loaded (00C3) and a loaded but undefined opcode (the 00
// at ABCD) give the same message.
TEST(Tracer, WarningTextIsExact) {
    Machine m;
    m.Load(0xABCD, {0x00});
    m.Code(0x00C3);
    m.Subr(0xABCD);
    EXPECT_EQ(m.Run(),
              " Warning : Bad opcode at/near address 00C3\r\n"
              " Warning : Bad opcode at/near address ABCD\r\n");
}

// The answer depends on the bytes and their states alone, so no trace is run. 1005 is the operand
// byte 10 of the B6 at 1004, yet it is valid, because any address is judged as if an instruction
// began there. FFFE and FFFF hold a loaded 01 and are still refused. 2000 and 3000 fail because
// their last operand byte is not loaded.
TEST(Tracer, IsValidInstruction) {
    Machine m;
    m.Load(0x1000, {0x01, 0x00, 0x86, 0x00, 0xB6, 0x10, 0x00});
    m.Load(0xFFFC, {0x01, 0x01, 0x01, 0x01});
    m.Load(0x2000, {0xCE, 0x00});
    m.Load(0x3000, {0x86});
    const struct {
        std::uint16_t address;
        bool valid;
    } cases[] = {
        {0x1000, true},  {0x1001, false}, {0x1002, true},  {0x1003, false}, {0x1004, true},
        {0x1005, true},  {0x0FFF, false}, {0xFFFD, true},  {0xFFFE, false}, {0xFFFF, false},
        {0x2000, false}, {0x3000, false}, {0x1006, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidInstruction(*m.ws, c.address), c.valid) << Hex4(c.address);
    }
}

// Whole 64 KB images built so that each instruction names the next one: every
// mark opens a fresh path, and the walk nests once per instruction.
struct DeepImage {
    const char* name;
    // Called for every address from 0000 to FFFF, so an image is a rule instead of a table of
    // 65,536 bytes; `state` works the same way for the expected map.
    std::function<std::uint8_t(std::uint16_t)> byte;
    std::function<AddressState(std::uint16_t)> state;  // after the trace
    bool subr;                                         // entry at 0000 by SUBR, else CODE
    std::vector<std::uint16_t> warnings;
};

// In 26 00 the target equals the fall-through address, yet the target is followed first, so the
// branches at 0000, 0002 and so on to FFFC nest 32,767 deep. The last one names FFFE, where no
// instruction can start, and warns; then its own fall-through path arrives at FFFE and warns
// again. That is why FFFE is listed twice. The other levels fall through onto code already traced
// and end in silence.
TEST(Tracer, DeepNestingOnFullImages) {
    const DeepImage images[] = {
        {"BNE to the next instruction, 26 00 repeated",
         [](std::uint16_t a) -> std::uint8_t { return a % 2 ? 0x00 : 0x26; },
         [](std::uint16_t a) { return a % 2 || a >= 0xFFFE ? S::Loaded : S::JumpTarget; },
         false,
         {0xFFFE, 0xFFFE}},
        {"BSR to the next instruction, 8D 00 repeated",
         [](std::uint16_t a) -> std::uint8_t { return a % 2 ? 0x00 : 0x8D; },
         [](std::uint16_t a) { return a % 2 || a >= 0xFFFE ? S::Loaded : S::SubrEntry; },
         true,
         {0xFFFE, 0xFFFE}},
        {"JSR to the next instruction",
         [](std::uint16_t a) -> std::uint8_t {
             // `a - a % 3` is the opcode's address for each of the three bytes, so both operand
             // bytes agree on the same target. For a = 0004 that is 0003 + 3 = 0006, and the bytes
             // at 0003 become BD 00 06.
             const auto next = static_cast<std::uint16_t>(a - a % 3 + 3);
             const int place = a % 3;
             return place == 0   ? 0xBD
                    : place == 1 ? static_cast<std::uint8_t>(next >> 8)
                                 : static_cast<std::uint8_t>(next & 0xFF);
         },
         [](std::uint16_t a) { return a % 3 || a == 0xFFFF ? S::Loaded : S::SubrEntry; },
         true,
         // FFFC: BD FF FF, whose target FFFF holds the next JSR's opcode.
         {0xFFFF, 0xFFFF}},
        {"JMP to the next instruction",
         [](std::uint16_t a) -> std::uint8_t {
             // RTS fills the top so that the last JMP, at FFF9, lands on a valid instruction at
             // FFFC. The chain therefore ends without a warning, and FFFD to FFFF are never
             // reached.
             if (a >= 0xFFFC) {
                 return 0x39;
             }
             const auto next = static_cast<std::uint16_t>(a - a % 3 + 3);
             const int place = a % 3;
             return place == 0   ? 0x7E
                    : place == 1 ? static_cast<std::uint8_t>(next >> 8)
                                 : static_cast<std::uint8_t>(next & 0xFF);
         },
         [](std::uint16_t a) { return a % 3 || a > 0xFFFC ? S::Loaded : S::JumpTarget; },
         false,
         {}},
        // BNE to the next block; the fall-through pair is traced only as each
        // level unwinds, and the last branch wraps to 0000.
        {"BNE over a NOP and RTS, 26 02 01 39 repeated",
         [](std::uint16_t a) -> std::uint8_t {
             // Each branch leads four bytes on: 0000 to 0004 and so on up to FFFC, whose target
             // FFFC + 2 + 2 wraps to 0000, already traced. The one warning comes from the
             // fall-through of that last branch onto FFFE.
             static const std::uint8_t block[] = {0x26, 0x02, 0x01, 0x39};
             return block[a % 4];
         },
         [](std::uint16_t a) {
             switch (a % 4) {
                 case 0:
                     return S::JumpTarget;
                 case 1:
                     return S::Loaded;
                 default:
                     // Places 2 and 3 are the NOP and RTS, reached by falling through and so
                     // marked Code without a label, except in the last block, where they lie at
                     // FFFE and FFFF.
                     return a >= 0xFFFE ? S::Loaded : S::Code;
             }
         },
         false,
         {0xFFFE}},
    };
    for (const DeepImage& image : images) {
        Machine m;
        for (std::uint32_t a = 0; a <= 0xFFFF; ++a) {
            SetByte(*m.ws, static_cast<std::uint16_t>(a),
                    image.byte(static_cast<std::uint16_t>(a)));
            SetState(*m.ws, static_cast<std::uint16_t>(a), S::Loaded);
        }
        // A full image also fills FFF8 to FFFF. Left FromImage, the slots would take their
        // addresses from the pattern, 2600 in the image of 26 00, and start paths and VectorEntry
        // marks that the expected states do not have.
        for (const Vector slot : kVectors) {
            SlotOf(*m.ws, slot).state = VectorState::Disabled;
        }
        // The kind of entry decides the mark at 0000 and has to match the one that the image's own
        // instructions give, so that a single rule describes the whole map.
        if (image.subr) {
            m.Subr(0x0000);
        } else {
            m.Code(0x0000);
        }
        EXPECT_EQ(m.Run(), Warnings(image.warnings)) << image.name;
        CheckFinalMap(
            m, [](std::uint16_t) { return true; }, image.state, image.byte, image.name);
    }
}

// A straightforward nested-call reading of the walk, kept here as an
// independent model: the product's explicit stack must give the same warning
// lines in the same order and the same final states on arbitrary images.
struct Model {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(65536);
    std::vector<AddressState> states = std::vector<AddressState>(65536, S::Unloaded);
    std::vector<std::uint16_t> warnings;

    bool Valid(std::uint16_t a) const {
        // FFFD is the last address where an instruction may start; a three-byte one there has its
        // operand in FFFE and FFFF.
        if (a > 0xFFFD || states[a] == S::Unloaded) {
            return false;
        }
        const AddrClass c = ClassOf(bytes[a]);
        if (c == AddrClass::Undefined) {
            return false;
        }
        // An operand byte needs only to be loaded. One already marked as data or as code by
        // another path still counts.
        for (int i = 1; i <= OperandLengthOf(c); ++i) {
            if (states[static_cast<std::uint16_t>(a + i)] == S::Unloaded) {
                return false;
            }
        }
        return true;
    }
    std::uint16_t Ext(std::uint16_t a) const {
        return static_cast<std::uint16_t>(bytes[static_cast<std::uint16_t>(a + 1)] * 256 +
                                          bytes[static_cast<std::uint16_t>(a + 2)]);
    }
    // The offset counts from the next instruction: FE is -2 and leads back to the branch itself.
    // The sum wraps at 16 bits, so 80 at 0000 gives 2 - 128, which is FF82.
    std::uint16_t Rel(std::uint16_t a) const {
        return static_cast<std::uint16_t>(a + 2 +
                                          SignExtend(bytes[static_cast<std::uint16_t>(a + 1)]));
    }
    // Only a Loaded byte takes the mark: an unloaded one has nothing to label, and a traced one
    // keeps its stronger state. The mark does not block a later path, since TracePath accepts
    // DataRef as well as Loaded.
    void Data(std::uint16_t t) {
        if (states[t] == S::Loaded) {
            states[t] = S::DataRef;
        }
    }
    void TracePath(std::uint16_t a) {
        for (;;) {
            // This covers traced code, where a loop or a joining path ends, and also Unloaded
            // bytes: a path that falls through into a hole stops in silence. An unloaded address
            // is reported only when Sub or Jump names it as a target.
            if (states[a] != S::Loaded && states[a] != S::DataRef) {
                return;
            }
            if (!Valid(a)) {
                warnings.push_back(a);
                return;
            }
            // Must be set before any target is followed. In 01 20 FD at 1200 the BRA leads back to
            // 1200, and this mark is what stops the second visit; without it the walk would never
            // end.
            states[a] = S::Code;
            const std::uint8_t op = bytes[a];
            const AddrClass c = ClassOf(op);
            if (op == 0x39 || op == 0x3B || op == 0x3F || op == 0x6E) {
                return;
            } else if (op == 0x7E) {
                Jump(Ext(a));
                return;
            } else if (op == 0x8D) {
                Sub(Rel(a));
            } else if (op == 0xBD) {
                Sub(Ext(a));
            } else if (op == 0x20) {
                // 20 has to be tested before the Relative class below, because that branch carries
                // on with the next instruction and BRA must not. For a like reason BD comes before
                // Extended, which would mark the call's target as data.
                Jump(Rel(a));
                return;
            } else if (c == AddrClass::Relative) {
                // The whole path of the target is finished before the loop goes on with the
                // fall-through, which fixes the order of the warnings.
                Jump(Rel(a));
            } else if (c == AddrClass::Direct) {
                Data(bytes[static_cast<std::uint16_t>(a + 1)]);
            } else if (c == AddrClass::Extended) {
                Data(Ext(a));
            }
            a = static_cast<std::uint16_t>(a + 1 + OperandLengthOf(c));
        }
    }
    void Sub(std::uint16_t t) {
        if (!Valid(t)) {
            warnings.push_back(t);
            return;
        }
        // The label is set only after the trace. Set earlier, it would make TracePath return at
        // once, as the address would be neither Loaded nor DataRef, and the routine would stay
        // untraced.
        TracePath(t);
        if (states[t] != S::VectorEntry) {
            states[t] = S::SubrEntry;
        }
    }
    void Jump(std::uint16_t t) {
        if (!Valid(t)) {
            warnings.push_back(t);
            return;
        }
        TracePath(t);
        // A jump never lowers a SubrEntry, while Sub does replace a JumpTarget, so an address both
        // called and jumped to ends as SubrEntry in whichever order the two are met.
        if (states[t] != S::SubrEntry && states[t] != S::VectorEntry) {
            states[t] = S::JumpTarget;
        }
    }
};

TEST(Tracer, AgreesWithNestedModelOnRandomImages) {
    // Opcodes that branch, call, jump, end, refer to data or are undefined,
    // with operand bytes drawn from the same pool so that targets land nearby.
    const std::uint8_t pool[] = {0x26, 0x27, 0x20, 0x8D, 0xBD, 0x7E, 0x39, 0x3B, 0x3F,
                                 0x6E, 0xAD, 0x01, 0x00, 0xB6, 0x96, 0xDE, 0xCE, 0x10,
                                 0x11, 0x12, 0xF0, 0xFE, 0x03, 0x05, 0x86, 0xB7};
    // The seed is fixed, so the round number in a failure is enough to find the same image again.
    std::mt19937 random(6800);
    for (int round = 0; round < 200; ++round) {
        Machine m;
        Model model;
        // Even rounds start at FF80, where 128 bytes reach FFFF. As lengths run from 64 to 319,
        // longer images go on at 0000 and cover FFFE and FFFF, where no instruction may start.
        const auto base = static_cast<std::uint16_t>(round % 2 ? 0x1000 : 0xFF80);
        const int length = 64 + static_cast<int>(random() % 256);
        for (int i = 0; i < length; ++i) {
            if (random() % 16 == 0) {
                continue;  // a hole of unloaded bytes
            }
            const auto a = static_cast<std::uint16_t>(base + i);
            const std::uint8_t b = pool[random() % sizeof pool];
            m.Load(a, {b});
            model.bytes[a] = b;
            model.states[a] = S::Loaded;
        }
        for (const Vector slot : kVectors) {
            SlotOf(*m.ws, slot).state = VectorState::Disabled;
        }
        const int entries = 1 + static_cast<int>(random() % 4);
        std::vector<std::uint16_t> code;
        std::vector<std::uint16_t> subr;
        for (int i = 0; i < entries; ++i) {
            // The entry may fall on a hole, an operand or an undefined opcode; bad entries are
            // part of what is compared.
            const auto a =
                static_cast<std::uint16_t>(base + random() % static_cast<unsigned>(length));
            (random() % 2 ? code : subr).push_back(a);
        }
        for (std::uint16_t a : code) {
            m.Code(a);
        }
        for (std::uint16_t a : subr) {
            m.Subr(a);
        }
        // The Model traces at once, while the Machine only lists its entries, so the order must be
        // kept here by hand: every CODE entry before the first SUBR entry, as Run takes them.
        for (std::uint16_t a : code) {
            model.Jump(a);
        }
        for (std::uint16_t a : subr) {
            model.Sub(a);
        }
        ASSERT_EQ(m.Run(), Warnings(model.warnings)) << "round " << round;
        for (std::uint32_t a = 0; a <= 0xFFFF; ++a) {
            ASSERT_EQ(StateAt(*m.ws, static_cast<std::uint16_t>(a)), model.states[a])
                << "round " << round << " at " << Hex4(static_cast<std::uint16_t>(a));
        }
    }
}

// Well-formed code: every branch, call and jump lands on an instruction
// start, and the code ends in RTS, so that the trace meets no bad opcode
// and takes its quick way (any order); the states must be the walk's in
// order all the same. With `flaw` one target is moved off its instruction
// start somewhere: the warnings are then due, late in the trace, and must
// come as the walk in order writes them.
struct WellFormed {
    // Offsets from the start of the code, in ascending order. The caller adds the base address,
    // and the JSR and JMP operands in `bytes` need the same treatment.
    std::vector<std::uint16_t> starts;
    std::vector<std::uint8_t> bytes;
};

// Works in two passes, because a target may lie further on: first the opcodes are drawn and their
// starts laid out, then the operands are filled in from those starts. Even a count of 0 gives one
// instruction, the closing RTS.
WellFormed MakeWellFormed(std::mt19937& engine, std::size_t count) {
    auto random = [&engine] { return static_cast<std::uint32_t>(engine()); };
    // Opcodes by kind: plain, conditional branch, data references, ends.
    const std::uint8_t plain[] = {0x01, 0x08, 0x36, 0x86, 0xCE, 0xA6, 0xAD, 0x3E, 0x6F, 0x8C};
    const std::uint8_t branches[] = {0x22, 0x26, 0x27, 0x2A, 0x2F};
    const std::uint8_t data[] = {0x96, 0xB6, 0xDE, 0xFF, 0xB7, 0x97};
    std::vector<std::uint8_t> ops;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        // The limits are cumulative, out of 100: 20 conditional branches, 6 BSR, 6 JSR, 2 BRA, 2
        // JMP, 2 RTS, 20 data references and 42 plain instructions. Few instructions end a path,
        // so that much of the code is likely to be reached.
        const unsigned roll = random() % 100;
        ops.push_back(roll < 20   ? branches[random() % sizeof branches]
                      : roll < 26 ? 0x8D
                      : roll < 32 ? 0xBD
                      : roll < 34 ? 0x20
                      : roll < 36 ? 0x7E
                      : roll < 38 ? 0x39
                      : roll < 58 ? data[random() % sizeof data]
                                  : plain[random() % sizeof plain]);
    }
    // Without an RTS at the end, the last instruction could fall through past the code.
    ops.push_back(0x39);
    WellFormed code;
    std::size_t at = 0;
    for (std::uint8_t op : ops) {
        code.starts.push_back(static_cast<std::uint16_t>(at));
        at += static_cast<std::size_t>(1 + OperandLengthOf(ClassOf(op)));
    }
    code.bytes.assign(at, 0);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const std::size_t a = code.starts[i];
        const std::uint8_t op = ops[i];
        code.bytes[a] = op;
        const AddrClass c = ClassOf(op);
        // Stays random for immediate, indexed and data operands. A data reference may therefore
        // hit code, traced or not, which tests that the order of marking makes no difference.
        std::uint32_t operand = random();
        if (c == AddrClass::Relative) {
            // A start within reach: up to 40 instructions either way.
            const std::size_t low = i >= 40 ? i - 40 : 0;
            const std::size_t high = std::min(ops.size() - 1, i + 40);
            // `high` is itself a possible choice, hence the + 1. Near either end of the code the
            // range is cut: instruction 10 of 50 draws from 0 to 49.
            std::size_t t = low + random() % (high - low + 1);
            auto offset = [&] {
                // Signed arithmetic, because a target further back gives a negative offset, which
                // an unsigned size would turn into a huge number.
                return static_cast<std::int64_t>(code.starts[t]) - static_cast<std::int64_t>(a + 2);
            };
            while (offset() < -128 || offset() > 127) {
                t = (t + i) / 2;  // towards the branch itself, which is in reach
            }
            operand = static_cast<std::uint32_t>(static_cast<std::uint8_t>(offset())) << 24;
        } else if (op == 0xBD || op == 0x7E) {
            operand = static_cast<std::uint32_t>(code.starts[random() % ops.size()]) << 16;
        }
        // The operand is held at the top of the 32 bits, so the first byte comes from bits 31 to
        // 24 and the second from 23 to 16. An offset of -2 is stored as FE000000 and gives FE; a
        // target of 0123 is stored as 01230000 and gives 01, 23.
        for (int k = 1; k <= OperandLengthOf(c); ++k) {
            code.bytes[a + static_cast<std::size_t>(k)] =
                static_cast<std::uint8_t>(operand >> (32 - 8 * k));
        }
    }
    return code;
}

TEST(Tracer, QuickWayGivesTheStatesOfTheWalkInOrder) {
    std::mt19937 engine(6809);
    auto random = [&engine] { return static_cast<std::uint32_t>(engine()); };
    int clean = 0;
    for (int round = 0; round < 120; ++round) {
        // Rounds 2, 5, 8 and so on, 40 of the 120.
        const bool flaw = round % 3 == 2;
        Machine m;
        Model model;
        const std::size_t count = 50 + random() % 3000;
        WellFormed code = MakeWellFormed(engine, count);
        // JSR and JMP operands are offsets into the code until placed.
        const auto base = static_cast<std::uint16_t>(random() % 0x10000);
        // Only JSR and JMP depend on where the code lies; branch offsets hold at any base, and
        // data operands were random to begin with. With base FF00, an offset of 0200 becomes 0100,
        // the same wrap that the loaded bytes go through.
        for (std::size_t i = 0; i < code.starts.size(); ++i) {
            const std::size_t a = code.starts[i];
            if (code.bytes[a] == 0xBD || code.bytes[a] == 0x7E) {
                const auto target =
                    static_cast<std::uint16_t>(base + (code.bytes[a + 1] << 8 | code.bytes[a + 2]));
                code.bytes[a + 1] = static_cast<std::uint8_t>(target >> 8);
                code.bytes[a + 2] = static_cast<std::uint8_t>(target);
            }
        }
        // An address past the end of the code, never loaded.
        const auto outside = static_cast<std::uint16_t>(base + code.bytes.size() + 5);
        // Must follow the loop above, which would otherwise add `base` to the absolute address
        // written here. Only JSR is changed: a bad call warns and its path goes on, so the rest of
        // the code is still walked after the warning.
        if (flaw) {
            // Calls late in the code lead to it.
            for (std::size_t i = code.starts.size() * 3 / 4; i < code.starts.size(); ++i) {
                const std::size_t a = code.starts[i];
                if (code.bytes[a] == 0xBD) {
                    code.bytes[a + 1] = static_cast<std::uint8_t>(outside >> 8);
                    code.bytes[a + 2] = static_cast<std::uint8_t>(outside);
                }
            }
        }
        if (code.bytes.size() > 0xFFF0) {
            continue;
        }
        for (std::size_t i = 0; i < code.bytes.size(); ++i) {
            const auto a = static_cast<std::uint16_t>(base + i);
            m.Load(a, {code.bytes[i]});
            model.bytes[a] = code.bytes[i];
            model.states[a] = S::Loaded;
        }
        // The code may cover FFF8 to FFFF, and the Model has no vectors to match.
        for (const Vector slot : kVectors) {
            SlotOf(*m.ws, slot).state = VectorState::Disabled;
        }
        // An entry at the start, and a few more instruction starts.
        std::vector<std::uint16_t> codeEntries = {base};
        std::vector<std::uint16_t> subrEntries;
        for (int i = 0; i < 4; ++i) {
            const auto a =
                static_cast<std::uint16_t>(base + code.starts[random() % code.starts.size()]);
            (random() % 2 ? codeEntries : subrEntries).push_back(a);
        }
        // The image is complete by now, which the Model needs, as it traces inside this call. The
        // Machine traces only in Run.
        for (std::uint16_t a : codeEntries) {
            m.Code(a);
            model.Jump(a);
        }
        // Makes a warning certain in a flawed round, even when no path reaches one of the changed
        // calls.
        if (flaw) {
            subrEntries.push_back(outside);  // the last entry of all is bad
        }
        for (std::uint16_t a : subrEntries) {
            m.Subr(a);
            model.Sub(a);
        }
        const std::string label = "round " + std::to_string(round) + " at " + Hex4(base);
        // No instruction starts at FFFE or FFFF: code that wraps there is bad.
        const bool wrapsBadly = std::any_of(code.starts.begin(), code.starts.end(), [&](auto a) {
            return static_cast<std::uint16_t>(base + a) >= 0xFFFE;
        });
        // Checks the generator rather than the tracer: a warning here would mean that
        // MakeWellFormed chose a target that is not an instruction start.
        if (!flaw && !wrapsBadly) {
            ASSERT_TRUE(model.warnings.empty()) << label;
        }
        clean += model.warnings.empty() ? 1 : 0;
        ASSERT_EQ(m.Run(), Warnings(model.warnings)) << label;
        for (std::uint32_t a = 0; a <= 0xFFFF; ++a) {
            ASSERT_EQ(StateAt(*m.ws, static_cast<std::uint16_t>(a)), model.states[a])
                << label << ", address " << Hex4(static_cast<std::uint16_t>(a));
        }
    }
    // Forty rounds carry a flaw and always warn, so at most 80 can be clean, less those whose code
    // wraps badly. The two limits make sure that the trace without warnings and the one with them
    // are both exercised often.
    EXPECT_GT(clean, 60) << "rounds without a warning";
    EXPECT_LT(clean, 85) << "rounds with warnings";
}

}  // namespace
}  // namespace dadaze
