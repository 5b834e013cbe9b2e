// The binary reader and its operator prompt, driven through the BinPlatform
// seam by a scripted system: reads that fail with a chosen error number or
// come back short, keys typed ahead and keys pressed at the prompt, a seek, a
// close or the open that fail. Either the loader reads an image through it
// (LoadImageFile, with memory that may already hold bytes where the image
// lands), or the reader's calls are made directly in a chosen order, reads
// past the end included. A model of the exchange, written from the reader's
// rules, says what the console must show (error lines, the prompt, the
// echoed letter, the loader's messages), which bytes arrive (512 zero bytes
// for an ignored block), how many reads are made, and how the run stops.
//
// The input is read as:
//   byte 0      bit 0: direct calls instead of the loader; bit 1: no terminal;
//               bit 2: the seek fails; bit 3: the close fails; bit 4: the
//               open fails; bit 5: memory already holds bytes; bit 6:
//               the terminal's mode cannot be restored after the prompt
//   byte 1      the error number of a failing seek, close or open (1 to 133)
//   bytes 2-3   the file's size, 0 to 4096
//   bytes 4-5   the load address
//   bytes 6-8   where memory already holds bytes (2 bytes) and how many
//   byte 9      how many reads are scripted (0 to 32), then one byte for each:
//               0 a plain read, 01-7F fails with that error number, 80-FF
//               gives at most (byte - 7F) bytes
//   then        for the direct calls: a count (0 to 255) and one bit per call
//               (0 BinEof, 1 BinReadByte), eight to a byte
//   the rest    the keys: at each prompt one byte whose low two bits are the
//               number of keys already waiting, those keys, then the keys
//               pressed; when they run out, the answer is A.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/memory_model.h"
#include "commandfile/image_loader.h"
#include "fuzz_input.h"
#include "harness.h"
#include "oracle.h"
#include "support/bin_file.h"
#include "support/run_stop.h"
#include "support/text_stream.h"

namespace {

using namespace dadaze;
using namespace dadaze::fuzz;

constexpr int kHandle = 42;
constexpr std::size_t kBlock = 512;
constexpr std::string_view kPrompt = "Abort, Retry or Ignore ? ";

struct Script {
    bool direct = false;
    bool terminal = true;
    bool skipFails = false;
    bool closeFails = false;
    bool openFails = false;
    bool preload = false;
    bool restoreFails = false;
    int failure = 1;  // errno of a failing seek, close, open or restore
    std::string content;
    std::uint16_t start = 0;
    std::uint16_t preloadStart = 0;
    int preloadLength = 0;
    std::vector<std::uint8_t> reads;
    std::vector<bool> calls;  // direct mode: false BinEof, true BinReadByte
    std::vector<std::uint8_t> keys;
};

Script ReadScript(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    Script s;
    const std::uint8_t flags = in.Byte();
    s.direct = (flags & 1) != 0;
    s.terminal = (flags & 2) == 0;
    s.skipFails = (flags & 4) != 0;
    s.closeFails = (flags & 8) != 0;
    s.openFails = (flags & 16) != 0;
    s.preload = (flags & 32) != 0;
    s.restoreFails = (flags & 64) != 0;
    s.failure = 1 + in.Byte() % 133;
    if (s.failure == ENOSPC || s.failure == EDQUOT) {
        s.failure = EIO;  // a full medium has a status of its own, for writes
    }
    const int high = in.Byte();
    const std::size_t length = static_cast<std::size_t>(high * 256 + in.Byte()) % 4097;
    for (std::size_t i = 0; i < length; ++i) {
        s.content.push_back(static_cast<char>(i % 251 + 1));  // never 0, unlike an ignored block
    }
    const int startHigh = in.Byte();
    s.start = static_cast<std::uint16_t>(startHigh * 256 + in.Byte());
    const int preloadHigh = in.Byte();
    s.preloadStart = static_cast<std::uint16_t>(preloadHigh * 256 + in.Byte());
    s.preloadLength = in.Byte();
    for (int n = in.Byte() % 33; n > 0; --n) {
        s.reads.push_back(in.Byte());
    }
    const int calls = in.Byte();
    std::uint8_t bits = 0;
    for (int i = 0; i < calls; ++i) {
        if (i % 8 == 0) {
            bits = in.Byte();
        }
        s.calls.push_back(((bits >> (i % 8)) & 1) != 0);
    }
    while (in.at < in.size) {
        s.keys.push_back(in.Byte());
    }
    return s;
}

// The scripted system behind the BinPlatform. Plain function pointers reach
// it, so it is one record that each run starts afresh.
struct FakeSystem {
    const Script* script = nullptr;
    const std::string* console = nullptr;
    std::size_t position = 0;
    std::size_t nextRead = 0;
    int reads = 0;
    bool fileOpen = false;
    std::size_t nextKey = 0;
    std::string waiting;
    bool keyboardOpen = false;
    int keyboardOpens = 0;
    int keyboardCloses = 0;
    std::string violation;  // the first rule of the system that the reader broke

