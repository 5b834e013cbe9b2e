// Round trip: the listing that dadaze writes, rewritten by dadaze-crasm and
// fed to the crasm cross assembler, must give back every loaded byte at its
// address, and nothing else. This checks mnemonics, addressing modes, operand
// values, branch targets and the places of labels all at once, and that
// crasm as installed takes dadaze-crasm's source without an error or a
// warning.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "reassembly.h"
#include "run_binary.h"

namespace dadaze::test {
namespace {

const std::string kExamples = DADAZE_SOURCE_DIR "/examples";

std::string Hex4(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// Whether a D_ label begins a DB line in the middle of a data block.
bool HasLabelInsideDataBlock(const std::string& source) {
    const std::string data = "\n        DB ";
    for (std::size_t at = source.find(data); at != std::string::npos;
         at = source.find(data, at + 1)) {
        const std::size_t next = source.find('\n', at + 1);
        if (next != std::string::npos && source.compare(next + 1, 2, "D_") == 0 &&
            source.compare(next + 7, 5, "  DB ") == 0) {
            return true;
        }
    }
    return false;
}

// dadaze-crasm's source for the listing file `listing` in `dir`; anything
// on its standard error or a status other than 0 fails the test.
std::string CrasmSourceOf(const TempDir& dir, const std::string& listing) {
    const RunResult r = RunProgram(dir.path, CrasmCommand({listing}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return r.out;
}

TEST(RoundTrip, MonitorExampleAssemblesToItsImage) {
    TempDir dir;
    WriteFile(dir / "monitor.cmd", ReadFile(kExamples + "/monitor.cmd"));
    const std::string image = ReadFile(kExamples + "/monitor.bin");
    ASSERT_EQ(image.size(), 512U);
    WriteFile(dir / "monitor.bin", image);
    // The listing as it comes to standard output, addresses and all.
    const RunResult r = RunDadazeBinary(dir.path, {"monitor.cmd"});
    ASSERT_EQ(r.status, 0) << r.out;
    WriteFile(dir / "monitor.lst", r.out);

    // monitor.cmd loads the image at FE00.
    const int origin = 0xFE00;
    Memory loaded = EmptyMemory();
    for (std::size_t k = 0; k < image.size(); ++k) {
        loaded[origin + k] = static_cast<unsigned char>(image[k]);
    }
    const Memory assembled = Assemble(dir, CrasmSourceOf(dir, "monitor.lst"));
    ExpectSameMemory(assembled, loaded);
}

// Four separate regions, traced from many entry points. The second holds
// every opcode byte twice, each at the start of a six-byte slot with CODE
// there: first with the operand's high byte 00 (the direct and extended
// modes look alike then), then with a random one, and three zero bytes after
// them. The others hold pseudo-random bytes with many SUBR entries, so that
// the listing also has labels inside other instructions and data blocks
// between them. The regions keep clear of 0000-00FF and of the top page, so
// that every label lies above 00FF and no branch wraps around the address
// space (the next test goes there). Each region ends in three zero bytes: 00 is no opcode, so the
// region's last line is data and every instruction's length shows in the
// address column of the line after it.
TEST(RoundTrip, GeneratedImagesAssembleToTheirBytes) {
    std::mt19937 random(6800);
    const auto randomByte = [&random] { return static_cast<char>(random() & 0xFF); };
    std::string sweep;
    for (int k = 0; k < 512; ++k) {
        sweep += static_cast<char>(k & 0xFF);
        sweep += k < 256 ? '\0' : randomByte();
        sweep += randomByte();
        sweep += std::string(3, '\0');
    }
    struct Region {
        int start;
        std::string bytes;
    };
    std::vector<Region> regions = {{0x0100, ""}, {0x4000, sweep}, {0x8123, ""}, {0xD000, ""}};
    const int randomSizes[] = {0x2F00, 0, 0x3EDD, 0x2EFF};
    for (std::size_t r = 0; r < regions.size(); ++r) {
        for (int k = 0; k < randomSizes[r]; ++k) {
            regions[r].bytes += k < randomSizes[r] - 3 ? randomByte() : '\0';
        }
    }

    TempDir dir;
    Memory loaded = EmptyMemory();
    std::string commands = "* generated regions, traced from many places\r\n";
    std::vector<std::string> entryLines;
    for (std::size_t r = 0; r < regions.size(); ++r) {
        const Region& region = regions[r];
        for (std::size_t k = 0; k < region.bytes.size(); ++k) {
            loaded[static_cast<std::size_t>(region.start) + k] =
                static_cast<unsigned char>(region.bytes[k]);
        }
        std::string name = "R";
        name += std::to_string(r + 1);
        name += ".BIN";
        WriteFile(dir / name, region.bytes);
        commands += "LOAD " + name + " " + Hex4(region.start) + "\r\n";
        const int size = static_cast<int>(region.bytes.size()) - 3;
        const bool isSweep = region.bytes == sweep;
        for (int k = 0; k < (isSweep ? 512 : 300); k += 16) {
            std::string line = isSweep ? "CODE" : "SUBR";
            for (int e = k; e < k + 16 && e < (isSweep ? 512 : 300); ++e) {
                const int offset =
                    isSweep ? 6 * e : static_cast<int>(random() % static_cast<unsigned>(size));
                line += ' ';
                line += Hex4(region.start + offset);
            }
            entryLines.push_back(line + "\r\n");
        }
    }
    // NMI at the sweep's NOP slot: its first slot holds 00, which is no opcode.
    commands += "RST 0100\r\nNMI 4006\r\nSWI 8123\r\nIRQ D000\r\n";
    for (const std::string& line : entryLines) {
        commands += line;
    }
    WriteFile(dir / "R.CMD", commands);

    const RunResult r = RunDadazeBinary(dir.path, {"R.CMD", "R.LST"});
    ASSERT_EQ(r.status, 0) << r.out;
    const Memory assembled = Assemble(dir, CrasmSourceOf(dir, "R.LST"));
    ExpectSameMemory(assembled, loaded);
}

// One image that runs past FFFF on to 0000-07FF, so that dadaze reports an
// address overflow and the listing, taken from standard output, carries
// that message, the closing note and trace warnings around its lines. Code
// at 0000 branches back to FF82 and code at FFE0 forward to 0061; in the
// zero page a direct load names a label further on, an extended load an
// address below 0100, and a JSR (extended only on the MC6800) a routine
// below 0100. Two RTS bytes before each of these keep the random code's
// instructions from covering them. The vectors at FFF8 point into the image
// above 0100, so the last line of the listing shows every length; the
// image's last three bytes are 00, which is no opcode.
TEST(RoundTrip, ImageAcrossFFFFWithZeroPageCodeAssemblesToItsBytes) {
    std::mt19937 random(6801);
    constexpr int start = 0xE800;
    std::string image;
    for (int k = 0; k < 0x2000 - 3; ++k) {
        image += static_cast<char>(random() & 0xFF);
    }
    image += std::string(3, '\0');
    const auto put = [&image](int address, std::initializer_list<int> bytes) {
        int at = (address - start) & 0xFFFF;
        for (const int b : bytes) {
            image[static_cast<std::size_t>(at++)] = static_cast<char>(b);
        }
    };
    put(0x0000, {0x20, 0x80});                          // BRA FF82
    put(0xFFDE, {0x39, 0x39, 0x2A, 0x7F});              // BPL 0061
    put(0x000E, {0x39, 0x39, 0x96, 0x80, 0x39});        // LDA A $80 (direct)
    put(0x001E, {0x39, 0x39, 0xB6, 0x00, 0x90, 0x39});  // LDA A $0090 (extended)
    put(0x002E, {0x39, 0x39, 0xBD, 0x00, 0x40, 0x39});  // JSR $0040
    put(0x003E, {0x39, 0x39, 0x39});                    // the routine at 0040
    put(0xFFF8, {0xF0, 0x00, 0xF1, 0x00, 0xF2, 0x00, 0xE8, 0x00});

    TempDir dir;
    WriteFile(dir / "W.BIN", image);
    std::string commands = "LOAD W.BIN E800\r\nCODE 0000 FFE0 0010 0020 0030\r\n";
    for (int k = 0; k < 300; k += 10) {
        commands += "SUBR";
        for (int e = 0; e < 10; ++e) {
            commands += ' ';
            commands += Hex4(start + static_cast<int>(random() % 0x1FFDU));
        }
        commands += "\r\n";
    }
    WriteFile(dir / "W.CMD", commands);
    const RunResult r = RunDadazeBinary(dir.path, {"W.CMD"});
    ASSERT_EQ(r.status, 2) << r.out;
    ASSERT_EQ(r.out.rfind(" Error - Address overflow, loading file : W.BIN\r\n", 0), 0U);
    WriteFile(dir / "W.LST", r.out);

    Memory loaded = EmptyMemory();
    for (std::size_t k = 0; k < image.size(); ++k) {
        loaded[(start + k) & 0xFFFF] = static_cast<unsigned char>(image[k]);
    }
    const std::string source = CrasmSourceOf(dir, "W.LST");
    ExpectSameMemory(Assemble(dir, source), loaded);
    // The source took each of the steps that these cases need. Random code
    // may call or branch to 0040, 0080 and 0090, so their labels' first
    // letters are not checked.
    for (const char* step : {"; Error - Address overflow", "; Warning : Bad opcode",
                             "BRA   L_FF82-$10000", "BPL   L_0061+$10000", "_0090+FWD-FWD",
                             "JSR   S_0040+FWD-FWD", "; NB. Source error(s) detected."}) {
        EXPECT_NE(source.find(step), std::string::npos) << step;
    }
    EXPECT_TRUE(HasLabelInsideDataBlock(source));
    // The label at 0080 is an equate before the direct load and at its own
    // line, which carries the label's cross-references.
    const std::size_t early = source.find("_0080  = $0080\n");
    ASSERT_NE(early, std::string::npos);
    EXPECT_NE(source.find("_0080  = $0080                 ; ", early + 1), std::string::npos);
}

}  // namespace
}  // namespace dadaze::test
