/*
 * Runs crasm on a source through the shell and turns its two outputs, S-records and a listing,
 * into a byte image and a map of instruction starts. The records give the bytes; the listing is
 * read only to tell instructions from data. Problems are reported as test failures and leave ok
 * false in the result, so a caller has to look at ok before it uses the image. Two separate text
 * readers serve listings with an address column and marked comment lines in a source.
 */
#include "crasm.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace dadaze::test {

namespace {

int Hex(const std::string& text) {
    return static_cast<int>(std::stoul(text, nullptr, 16));
}

// crasm's S1 records as address and byte pairs.
std::map<std::uint16_t, std::uint8_t> ReadSRecords(const std::string& text) {
    std::map<std::uint16_t, std::uint8_t> bytes;
    std::istringstream in(text);
    std::string record;
    while (std::getline(in, record)) {
        // The shortest S1 record has ten characters: the type, two count digits, four address
        // digits and two checksum digits. Other lines, such as a closing S9, are passed over.
        if (record.rfind("S1", 0) != 0 || record.size() < 10) {
            continue;
        }
        const int count = Hex(record.substr(2, 2));
        const int address = Hex(record.substr(4, 4));
        // The count covers two address bytes and the checksum besides the data, hence minus 3:
        // S1050200A9FF50 has count 5 and gives A9 at 0200 and FF at 0201.
        for (int k = 0; k < count - 3; ++k) {
            bytes[static_cast<std::uint16_t>(address + k)] = static_cast<std::uint8_t>(
                Hex(record.substr(8 + 2 * static_cast<std::size_t>(k), 2)));
        }
    }
    return bytes;
}

bool IsData(std::string mnemonic) {
    for (char& c : mnemonic) {
        // tolower is undefined for a negative char, so the character goes through unsigned char
        // first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return mnemonic == "db" || mnemonic == "dw" || mnemonic == "asc" || mnemonic == "ds" ||
           mnemonic == "ddb" || mnemonic == "dl";
}

bool IsUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One of crasm's listing lines that carry code: the address in four hex
// digits, a blank, the code bytes in hex, blanks, the line number, two
// blanks and the source. Read by hand rather than with std::regex, in which
// GCC 12 with the sanitizers sees uninitialised uses that are not there.
struct CodeLine {
    std::string address;
    std::string bytes;
    std::string source;
};

std::optional<CodeLine> ReadCodeLine(const std::string& text) {
    std::size_t at = 0;
    // Moves `at` past the characters that belong and returns how many there were. As `at` is
    // shared, the calls must follow the order of the columns.
    const auto skip = [&text, &at](bool (*belongs)(char)) {
        const std::size_t start = at;
        while (at < text.size() && belongs(text[at])) {
            ++at;
        }
        return at - start;
    };
    if (skip(IsUpperHex) != 4 || at == text.size() || text[at] != ' ') {
        return std::nullopt;
    }
    ++at;
    const std::size_t bytesStart = at;
    const std::size_t bytesLength = skip(IsUpperHex);
    // Evaluated left to right, each skip taking up where the last one stopped. "0200 A9FF   12  go
    // lda #$FF" gives 0200, A9FF and the source "go lda #$FF".
    if (bytesLength == 0 || skip(IsBlank) == 0 || skip(IsDigit) == 0 ||
        text.compare(at, 2, "  ") != 0) {
        return std::nullopt;
    }
    return CodeLine{text.substr(0, 4), text.substr(bytesStart, bytesLength), text.substr(at + 2)};
}

// crasm's listing lines that carry code: where each instruction starts and
// how long it is.
std::map<std::uint16_t, int> ReadInstructions(const std::string& listing) {
    std::map<std::uint16_t, int> starts;
    std::istringstream in(listing);
    std::string text;
    while (std::getline(in, text)) {
        const std::optional<CodeLine> line = ReadCodeLine(text);
        if (!line) {
            continue;
        }
        const std::string& source = line->source;
        std::istringstream words(source);
        std::string first;
        std::string second;
        words >> first >> second;
        // A source that starts in the first column starts with a label, so its mnemonic is the
        // second word. A label standing alone leaves the mnemonic empty and is skipped below.
        const bool labelled = !source.empty() && source[0] != ' ' && source[0] != '\t';
        const std::string mnemonic = labelled ? second : first;
        if (mnemonic.empty() || mnemonic == "=" || IsData(mnemonic)) {
            continue;
        }
        starts[static_cast<std::uint16_t>(Hex(line->address))] =
            static_cast<int>(line->bytes.size() / 2);
    }
    return starts;
}

}  // namespace

Assembly AssembleWithCrasm(const TempDir& dir, const std::string& name, const std::string& source) {
    Assembly result;
    if (std::system("command -v crasm >/dev/null 2>&1") != 0) {
        ADD_FAILURE() << "crasm is not installed (apt-get install crasm)";
        return result;
    }
    WriteFile(dir / (name + ".ASM"), source);
    // The cd affects the shell alone, not the test's own working directory. `name` goes in without
    // quotes, so it has to be a plain word.
    const std::string command = "cd '" + dir.path + "' && crasm -o " + name + ".S19 " + name +
                                ".ASM >" + name + ".PRN 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const std::string listing = ReadFile(dir / (name + ".PRN"));
    // The counts are matched together with their spacing, so a listing without the two summary
    // lines is refused as well.
    if (listing.find("\nERRORS:       0") == std::string::npos ||
        listing.find("\nWARNINGS:     0") == std::string::npos) {
        ADD_FAILURE() << name << " does not assemble cleanly:\n" << listing;
        return result;
    }
    const std::map<std::uint16_t, std::uint8_t> bytes =
        ReadSRecords(ReadFile(dir / (name + ".S19")));
    // The first and last addresses are taken from the map's ends below, which an empty map does
    // not have.
    if (bytes.empty()) {
        ADD_FAILURE() << name << " gave no bytes";
        return result;
    }
    result.low = bytes.begin()->first;
    result.high = bytes.rbegin()->first;
    // The counter is an int because a 16-bit one would wrap at FFFF and never pass `high`. Bytes
    // at 0200 and 0203 alone give a four-byte image with FF in the middle two.
    for (int a = result.low; a <= result.high; ++a) {
        const auto it = bytes.find(static_cast<std::uint16_t>(a));
        result.image.push_back(static_cast<char>(it == bytes.end() ? 0xFF : it->second));
    }
    WriteFile(dir / (name + ".BIN"), result.image);
    result.instructions = ReadInstructions(listing);
    result.ok = true;
    return result;
}

std::map<std::uint16_t, bool> ListedInstructions(const std::string& listing) {
    std::map<std::uint16_t, bool> starts;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        // The columns are fixed: address at 0, three blanks at 4, mnemonic at 16, so a line needs
        // 19 characters to hold one. FCB lines are data and are left out.
        if (line.size() >= 19 && line.compare(4, 3, "   ") == 0 &&
            line.compare(16, 3, "FCB") != 0) {
            starts[static_cast<std::uint16_t>(Hex(line.substr(0, 4)))] = true;
        }
    }
    return starts;
}

std::string FixtureUserLines(const std::string& source) {
    std::string lines;
    std::istringstream in(source);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(";@ ", 0) == 0) {
            lines += line.substr(3) + "\r\n";
        }
    }
    return lines;
}

}  // namespace dadaze::test