    void Violate(const char* what) {
        if (violation.empty()) {
            violation = what;
        }
    }
    std::uint8_t NextKey() { return nextKey < script->keys.size() ? script->keys[nextKey++] : 'A'; }
};

FakeSystem fake;

int FakeOpen(const char*) {
    if (fake.fileOpen) {
        fake.Violate("a second open while the file is open");
    }
    if (fake.script->openFails) {
        errno = fake.script->failure;
        return -1;
    }
    fake.fileOpen = true;
    return kHandle;
}

std::ptrdiff_t FakeRead(int fd, void* into, std::size_t count) {
    if (fd != kHandle || !fake.fileOpen) {
        fake.Violate("a read of a handle that is not open");
    }
    if (count != kBlock) {
        fake.Violate("a read of other than 512 bytes");
    }
    ++fake.reads;
    const Script& s = *fake.script;
    const std::uint8_t entry = fake.nextRead < s.reads.size() ? s.reads[fake.nextRead++] : 0;
    if (entry >= 1 && entry <= 0x7F) {
        errno = entry;
        return -1;
    }
    std::size_t n = fake.position < s.content.size() ? s.content.size() - fake.position : 0;
    n = std::min(n, count);
    if (entry >= 0x80) {
        n = std::min<std::size_t>(n, entry - 0x7F);
    }
    s.content.copy(static_cast<char*>(into), n, std::min(fake.position, s.content.size()));
    fake.position += n;
    return static_cast<std::ptrdiff_t>(n);
}

bool FakeSkip(int fd, long count) {
    if (fd != kHandle || count != static_cast<long>(kBlock)) {
        fake.Violate("a seek other than 512 bytes forward in the open file");
    }
    if (fake.script->skipFails) {
        errno = fake.script->failure;
        return false;
    }
    fake.position += kBlock;
    return true;
}

int FakeClose(int fd) {
    if (fd != kHandle || !fake.fileOpen) {
        fake.Violate("a close of a handle that is not open");
    }
    fake.fileOpen = false;
    if (fake.script->closeFails) {
        errno = fake.script->failure;
        return -1;
    }
    return 0;
}

bool FakeOpenKeyboard() {
    if (!fake.script->terminal) {
        return false;
    }
    if (fake.keyboardOpen) {
        fake.Violate("the keyboard opened twice");
    }
    fake.keyboardOpen = true;
    ++fake.keyboardOpens;
    fake.waiting.clear();
    for (int n = fake.NextKey() & 3; n > 0; --n) {
        fake.waiting.push_back(static_cast<char>(fake.NextKey()));
    }
    return true;
}

bool FakeCloseKeyboard() {
    if (!fake.keyboardOpen) {
        fake.Violate("the keyboard closed while not open");
    }
    fake.keyboardOpen = false;
    ++fake.keyboardCloses;
    if (fake.script->restoreFails) {
        errno = fake.script->failure;
        return false;
    }
    return true;
}

bool FakeKeyWaiting() {
    if (!fake.keyboardOpen) {
        fake.Violate("a key looked for while the keyboard is not open");
    }
    return !fake.waiting.empty();
}

std::uint8_t FakeGetKey() {
    if (!fake.keyboardOpen) {
        fake.Violate("a key taken while the keyboard is not open");
    }
    if (!fake.waiting.empty()) {
        const auto key = static_cast<std::uint8_t>(fake.waiting.front());
        fake.waiting.erase(0, 1);
        return key;
    }
    const std::string& shown = *fake.console;
    if (shown.size() < kPrompt.size() ||
        shown.compare(shown.size() - kPrompt.size(), kPrompt.size(), kPrompt) != 0) {
        fake.Violate("a pressed key taken before the prompt was on the console");
    }
    return fake.NextKey();
}

const BinPlatform kScriptedPlatform = {
    FakeOpen,         FakeRead,          FakeSkip,       FakeClose,
    FakeOpenKeyboard, FakeCloseKeyboard, FakeKeyWaiting, FakeGetKey,
};

// The model of the exchange: the reader's rules run over the same script.
struct Model {
    const Script* s = nullptr;  // the script that the fake system also follows
    std::string console;
    std::optional<int> stop;
    bool restoreFailed = false;  // the stop then writes a run-time message of its own
    int reads = 0;
    std::size_t position = 0;
    std::size_t nextRead = 0;
    std::size_t nextKey = 0;
    std::string block;
    std::size_t next = 0;  // index of the next byte of block

