// Writes the images that dadaze-suggest is timed on, each with its command
// file: dense code that its vectors hardly reach, in several sizes, so that
// nearly all of it is left for the finders and their trial traces; the
// head of such an image without its vectors; 64 KB of zeros with a vector;
// random bytes. Made the same way on every run.
//
// Usage: suggest_images DIR

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/opcode_table.h"
#include "bench_random.h"

namespace {

using dadaze::bench::Random;

constexpr std::uint8_t kRts = 0x39;
constexpr std::uint8_t kJmpExtended = 0x7E;
constexpr std::uint8_t kJsrExtended = 0xBD;

int LengthOf(std::uint8_t opcode) {
    return 1 + dadaze::OperandLengthOf(dadaze::ClassOf(opcode));
}

// Defined opcodes that neither branch, jump, call nor end a path.
std::vector<std::uint8_t> PlainOpcodes() {
    std::vector<std::uint8_t> plain;
    for (int value = 0; value < 256; ++value) {
        const auto opcode = static_cast<std::uint8_t>(value);
        const dadaze::AddrClass addrClass = dadaze::ClassOf(opcode);
        const bool flow = opcode == 0x39 || opcode == 0x3B || opcode == 0x3F || opcode == 0x3E ||
                          opcode == 0x6E || opcode == 0xAD || opcode == kJmpExtended ||
                          opcode == kJsrExtended || opcode == 0x8D;
        if (addrClass != dadaze::AddrClass::Undefined && addrClass != dadaze::AddrClass::Relative &&
            !flow) {
            plain.push_back(opcode);
        }
    }
    return plain;
}

std::vector<std::uint8_t> BranchOpcodes() {
    std::vector<std::uint8_t> branches;
    for (int value = 0x20; value <= 0x2F; ++value) {
        if (dadaze::ClassOf(static_cast<std::uint8_t>(value)) == dadaze::AddrClass::Relative) {
            branches.push_back(static_cast<std::uint8_t>(value));
        }
    }
    return branches;
}

// `size` bytes of code loaded so that it ends at FFFF: random valid
// instructions, a fifth of them branches and a tenth JSR or JMP to
// instruction starts of the image, and the four vectors at its end all
// pointing at one RTS, so that the trace reaches next to nothing.
std::vector<std::uint8_t> DenseCode(std::size_t size) {
    Random random{0x6801u};
    const std::vector<std::uint8_t> plain = PlainOpcodes();
    const std::vector<std::uint8_t> branches = BranchOpcodes();
    const std::uint32_t base = static_cast<std::uint32_t>(0x10000 - size);
    const std::size_t codeEnd = size - 9;  // an RTS, then the vectors
    std::vector<std::uint8_t> bytes(size, 0x01);
    std::vector<std::uint32_t> starts;
    std::vector<std::size_t> branchAt;
    std::vector<std::size_t> wordAt;
    std::size_t at = 0;
    while (at + 3 <= codeEnd) {
        starts.push_back(base + static_cast<std::uint32_t>(at));
        const std::uint32_t roll = random.Below(100);
        std::uint8_t opcode;
        if (roll < 20) {
            opcode = branches[random.Below(static_cast<std::uint32_t>(branches.size()))];
            branchAt.push_back(at);
        } else if (roll < 30) {
            opcode = random.Below(2) == 0 ? kJsrExtended : kJmpExtended;
            wordAt.push_back(at);
        } else {
            opcode = plain[random.Below(static_cast<std::uint32_t>(plain.size()))];
        }
        bytes[at] = opcode;
        for (int k = 1; k < LengthOf(opcode); ++k) {
            bytes[at + static_cast<std::size_t>(k)] = random.Byte();
        }
        at += static_cast<std::size_t>(LengthOf(opcode));
    }
    for (const std::size_t b : branchAt) {
        // An instruction start within reach of the branch, at random.
        const std::uint32_t from = base + static_cast<std::uint32_t>(b) + 2;
        const auto first =
            std::lower_bound(starts.begin(), starts.end(), from >= 128 ? from - 128 : 0);
        const auto last = std::upper_bound(starts.begin(), starts.end(), from + 127);
        const auto span = static_cast<std::uint32_t>(last - first);
        const std::uint32_t target = span == 0 ? from : *(first + random.Below(span));
        bytes[b + 1] = static_cast<std::uint8_t>(target - from);
    }
    for (const std::size_t w : wordAt) {
        const std::uint32_t target =
            starts[random.Below(static_cast<std::uint32_t>(starts.size()))];
        bytes[w + 1] = static_cast<std::uint8_t>(target >> 8);
        bytes[w + 2] = static_cast<std::uint8_t>(target);
    }
    const std::uint32_t rts = base + static_cast<std::uint32_t>(size - 9);
    bytes[size - 9] = kRts;
    for (std::size_t v = size - 8; v < size; v += 2) {
        bytes[v] = static_cast<std::uint8_t>(rts >> 8);
        bytes[v + 1] = static_cast<std::uint8_t>(rts);
    }
    return bytes;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

std::string Hex4(std::uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

bool WriteImage(const std::string& dir, const std::string& name,
                const std::vector<std::uint8_t>& bytes, std::uint32_t loadAt,
                const std::string& extraLines) {
    const std::string image(bytes.begin(), bytes.end());
    return WriteFile(dir + "/" + name + ".BIN", image) &&
           WriteFile(dir + "/" + name + ".CMD",
                     "LOAD " + name + ".BIN " + Hex4(loadAt) + "\r\n" + extraLines);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: suggest_images DIR\n");
        return 1;
    }
    const std::string dir = argv[1];
    bool ok = true;
    for (const std::size_t kb : {8U, 16U, 32U, 48U, 56U, 64U}) {
        const std::size_t size = kb * 1024;
        char name[16];
        std::snprintf(name, sizeof name, "DENSE%02zu", kb);
        ok = ok &&
             WriteImage(dir, name, DenseCode(size), static_cast<std::uint32_t>(0x10000 - size), "");
    }
    // The first 16 KB of the 64 KB image, loaded at 0000: no vector is loaded.
    std::vector<std::uint8_t> head = DenseCode(64 * 1024);
    head.resize(16 * 1024);
    ok = ok && WriteImage(dir, "HEAD16", head, 0, "");
    ok = ok && WriteImage(dir, "ZEROS64", std::vector<std::uint8_t>(0x10000, 0), 0, "RST 1000\r\n");
    Random random{0x6801u};
    std::vector<std::uint8_t> noise(0x10000);
    for (std::uint8_t& byte : noise) {
        byte = random.Byte();
    }
    ok = ok && WriteImage(dir, "NOISE64", noise, 0, "");
    if (!ok) {
        std::fprintf(stderr, "suggest_images: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
