#include <cstdint>

#include "support/keyboard.h"

namespace dadaze {

namespace {

constexpr std::uint8_t kEscape = 0x1B;

bool IsParameterOrIntermediate(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x3F;
}
bool IsFinal(std::uint8_t byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

}  // namespace

KeyScan ScanKey(std::span<const std::uint8_t> bytes, bool escapeStandsAlone) {
    constexpr KeyScan kIncomplete{0, 0};
    if (bytes.empty()) {
        return kIncomplete;
    }
    if (bytes[0] != kEscape) {
        return {1, bytes[0]};
    }
    if (bytes.size() == 1) {
        return escapeStandsAlone ? KeyScan{1, kEscape} : kIncomplete;
    }
    // ESC [ opens a control sequence, ESC O a single-shift one; ESC before
    // anything else is the Escape key, and the byte after it is a key of its own.
    if (bytes[1] != '[' && bytes[1] != 'O') {
        return {1, kEscape};
    }
    std::size_t at = 2;
    // The Linux console sends F1 to F5 as ESC [ [ and one more letter.
    if (bytes[1] == '[' && at < bytes.size() && bytes[at] == '[') {
        return bytes.size() > 3 ? KeyScan{4, 0} : kIncomplete;
    }
    while (at < bytes.size() && IsParameterOrIntermediate(bytes[at])) {
        ++at;
    }
    if (at == bytes.size()) {
        return kIncomplete;
    }
    // A sequence broken off by a byte that cannot belong to it ends before
    // that byte, which then starts the next key.
    return {IsFinal(bytes[at]) ? at + 1 : at, 0};
}

}  // namespace dadaze