    std::uint8_t NextKey() { return nextKey < s->keys.size() ? s->keys[nextKey++] : 'A'; }

    char Ask() {
        console += kPrompt;
        char answer = 'A';  // without a terminal no one can answer: Abort
        if (s->terminal) {
            for (int n = NextKey() & 3; n > 0; --n) {
                NextKey();  // typed before the prompt: thrown away
            }
            for (;;) {
                std::uint8_t key = NextKey();
                if (key >= 'a' && key <= 'z') {
                    key = static_cast<std::uint8_t>(key - 'a' + 'A');
                }
                if (key == 'A' || key == 'R' || key == 'I') {
                    answer = static_cast<char>(key);
                    break;
                }
            }
        }
        console += answer;
        console += "\r\n";
        // A terminal left without echo ends the run, whatever the answer.
        if (s->terminal && s->restoreFails) {
            restoreFailed = true;
            stop = s->failure;
        }
        return answer;
    }

    void Fill() {
        for (;;) {
            ++reads;
            const std::uint8_t entry = nextRead < s->reads.size() ? s->reads[nextRead++] : 0;
            if (entry >= 1 && entry <= 0x7F) {
                console += "File Read Error code " + std::to_string(entry) + "\r\n";
                const char answer = Ask();
                if (stop) {
                    return;
                }
                if (answer == 'A') {
                    stop = entry;
                    return;
                }
                if (answer == 'R') {
                    continue;
                }
                if (s->skipFails) {
                    console += "File Seek Error code " + std::to_string(s->failure) + "\r\n";
                    stop = s->failure;
                    return;
                }
                position += kBlock;
                block.assign(kBlock, '\0');
                next = 0;
                return;
            }
            std::size_t n = position < s->content.size() ? s->content.size() - position : 0;
            n = std::min(n, kBlock);
            if (entry >= 0x80) {
                n = std::min<std::size_t>(n, entry - 0x7F);
            }
            block = s->content.substr(std::min(position, s->content.size()), n);
            position += n;
            next = 0;
            return;
        }
    }

    // BinEof: true at the end of the file; a refill when the block is spent.
    bool AtEnd() {
        if (next < block.size()) {
            return false;
        }
        Fill();
        return !stop && block.empty();
    }

    std::uint8_t ReadByte() {
        if (next >= block.size()) {
            Fill();
            if (stop) {
                return 0;
            }
            if (block.empty()) {
                console += "File Error - EOF encountered while reading.\r\n";
                stop = 1;
                return 0;
            }
        }
        return static_cast<std::uint8_t>(block[next++]);
    }

    bool Open() {
        if (s->openFails) {
            console += "File Open/Create Error code " + std::to_string(s->failure) + "\r\n";
            stop = s->failure;
            return false;
        }
        return true;
    }

