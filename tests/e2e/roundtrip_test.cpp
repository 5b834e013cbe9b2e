// Round trip: the listing that dadaze writes, fed to the crasm cross
// assembler after a small mechanical rewrite, must give back every loaded
// byte at its address, and nothing else. This checks mnemonics, addressing
// modes, operand values, branch targets and the places of labels all at once.
//
// The rewrite, line by line:
// - "LDA A" style mnemonic fields lose their inner blank ("LDAA"), and FCB
//   becomes crasm's DB; labels stay in column 1, operands stay as written.
// - With the address column, every line gets an origin ("* = $addr") before
//   it, because unloaded gaps leave no trace in the text; without it, one
//   origin at the top (the load address of the command file).
// - A label named in an operand but never standing in a label column (it
//   lies inside another instruction's operand bytes) gets an equate from
//   the address in its name.
// - An address below 0100 reads the same whether the instruction used the
//   direct or the extended mode; crasm picks direct. Where the address column
//   shows a three-byte instruction, the operand gets "+FWD-FWD", a forward
//   reference to a label defined at the end, which makes crasm pick extended.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_binary.h"

namespace dadaze::test {
namespace {

const std::string kExamples = DADAZE_SOURCE_DIR "/examples";

// Target memory as bytes 0 to 255, or -1 where nothing is (loaded or assembled).
using Memory = std::array<int, 65536>;

Memory EmptyMemory() {
    Memory m;
    m.fill(-1);
    return m;
}

bool IsHex(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

int HexValue(const std::string& text) {
    return static_cast<int>(std::stoul(text, nullptr, 16));
}

std::string Hex4(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A generated label: S_, L_ or D_ and four hexadecimal digits.
bool IsAddressLabel(const std::string& text) {
    return text.size() == 6 && (text[0] == 'S' || text[0] == 'L' || text[0] == 'D') &&
           text[1] == '_' && IsHex(text.substr(2));
}

// An operand that names an address below 0100, as a number or as a label.
bool IsZeroPageAddress(const std::string& operand) {
    const bool number = operand.size() == 5 && operand[0] == '$' && IsHex(operand.substr(1));
    return (number || IsAddressLabel(operand)) && operand.compare(operand.size() - 4, 2, "00") == 0;
}

struct ListingLine {
    int address = -1;  // from the address column; -1 without it
    std::string label;
    std::string mnemonic;
    std::string operand;
};

// Splits the listing at its CR LF line ends into its non-empty lines.
std::vector<ListingLine> ParseListing(const std::string& listing, bool addressColumn) {
    std::vector<ListingLine> lines;
    std::size_t start = 0;
    while (start < listing.size()) {
        const std::size_t end = listing.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "listing does not end in CR LF: " << listing.substr(start);
            break;
        }
        std::string text = listing.substr(start, end - start);
        start = end + 2;
        if (text.empty()) {
            continue;
        }
        ListingLine line;
        if (addressColumn) {
            if (text.size() < 7 || !IsHex(text.substr(0, 4)) || text.compare(4, 3, "   ") != 0) {
                ADD_FAILURE() << "no address column: " << text;
                continue;
            }
            line.address = HexValue(text.substr(0, 4));
            text = text.substr(7);
        }
        if (text.size() < 14 || text.compare(6, 3, "   ") != 0) {
            ADD_FAILURE() << "line does not fit the columns: " << text;
            continue;
        }
        line.label = Trim(text.substr(0, 6));
        std::string field = text.substr(9, 5);
        if (field[3] == ' ' && (field[4] == 'A' || field[4] == 'B')) {
            field.erase(3, 1);
        }
        line.mnemonic = Trim(field) == "FCB" ? "DB" : Trim(field);
        line.operand = Trim(text.substr(14));
        lines.push_back(line);
    }
    return lines;
}

// crasm source for the listing; `origin` is the first address when the
// listing has no address column.
std::string CrasmSource(const std::string& listing, bool addressColumn, int origin) {
    const std::vector<ListingLine> lines = ParseListing(listing, addressColumn);
    std::set<std::string> defined;
    std::set<std::string> named;
    for (const ListingLine& line : lines) {
        if (!line.label.empty()) {
            defined.insert(line.label);
        }
        if (IsAddressLabel(line.operand)) {
            named.insert(line.operand);
        }
    }
    std::ostringstream source;
    source << "        cpu 6800\n        output scode\n";
    for (const std::string& label : named) {
        if (defined.count(label) == 0) {
            source << label << " = $" << label.substr(2) << "\n";
        }
    }
    if (!addressColumn) {
        source << "        * = $" << Hex4(origin) << "\n";
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ListingLine& line = lines[i];
        std::string operand = line.operand;
        if (addressColumn) {
            source << "        * = $" << Hex4(line.address) << "\n";
            const bool threeBytes =
                i + 1 < lines.size() && lines[i + 1].address - line.address == 3;
            if (threeBytes && IsZeroPageAddress(operand)) {
                operand += "+FWD-FWD";
            }
        }
        source << line.label << "  " << line.mnemonic << " " << operand << "\n";
    }
    source << "        dummy\nFWD     db 0\n";
    return source.str();
}

// The bytes of crasm's S-records; each byte must be written once only.
Memory FromSRecords(const std::string& records) {
    Memory m = EmptyMemory();
    std::istringstream in(records);
    std::string record;
    while (std::getline(in, record)) {
        if (!record.empty() && record.back() == '\r') {
            record.pop_back();
        }
        if (record.empty() || record.rfind("S9", 0) == 0) {
            continue;
        }
        if (record.rfind("S1", 0) != 0 || record.size() < 10 || !IsHex(record.substr(2)) ||
            record.size() != 4 + 2 * static_cast<std::size_t>(HexValue(record.substr(2, 2)))) {
            ADD_FAILURE() << "not an S1 record: " << record;
            continue;
        }
        const int count = HexValue(record.substr(2, 2));
        int sum = 0;
        for (int k = 0; k <= count; ++k) {
            sum += HexValue(record.substr(2 + 2 * static_cast<std::size_t>(k), 2));
        }
        EXPECT_EQ(sum & 0xFF, 0xFF) << "bad checksum: " << record;
        const int address = HexValue(record.substr(4, 4));
        for (int k = 0; k < count - 3; ++k) {
            const int at = (address + k) & 0xFFFF;
            EXPECT_EQ(m[static_cast<std::size_t>(at)], -1) << "assembled twice: " << Hex4(at);
            m[static_cast<std::size_t>(at)] =
                HexValue(record.substr(8 + 2 * static_cast<std::size_t>(k), 2));
        }
    }
    return m;
}

// The number after `key` in crasm's listing, or -1 when it is missing.
int CountIn(const std::string& prn, const std::string& key) {
    const std::size_t at = prn.find("\n" + key);
    return at == std::string::npos ? -1 : std::atoi(prn.c_str() + at + 1 + key.size());
}

// The lines of crasm's listing that report a problem, with the line after each.
std::string Complaints(const std::string& prn) {
    std::istringstream in(prn);
    std::string text;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(">>>", 0) == 0) {
            text += line + "\n";
            if (std::getline(in, line)) {
                text += line + "\n";
            }
        }
    }
    return text;
}

// Assembles `source` with crasm in `dir`; a missing crasm or any error or
// warning fails the test.
Memory Assemble(const TempDir& dir, const std::string& source) {
    if (std::system("command -v crasm >/dev/null 2>&1") != 0) {
        ADD_FAILURE() << "crasm is not installed; the round trip needs it (apt-get install crasm)";
        return EmptyMemory();
    }
    WriteFile(dir / "RT.SRC", source);
    const std::string command =
        "cd '" + dir.path + "' && crasm -o RT.S19 RT.SRC >RT.PRN 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const std::string prn = ReadFile(dir / "RT.PRN");
    EXPECT_EQ(CountIn(prn, "ERRORS:"), 0) << Complaints(prn);
    EXPECT_EQ(CountIn(prn, "WARNINGS:"), 0) << Complaints(prn);
    return FromSRecords(ReadFile(dir / "RT.S19"));
}

std::string ByteText(int byte) {
    return byte < 0 ? "nothing" : Hex4(byte).substr(2);
}

// Every address must hold the same byte, or nothing, in both.
void ExpectSameMemory(const Memory& assembled, const Memory& loaded) {
    int differences = 0;
    std::string shown;
    for (std::size_t at = 0; at < loaded.size(); ++at) {
        if (assembled[at] != loaded[at]) {
            if (++differences <= 10) {
                shown += Hex4(static_cast<int>(at)) + ": loaded " + ByteText(loaded[at]) +
                         ", assembled " + ByteText(assembled[at]) + "\n";
            }
        }
    }
    EXPECT_EQ(differences, 0) << "first differences:\n" << shown;
}

TEST(RoundTrip, MonitorExampleAssemblesToItsImage) {
    TempDir dir;
    WriteFile(dir / "monitor.cmd", ReadFile(kExamples + "/monitor.cmd"));
    const std::string image = ReadFile(kExamples + "/monitor.bin");
    ASSERT_EQ(image.size(), 512U);
    WriteFile(dir / "monitor.bin", image);
    const RunResult r = RunDadazeBinary(dir.path, {"monitor.cmd", "MONITOR.ASM"});
    ASSERT_EQ(r.status, 0) << r.out;

    // monitor.cmd loads the image at FE00.
    const int origin = 0xFE00;
    Memory loaded = EmptyMemory();
    for (std::size_t k = 0; k < image.size(); ++k) {
        loaded[origin + k] = static_cast<unsigned char>(image[k]);
    }
    const Memory assembled =
        Assemble(dir, CrasmSource(ReadFile(dir / "MONITOR.ASM"), false, origin));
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
// space. Each region ends in three zero bytes: 00 is no opcode, so the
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
    const Memory assembled = Assemble(dir, CrasmSource(ReadFile(dir / "R.LST"), true, 0));
    ExpectSameMemory(assembled, loaded);
}

}  // namespace
}  // namespace dadaze::test
