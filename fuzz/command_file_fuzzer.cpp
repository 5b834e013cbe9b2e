// Arbitrary bytes as a command file, run in-process from the command line on.
// The run takes place in a scratch folder that holds a few small images (and
// a FIFO, a symbolic link loop, a directory) for LOAD lines to name. The
// fuzzer works out on its own which bytes the LOAD lines must bring into
// memory and checks the listing against that, the console against the
// program's messages, and the exit status.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver.h"
#include "oracle.h"
#include "support/dos_names.h"
#include "support/run_stop.h"
#include "support/text_stream.h"

namespace {

using namespace dadaze;

constexpr const char* kCommandName = "CMD";
constexpr const char* kListingName = "OUT.LST";

std::string scratch;  // the scratch folder, absolute
int homeFd = -1;      // the folder the fuzzer was started in

void WriteBytes(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    fuzz::Require(fd >= 0, "cannot create a scratch file");
    fuzz::Require(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
                  "cannot write a scratch file");
    ::close(fd);
}

std::string ReadBytes(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return bytes;
    }
    char block[4096];
    ssize_t n;
    while ((n = ::read(fd, block, sizeof block)) > 0) {
        bytes.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

std::string Ramp(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    return bytes;
}

// The images, as names and bytes; a LOAD line reaches them by any letter case.
const std::vector<std::pair<std::string, std::string>>& Images() {
    static const std::vector<std::pair<std::string, std::string>> images = {
        {"code.bin", std::string("\x8E\x01\xFF\xCE\x10\x20\x96\x40\xA7\x00\xC6\x08\xBD\x10\x14\x5A"
                                 "\x26\xFA\x20\xFE\xB6\x10\x1C\x39\x00\x01\x02\x03\x41\x42\x43\x44"
                                 "\x45\x46\x47\x48\x49\x4A",
                                 38)},
        {"ramp.bin", Ramp(256)},
        {"vectors.bin", std::string("\x10\x00\x10\x03\x10\x0C\x10\x12", 8)},
        {"one.bin", std::string("\x39", 1)},
        {"empty.bin", std::string()},
        {"Mixed.Bin", std::string("\x01", 1)},
        {"mixed.bin", std::string("\x02", 1)},
        {"sub/Deep.bin", std::string("\x7E\x00\x00", 3)},
    };
    return images;
}

void RemoveScratch() {
    if (!scratch.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
}

void SetUpScratch() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/dadaze-fuzz-XXXXXX";
    fuzz::Require(::mkdtemp(pattern.data()) != nullptr, "cannot make the scratch folder");
    scratch = pattern;
    std::atexit(RemoveScratch);
    fuzz::Require(::mkdir((scratch + "/sub").c_str(), 0755) == 0, "cannot make sub");
    for (const auto& [name, bytes] : Images()) {
        WriteBytes(scratch + "/" + name, bytes);
    }
    fuzz::Require(::mkfifo((scratch + "/pipe").c_str(), 0644) == 0, "cannot make the FIFO");
    fuzz::Require(::symlink("loop", (scratch + "/loop").c_str()) == 0, "cannot make the loop");
    fuzz::Require(::symlink("code.bin", (scratch + "/link.bin").c_str()) == 0,
                  "cannot make the link");
    homeFd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fuzz::Require(homeFd >= 0, "cannot hold the starting folder");
}

std::set<std::string> ScratchEntries() {
    std::set<std::string> names;
    DIR* dir = ::opendir(scratch.c_str());
    fuzz::Require(dir != nullptr, "cannot list the scratch folder");
    while (const dirent* entry = ::readdir(dir)) {
        names.insert(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',';
}

std::string Token(std::string_view line, std::size_t& at) {
    std::string token;
    for (; at < line.size() && !IsSeparator(line[at]); ++at) {
        char c = line[at];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (token.size() < 80) {
            token.push_back(c);
        }
    }
    while (at < line.size() && IsSeparator(line[at])) {
        ++at;
    }
    return token;
}

bool GoodAddress(const std::string& token, std::uint16_t& address) {
    if (token.empty() || token.size() > 4) {
        return false;
    }
    unsigned value = 0;
    for (char c : token) {
        if (c >= '0' && c <= '9') {
            value = value * 16 + static_cast<unsigned>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            value = value * 16 + static_cast<unsigned>(c - 'A' + 10);
        } else {
            return false;
        }
    }
    address = static_cast<std::uint16_t>(value);
    return true;
}

// A name that could leave the scratch folder (absolute, or through "..") is
// not run: it would read whatever the machine holds.
bool StaysInScratch(std::string name) {
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        name.erase(0, 2);
    }
    return name.find("..") == std::string::npos && (name.empty() || name[0] != '/');
}

// The memory that the LOAD lines of `text` must leave, or false when a LOAD
// name points outside the scratch folder. Runs with the scratch folder current.
bool ExpectLoads(std::string_view text, fuzz::ExpectedMemory& memory) {
    text = text.substr(0, text.find('\x1A'));
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\r', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (end < text.size() && at < text.size() && text[at] == '\n') {
            ++at;
        }
        line = line.substr(0, 128);
        std::size_t position = 0;
        const std::string first = Token(line, position);
        if (first.empty()) {
            continue;
        }
        const char key = (first.size() >= 2 && first[0] == 'S') ? first[1] : first[0];
        if (key != 'L') {
            continue;
        }
        const std::string name = Token(line, position);
        const std::string addressToken = Token(line, position);
        std::uint16_t address = 0;
        if (!addressToken.empty() && !GoodAddress(addressToken, address)) {
            continue;
        }
        if (!StaysInScratch(name)) {
            return false;
        }
        const std::optional<std::string> path = FindDosName(name);
        struct stat info {};
        if (!path || ::stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        for (char c : ReadBytes(*path)) {
            memory.bytes[address] = static_cast<std::uint8_t>(c);
            memory.loaded[address] = true;
            ++address;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpScratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    fuzz::Require(::chdir(scratch.c_str()) == 0, "cannot enter the scratch folder");
    ::unlink(kListingName);
    WriteBytes(kCommandName, input);
    const std::set<std::string> before = ScratchEntries();

    auto memory = std::make_unique<fuzz::ExpectedMemory>();
    if (!ExpectLoads(input, *memory)) {
        fuzz::Require(::fchdir(homeFd) == 0, "cannot leave the scratch folder");
        return -1;
    }

    std::string consoleText;
    auto console = std::make_unique<TextOut>();
    OpenTextOutCapture(*console, consoleText);
    int status = -1;
    try {
        status = RunDadaze({kCommandName, kListingName}, *console);
        FlushTextOut(*console);
    } catch (const RunStop& stop) {
        FlushTextOut(*console);
        std::fprintf(stderr, "%s\n%s\n", consoleText.c_str(), stop.message.c_str());
        fuzz::Require(false, "the run stopped");
    }
    const std::string listingText = ReadBytes(kListingName);
    std::set<std::string> after = ScratchEntries();
    fuzz::Require(::fchdir(homeFd) == 0, "cannot leave the scratch folder");

    std::set<std::string> expected = before;
    expected.insert(kListingName);
    fuzz::Require(after == expected, "the run made or removed a file");
    fuzz::Require(status == 0 || status == 2, "exit status 0 or 2");
    const fuzz::ConsoleSummary summary = fuzz::CheckConsole(consoleText);
    fuzz::Require(summary.sawError == (status == 2), "status 2 exactly when errors were reported");
    fuzz::Require(summary.sawClosingNote == (status == 2), "the closing note with status 2");
    fuzz::CheckListing(listingText, *memory);
    return 0;
}