    void Close() {
        if (s->closeFails) {
            console += "File Close Error code " + std::to_string(s->failure) + "\r\n";
            stop = s->failure;
        }
    }
};

std::string imagePath;  // the image file on tmpfs, which the size query reads

struct Outcome {
    std::string console;
    std::optional<int> stop;
    std::string taken;  // direct mode: what each call gave, in order
};

void CheckExchange(const Outcome& outcome, Model& model) {
    if (model.restoreFailed) {
        // The stop's own message, whose wording is the program's, on one line.
        const std::string_view shown = outcome.console;
        Require(shown.size() > model.console.size() + 2 &&
                    shown.substr(shown.size() - 2) == "\r\n" &&
                    shown.find("\r\n", model.console.size()) == shown.size() - 2,
                "one line of its own for a stop after the terminal was not restored");
        RequireSameText(shown.substr(0, model.console.size()), model.console,
                        "the console against the model of the exchange");
    } else {
        RequireSameText(outcome.console, model.console,
                        "the console against the model of the exchange");
    }
    Require(outcome.stop == model.stop, "how the run stops, against the model");
    if (!fake.violation.empty()) {
        std::fprintf(stderr, "%s\n", fake.violation.c_str());
        Require(false, "the reader broke a rule of the system");
    }
    Require(fake.reads == model.reads, "the number of reads against the model");
    Require(!fake.keyboardOpen && fake.keyboardOpens == fake.keyboardCloses,
            "the keyboard is handed back after every prompt");
}

void RunDirect(const Script& s) {
    Outcome outcome;
    Model model;
    model.s = &s;
    std::string modelTaken;
    auto console = std::make_unique<TextOut>();
    OpenTextOutCapture(*console, outcome.console);
    fake.console = &outcome.console;
    try {
        BinFile file;
        BinOpen(file, imagePath, *console, kScriptedPlatform);
        for (bool read : s.calls) {
            outcome.taken.push_back(read ? static_cast<char>(BinReadByte(file))
                                         : static_cast<char>(BinEof(file) ? 'E' : 'M'));
        }
        BinClose(file);
    } catch (const RunStop& stop) {
        FlushTextOut(*console);
        if (!stop.message.empty()) {
            outcome.console += stop.message + "\r\n";
        }
        outcome.stop = stop.status;
    }
    FlushTextOut(*console);

    if (model.Open()) {
        for (bool read : s.calls) {
            const char taken = read ? static_cast<char>(model.ReadByte())
                                    : static_cast<char>(model.AtEnd() ? 'E' : 'M');
            if (model.stop) {
                break;
            }
            modelTaken.push_back(taken);
        }
        if (!model.stop) {
            model.Close();
        }
    }
    CheckExchange(outcome, model);
    if (!model.stop) {
        RequireEqual(outcome.taken, modelTaken, "what the reader's calls gave");
    }
}

void RunLoader(const Script& s) {
    Outcome outcome;
    Model model;
    model.s = &s;
    auto ws = std::make_unique<Workspace>();
    auto console = std::make_unique<TextOut>();
    OpenTextOutCapture(*console, outcome.console);
    fake.console = &outcome.console;
    ws->console = console.get();
    ws->binPlatform = &kScriptedPlatform;
    SetUpMemory(*ws);
    std::vector<bool> loaded(0x10000, false);
    std::vector<std::uint8_t> bytes(0x10000, 0);
    if (s.preload) {
        for (int i = 0; i < s.preloadLength; ++i) {
            const auto a = static_cast<std::uint16_t>(s.preloadStart + i);
            SetByte(*ws, a, 0xEE);
            SetState(*ws, a, AddressState::Loaded);
            bytes[a] = 0xEE;
            loaded[a] = true;
        }
    }
    try {
        LoadImageFile(*ws, imagePath, s.start);
        FlushTextOut(*console);
    } catch (const RunStop& stop) {
        FlushTextOut(*console);
        if (!stop.message.empty()) {
            outcome.console += stop.message + "\r\n";
        }
        outcome.stop = stop.status;
    }

    bool errors = false;
    if (s.content.empty()) {
        model.console += " Error - File missing or empty : " + imagePath + "\r\n";
        errors = true;
    } else if (model.Open()) {
        bool wrapped = false;
        bool overlap = false;
        std::uint16_t address = s.start;
        while (!model.AtEnd() && !model.stop) {
            const std::uint8_t byte = model.ReadByte();
            overlap = overlap || loaded[address];
            bytes[address] = byte;
            loaded[address] = true;
            ++address;
            wrapped = wrapped || address == 0;
        }
        if (!model.stop) {
            if (wrapped && address != 0) {
                model.console += " Error - Address overflow, loading file : " + imagePath + "\r\n";
            }
            if (overlap) {
                model.console += " Error - Data overlap, loading file : " + imagePath + "\r\n";
            }
            errors = (wrapped && address != 0) || overlap;
            model.Close();
        }
    }
    CheckExchange(outcome, model);
    if (model.stop) {
        return;  // the run ends there: what memory holds is seen by no one
    }
    Require(ws->sourceErrors == errors, "sourceErrors against the model");
    for (std::uint32_t a = 0; a < 0x10000; ++a) {
        const auto address = static_cast<std::uint16_t>(a);
        Require((StateAt(*ws, address) != AddressState::Unloaded) == loaded[a],
                "loaded addresses against the model");
        if (loaded[a]) {
            Require(ByteAt(*ws, address) == bytes[a], "loaded bytes against the model");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    imagePath = MakeScratchRoot().path + "/image.bin";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Script script = ReadScript(data, size);
    // The size query and the name lookup see the real file system.
    WriteFileOrFail(imagePath, script.content);
    fake = FakeSystem{};
    fake.script = &script;
    if (script.direct) {
        RunDirect(script);
    } else {
        RunLoader(script);
    }
    return 0;
}
