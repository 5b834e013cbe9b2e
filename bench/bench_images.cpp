/*
 * Builds the two benchmark images and the command text that goes with them. The code image takes
 * two passes: the first lays out opcodes and addresses, the second fills in operands, because a
 * forward branch or call can only aim at an instruction start once the whole layout is known. One
 * Random runs through both passes, so adding, dropping or reordering a draw changes everything
 * generated after it. Each image is built on first use and then shared by reference.
 */
#include "bench_images.h"

#include <algorithm>

#include "analysis/opcode_table.h"
#include "bench_random.h"

namespace dadaze::bench {

namespace {

constexpr std::uint8_t kRts = 0x39;
constexpr std::uint8_t kJmpExtended = 0x7E;
constexpr std::uint8_t kBra = 0x20;
constexpr std::uint8_t kBsr = 0x8D;
constexpr std::uint8_t kJsrExtended = 0xBD;
constexpr std::uint8_t kNop = 0x01;
// Caps codeEntries in MakeCodeImage; path ends met after the cap add no entry.
constexpr std::size_t kCodeEntryLimit = 1000;
// The last address an instruction may occupy: FFFE-FFFF hold the RST vector.
constexpr std::uint32_t kCodeEnd = 0xFFFD;

// Tells the second pass of MakeCodeImage how to fill the operand; the End kinds also mark the next
// instruction as a code entry.
enum class Kind : std::uint8_t {
    Plain,
    Branch,
    Bsr,
    Jsr,
    DataDirect,
    DataExtended,
    EndRts,
    EndJmp,
    EndBra
};

// An instruction as laid out by the first pass, still without operand bytes.
struct Instruction {
    std::uint32_t address;
    std::uint8_t opcode;
    Kind kind;
};

struct OpcodePools {
    std::vector<std::uint8_t> plain;     // neither flow nor data reference
    std::vector<std::uint8_t> branch;    // conditional branches
    std::vector<std::uint8_t> direct;    // direct-mode data references
    std::vector<std::uint8_t> extended;  // extended-mode data references
};

bool EndsPath(std::uint8_t opcode) {
    return opcode == 0x39 || opcode == 0x3B || opcode == 0x3F || opcode == 0x6E ||
           opcode == kJmpExtended || opcode == kBra;
}

// Sorts the 256 opcodes by addressing class. Undefined ones are dropped, and path ends, BSR and
// extended JSR are left out because Choose places those itself; with BRA gone, the relative class
// holds just conditional branches.
OpcodePools MakePools() {
    OpcodePools pools;
    for (int value = 0; value < 256; ++value) {
        const auto opcode = static_cast<std::uint8_t>(value);
        const AddrClass addrClass = ClassOf(opcode);
        if (addrClass == AddrClass::Undefined || EndsPath(opcode) || opcode == kBsr ||
            opcode == kJsrExtended) {
            continue;
        }
        switch (addrClass) {
            case AddrClass::Relative:
                pools.branch.push_back(opcode);
                break;
            case AddrClass::Direct:
                pools.direct.push_back(opcode);
                break;
            case AddrClass::Extended:
                pools.extended.push_back(opcode);
                break;
            default:
                pools.plain.push_back(opcode);
                break;
        }
    }
    return pools;
}

// The pool must not be empty, since Below takes a remainder by its size.
std::uint8_t Pick(Random& random, const std::vector<std::uint8_t>& pool) {
    return pool[random.Below(static_cast<std::uint32_t>(pool.size()))];
}

Instruction Choose(Random& random, const OpcodePools& pools, std::uint32_t address,
                   std::size_t index) {
    // One path end in about every 64 instructions keeps the CODE entries
    // below their limit of 1000.
    if (index % 64 == 63) {
        static constexpr Kind kEnds[] = {Kind::EndRts, Kind::EndJmp, Kind::EndBra};
        static constexpr std::uint8_t kEndOpcodes[] = {kRts, kJmpExtended, kBra};
        const std::uint32_t which = random.Below(3);
        return {address, kEndOpcodes[which], kEnds[which]};
    }
    // The thresholds are cumulative: 20% branches, 8% BSR, 8% JSR, 16% extended data, 10% direct
    // data and the remaining 38% plain.
    const std::uint32_t roll = random.Below(100);
    if (roll < 20) {
        return {address, Pick(random, pools.branch), Kind::Branch};
    }
    if (roll < 28) {
        return {address, kBsr, Kind::Bsr};
    }
    if (roll < 36) {
        return {address, kJsrExtended, Kind::Jsr};
    }
    if (roll < 52) {
        return {address, Pick(random, pools.extended), Kind::DataExtended};
    }
    if (roll < 62) {
        return {address, Pick(random, pools.direct), Kind::DataDirect};
    }
    return {address, Pick(random, pools.plain), Kind::Plain};
}

std::uint32_t LengthOf(std::uint8_t opcode) {
    return static_cast<std::uint32_t>(1 + OperandLengthOf(ClassOf(opcode)));
}

// An instruction start within reach of a branch at `from`, chosen at random.
std::uint32_t NearStart(Random& random, const std::vector<std::uint32_t>& starts,
                        std::uint32_t from) {
    // Offsets count from the byte after the two-byte branch and span -128 to +127. For from =
    // 0x0100, base is 0x0102 and targets run from 0x0082 to 0x0181. Near address 0 the low end is
    // clamped to keep the unsigned subtraction from wrapping.
    const std::uint32_t base = from + 2;
    const std::uint32_t low = base >= 128 ? base - 128 : 0;
    const std::uint32_t high = std::min<std::uint32_t>(base + 127, kCodeEnd);
    const auto first = std::lower_bound(starts.begin(), starts.end(), low);
    const auto last = std::upper_bound(starts.begin(), starts.end(), high);
    // The branch's own start lies in the range, so span is at least 1 and Below never divides by
    // zero. Both searches need starts in ascending order.
    const auto span = static_cast<std::uint32_t>(last - first);
    return *(first + random.Below(span));
}

// High byte first, as the MC6800 reads addresses: 0x12AB is stored as 12 AB.
void PutWord(std::vector<std::uint8_t>& bytes, std::uint32_t at, std::uint32_t value) {
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

}  // namespace

BenchImage MakeCodeImage() {
    Random random;
    const OpcodePools pools = MakePools();

    // First the layout, so that every target can be an instruction start.
    std::vector<Instruction> code;
    std::uint32_t address = 0;
    // Leaves room for a three-byte instruction: the last may start at 0xFFFA and end at 0xFFFC, so
    // it never overlaps the closing RTS.
    while (address + 3 <= kCodeEnd) {
        code.push_back(Choose(random, pools, address, code.size()));
        address += LengthOf(code.back().opcode);
    }
    // One-byte NOPs close the gap, so that the RTS falls exactly on kCodeEnd and execution runs
    // into it.
    while (address < kCodeEnd) {
        code.push_back({address, kNop, Kind::Plain});
        ++address;
    }
    code.push_back({kCodeEnd, kRts, Kind::EndRts});

    std::vector<std::uint32_t> starts;
    starts.reserve(code.size());
    for (const Instruction& instruction : code) {
        starts.push_back(instruction.address);
    }

    BenchImage image;
    image.bytes.assign(kImageSize, 0);
    for (std::size_t i = 0; i < code.size(); ++i) {
        const Instruction& instruction = code[i];
        const std::uint32_t a = instruction.address;
        image.bytes[a] = instruction.opcode;
        switch (instruction.kind) {
            case Kind::Branch:
            case Kind::Bsr:
            case Kind::EndBra:
                // The cast keeps the low byte as a two's complement offset: from 0x0100 to 0x00F0
                // is 0x00F0 - 0x0102 = -18, stored as EE.
                image.bytes[a + 1] =
                    static_cast<std::uint8_t>(NearStart(random, starts, a) - (a + 2));
                break;
            case Kind::Jsr:
            case Kind::EndJmp:
                PutWord(image.bytes, a + 1,
                        starts[random.Below(static_cast<std::uint32_t>(starts.size()))]);
                break;
            case Kind::DataExtended:
                PutWord(image.bytes, a + 1, random.Next() & 0xFFFF);
                break;
            case Kind::DataDirect:
            case Kind::Plain:
            case Kind::EndRts:
                // Runs zero times for one-byte instructions such as RTS, which then draw no random
                // number.
                for (std::uint32_t k = 1; k < LengthOf(instruction.opcode); ++k) {
                    image.bytes[a + k] = random.Byte();
                }
                break;
        }
        const bool endsPath = instruction.kind == Kind::EndRts ||
                              instruction.kind == Kind::EndJmp || instruction.kind == Kind::EndBra;
        // Nothing falls through a path end, so the next instruction needs an entry of its own. The
        // closing RTS has no successor.
        if (endsPath && i + 1 < code.size() && image.codeEntries.size() < kCodeEntryLimit) {
            image.codeEntries.push_back(static_cast<std::uint16_t>(code[i + 1].address));
        }
    }
    PutWord(image.bytes, 0xFFFE, 0x0000);  // RST: the code starts at 0000
    image.resetFromImage = true;
    return image;
}

BenchImage MakeDataImage() {
    Random random;
    BenchImage image;
    image.bytes.resize(kImageSize);
    for (std::uint8_t& byte : image.bytes) {
        byte = random.Byte();
    }
    return image;
}

const BenchImage& CodeImage() {
    // Built on the first call; the reference stays valid until the program exits.
    static const BenchImage image = MakeCodeImage();
    return image;
}

const BenchImage& DataImage() {
    static const BenchImage image = MakeDataImage();
    return image;
}

std::string CommandFileFor(const BenchImage& image, const std::string& imageName) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "LOAD " + imageName + " 0000\r\n";
    // A vector name without an address switches that vector off, so the RST line is left out when
    // the image supplies it.
    text += image.resetFromImage ? "" : "RST\r\n";
    text += "NMI\r\nSWI\r\nIRQ\r\n";
    for (std::size_t i = 0; i < image.codeEntries.size(); ++i) {
        // Starts a new CODE line after every 16 entries; the line break goes before each line but
        // the first, and the last one is ended after the loop.
        if (i % 16 == 0) {
            text += i == 0 ? "CODE" : "\r\nCODE";
        }
        text += ' ';
        // Takes the four hex digits from the top down: 0x01AF gives 0, 1, A, F, with leading zeros
        // kept.
        for (int shift = 12; shift >= 0; shift -= 4) {
            text += kDigits[(image.codeEntries[i] >> shift) & 0xF];
        }
    }
    text += image.codeEntries.empty() ? "" : "\r\n";
    return text;
}

}  // namespace dadaze::bench
