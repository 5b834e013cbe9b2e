/*
 * Compares a program's memory before and after a round trip: one memory is filled from the loaded
 * image, the other from the S-records that crasm makes of a source. Cells are ints so that -1, for
 * nothing there, stays apart from the byte values 0 to 255. Problems are recorded as test failures
 * without stopping, so Assemble can hand back an empty or partly filled memory.
 */
#include "reassembly.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace dadaze::test {

namespace {

bool IsHex(const std::string& text) {
    // Empty text is refused because std::stoul throws on it. Small letters do not count as hex
    // here.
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

// The number after `key` in crasm's listing, or -1 when it is missing.
int CountIn(const std::string& prn, const std::string& key) {
    // The key is looked for at the start of a line; the 1 added below steps over the newline, and
    // atoi skips the blanks before the number.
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

std::string ByteText(int byte) {
    return byte < 0 ? "nothing" : Hex4(byte).substr(2);
}

}  // namespace

Memory EmptyMemory() {
    Memory m;
    // The fill is needed because zero is a real byte value and cannot stand for an empty cell.
    m.fill(-1);
    return m;
}

Memory LoadedMemory(const std::string& image, int start) {
    Memory m = EmptyMemory();
    for (std::size_t k = 0; k < image.size(); ++k) {
        // Three bytes loaded at FFFE land at FFFE, FFFF and 0000. Going through unsigned char
        // keeps a byte FF at 255 instead of turning it into -1.
        m[(static_cast<std::size_t>(start) + k) & 0xFFFF] = static_cast<unsigned char>(image[k]);
    }
    return m;
}

Memory FromSRecords(const std::string& records) {
    Memory m = EmptyMemory();
    std::istringstream in(records);
    std::string record;
    while (std::getline(in, record)) {
        // getline takes off the LF only, and a CR left behind would upset the length check below.
        if (!record.empty() && record.back() == '\r') {
            record.pop_back();
        }
        if (record.empty() || record.rfind("S9", 0) == 0) {
            continue;
        }
        // The hex check comes before HexValue, which would throw on other text. A count of 5 calls
        // for 4 + 10 = 14 characters.
        if (record.rfind("S1", 0) != 0 || record.size() < 10 || !IsHex(record.substr(2)) ||
            record.size() != 4 + 2 * static_cast<std::size_t>(HexValue(record.substr(2, 2)))) {
            ADD_FAILURE() << "not an S1 record: " << record;
            continue;
        }
        const int count = HexValue(record.substr(2, 2));
        int sum = 0;
        // Count, address, data and checksum bytes add up to FF in the low byte: for S1050200A9FF50
        // the sum is 1FF.
        for (int k = 0; k <= count; ++k) {
            sum += HexValue(record.substr(2 + 2 * static_cast<std::size_t>(k), 2));
        }
        EXPECT_EQ(sum & 0xFF, 0xFF) << "bad checksum: " << record;
        const int address = HexValue(record.substr(4, 4));
        for (int k = 0; k < count - 3; ++k) {
            const int at = (address + k) & 0xFFFF;
            // A cell that is no longer -1 was written by an earlier byte. The clash is reported
            // and the later byte is kept.
            EXPECT_EQ(m[static_cast<std::size_t>(at)], -1) << "assembled twice: " << Hex4(at);
            m[static_cast<std::size_t>(at)] =
                HexValue(record.substr(8 + 2 * static_cast<std::size_t>(k), 2));
        }
    }
    return m;
}

// warning fails the test.
Memory Assemble(const TempDir& dir, const std::string& source) {
    if (std::system("command -v crasm >/dev/null 2>&1") != 0) {
        ADD_FAILURE() << "crasm is not installed; the round trip needs it (apt-get install crasm)";
        return EmptyMemory();
    }
    WriteFile(dir / "RT.SRC", source);
    const std::string command =
        "cd '" + dir.path + "' && crasm -o RT.S19 RT.SRC >RT.PRN 2>/dev/null";
    // A bad exit status does not end the work here, so the checks below can still show crasm's own
    // complaints.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const std::string prn = ReadFile(dir / "RT.PRN");
    EXPECT_EQ(CountIn(prn, "ERRORS:"), 0) << Complaints(prn);
    EXPECT_EQ(CountIn(prn, "WARNINGS:"), 0) << Complaints(prn);
    return FromSRecords(ReadFile(dir / "RT.S19"));
}

void ExpectSameMemory(const Memory& assembled, const Memory& loaded) {
    int differences = 0;
    std::string shown;
    for (std::size_t at = 0; at < loaded.size(); ++at) {
        if (assembled[at] != loaded[at]) {
            // Every difference is counted, but only the first ten are listed, to keep the failure
            // message readable.
            if (++differences <= 10) {
                shown += Hex4(static_cast<int>(at)) + ": loaded " + ByteText(loaded[at]) +
                         ", assembled " + ByteText(assembled[at]) + "\n";
            }
        }
    }
    EXPECT_EQ(differences, 0) << "first differences:\n" << shown;
}

}  // namespace dadaze::test
