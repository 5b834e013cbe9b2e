#include "crasm.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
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
        if (record.rfind("S1", 0) != 0 || record.size() < 10) {
            continue;
        }
        const int count = Hex(record.substr(2, 2));
        const int address = Hex(record.substr(4, 4));
        for (int k = 0; k < count - 3; ++k) {
            bytes[static_cast<std::uint16_t>(address + k)] = static_cast<std::uint8_t>(
                Hex(record.substr(8 + 2 * static_cast<std::size_t>(k), 2)));
        }
    }
    return bytes;
}

bool IsData(std::string mnemonic) {
    for (char& c : mnemonic) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return mnemonic == "db" || mnemonic == "dw" || mnemonic == "asc" || mnemonic == "ds" ||
           mnemonic == "ddb" || mnemonic == "dl";
}

bool IsUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// A listing line that carries bytes: "F800 8E01FF      22  COLD  lds #STACK",
// the address, the bytes, the line number, two blanks and the source.
bool SplitListingLine(const std::string& text, std::string& address, std::string& bytes,
                      std::string& source) {
    std::size_t at = 0;
    while (at < 4 && at < text.size() && IsUpperHex(text[at])) {
        ++at;
    }
    if (at != 4 || text.size() < 6 || text[4] != ' ' || !IsUpperHex(text[5])) {
        return false;
    }
    std::size_t end = 5;
    while (end < text.size() && IsUpperHex(text[end])) {
        ++end;
    }
    std::size_t number = end;
    while (number < text.size() && std::isspace(static_cast<unsigned char>(text[number])) != 0) {
        ++number;
    }
    std::size_t digits = number;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])) != 0) {
        ++digits;
    }
    if (number == end || digits == number || text.compare(digits, 2, "  ") != 0) {
        return false;
    }
    address = text.substr(0, 4);
    bytes = text.substr(5, end - 5);
    source = text.substr(digits + 2);
    return true;
}

// crasm's listing lines that carry code: address, bytes, line number, source.
std::map<std::uint16_t, int> ReadInstructions(const std::string& listing) {
    std::map<std::uint16_t, int> starts;
    std::istringstream in(listing);
    std::string text;
    while (std::getline(in, text)) {
        std::string address;
        std::string bytes;
        std::string source;
        if (!SplitListingLine(text, address, bytes, source)) {
            continue;
        }
        std::istringstream words(source);
        std::string first;
        std::string second;
        words >> first >> second;
        const bool labelled = !source.empty() && source[0] != ' ' && source[0] != '\t';
        const std::string mnemonic = labelled ? second : first;
        if (mnemonic.empty() || mnemonic == "=" || IsData(mnemonic)) {
            continue;
        }
        starts[static_cast<std::uint16_t>(Hex(address))] = static_cast<int>(bytes.length() / 2);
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
    const std::string command = "cd '" + dir.path + "' && crasm -o " + name + ".S19 " + name +
                                ".ASM >" + name + ".PRN 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const std::string listing = ReadFile(dir / (name + ".PRN"));
    if (listing.find("\nERRORS:       0") == std::string::npos ||
        listing.find("\nWARNINGS:     0") == std::string::npos) {
        ADD_FAILURE() << name << " does not assemble cleanly:\n" << listing;
        return result;
    }
    const std::map<std::uint16_t, std::uint8_t> bytes =
        ReadSRecords(ReadFile(dir / (name + ".S19")));
    if (bytes.empty()) {
        ADD_FAILURE() << name << " gave no bytes";
        return result;
    }
    result.low = bytes.begin()->first;
    result.high = bytes.rbegin()->first;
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
        if (line.size() >= 19 && line.compare(4, 3, "   ") == 0 &&
            line.compare(16, 3, "FCB") != 0) {
            starts[static_cast<std::uint16_t>(Hex(line.substr(0, 4)))] = true;
        }
    }
    return starts;
}

}  // namespace dadaze::test
