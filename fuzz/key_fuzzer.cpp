// The key scanner on its own: ScanKey, which tells where the first key ends
// in the bytes that a terminal sent and which code it gives. Each input is
// used twice:
//  - as a list of keys to type: plain characters, the Escape key, control
//    sequences of cursor and function keys (ESC [ ..., ESC O ..., and the
//    Linux console's ESC [ [ x); their bytes, scanned key by key as the
//    keyboard does, must give back exactly those keys, with 0 for every
//    sequence and 1B for Escape;
//  - as raw bytes: every prefix must scan as the documented rules say, and
//    a key once complete must not change when more bytes follow.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "oracle.h"
#include "support/keyboard.h"

namespace {

using namespace dadaze;
using namespace dadaze::fuzz;

constexpr std::uint8_t kEsc = 0x1B;

struct Key {
    std::vector<std::uint8_t> bytes;
    std::uint8_t code;
};

std::uint8_t Final(std::uint8_t b) {
    return static_cast<std::uint8_t>(0x40 + b % 63);  // 40 to 7E
}

std::uint8_t Parameter(std::uint8_t b) {
    return static_cast<std::uint8_t>(0x30 + b % 16);  // 30 to 3F: digits, ";", "?"
}

// The keys that the input asks for. After the Escape key, a key whose bytes
// begin with "[" or "O" would make one sequence with it, so it is changed.
std::vector<Key> KeysOf(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    std::vector<Key> keys;
    while (!in.Empty()) {
        const std::uint8_t kind = in.Byte() % 6;
        Key key;
        if (kind <= 2) {
            std::uint8_t b = in.Byte();
            if (b == kEsc) {
                b = 'e';
            }
            if (!keys.empty() && keys.back().bytes == std::vector<std::uint8_t>{kEsc} &&
                (b == '[' || b == 'O')) {
                b = static_cast<std::uint8_t>(b + 1);
            }
            key = {{b}, b};
        } else if (kind == 3) {
            key = {{kEsc}, kEsc};
        } else if (kind == 4) {
            key = {{kEsc, '['}, 0};
            for (int n = in.Byte() % 4; n > 0; --n) {
                key.bytes.push_back(Parameter(in.Byte()));
            }
            std::uint8_t last = Final(in.Byte());
            if (key.bytes.size() == 2 && last == '[') {
                last = 'A';  // ESC [ [ is the Linux console's form, typed below
            }
            key.bytes.push_back(last);
        } else {
            const std::uint8_t form = in.Byte();
            if (form % 2 == 0) {
                key = {{kEsc, 'O', Final(in.Byte())}, 0};
            } else {
                key = {{kEsc, '[', '[', static_cast<std::uint8_t>('A' + form / 2 % 5)}, 0};
            }
        }
        keys.push_back(key);
    }
    return keys;
}

void CheckTyping(const std::uint8_t* data, std::size_t size) {
    const std::vector<Key> keys = KeysOf(data, size);
    std::vector<std::uint8_t> sent;
    for (const Key& key : keys) {
        sent.insert(sent.end(), key.bytes.begin(), key.bytes.end());
    }
    std::size_t at = 0;
    for (const Key& key : keys) {
        const std::span<const std::uint8_t> rest(sent.data() + at, sent.size() - at);
        KeyScan scan = ScanKey(rest, false);
        if (scan.length == 0) {
            // Nothing more comes: only a lone Escape at the very end waits.
            Require(key.bytes.size() == 1 && key.code == kEsc && at + 1 == sent.size(),
                    "a complete key read as incomplete");
            scan = ScanKey(rest, true);
        }
        Require(scan.length == key.bytes.size(), "a typed key's length");
        Require(scan.code == key.code, "a typed key's code");
        at += scan.length;
    }
    Require(at == sent.size(), "every byte typed belongs to a key");
}

// The documented rules, for any bytes: nothing yet for no bytes; a byte other
// than ESC is its own key; ESC alone waits, unless nothing followed in
// time; ESC then anything but "[" or "O" is the Escape key; ESC [ [ and one
// byte is a Linux console function key; otherwise ESC [ or ESC O, any bytes
// 20-3F, and a final byte 40-7E make one sequence, and a byte outside both
// ranges ends the sequence before it.
std::optional<KeyScan> Rules(std::span<const std::uint8_t> b, bool alone) {
    if (b.empty()) {
        return std::nullopt;
    }
    if (b[0] != kEsc) {
        return KeyScan{1, b[0]};
    }
    if (b.size() == 1) {
        return alone ? std::optional<KeyScan>(KeyScan{1, kEsc}) : std::nullopt;
    }
    if (b[1] != '[' && b[1] != 'O') {
        return KeyScan{1, kEsc};
    }
    if (b[1] == '[' && b.size() >= 3 && b[2] == '[') {
        return b.size() >= 4 ? std::optional<KeyScan>(KeyScan{4, 0}) : std::nullopt;
    }
    std::size_t at = 2;
    while (at < b.size() && b[at] >= 0x20 && b[at] <= 0x3F) {
        ++at;
    }
    if (at == b.size()) {
        return std::nullopt;
    }
    return KeyScan{b[at] >= 0x40 && b[at] <= 0x7E ? at + 1 : at, 0};
}

void CheckBytes(const std::uint8_t* data, std::size_t size) {
    const std::size_t limit = std::min<std::size_t>(size, 64);
    for (bool alone : {false, true}) {
        std::optional<KeyScan> first;
        for (std::size_t n = 0; n <= limit; ++n) {
            const std::span<const std::uint8_t> prefix(data, n);
            const KeyScan scan = ScanKey(prefix, alone);
            const std::optional<KeyScan> rule = Rules(prefix, alone);
            Require(scan.length == (rule ? rule->length : 0), "a key's length by the rules");
            Require(scan.code == (rule ? rule->code : 0), "a key's code by the rules");
            Require(scan.length <= n, "a key longer than the bytes");
            if (!alone && first) {
                Require(scan.length == first->length && scan.code == first->code,
                        "a complete key changed when more bytes came");
            }
            if (scan.length > 0 && !first) {
                first = scan;
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckTyping(data, size);
    CheckBytes(data, size);
    return 0;
}
