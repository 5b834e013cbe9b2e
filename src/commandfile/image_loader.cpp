#include "commandfile/image_loader.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "support/bin_file.h"
#include "support/dos_names.h"
#include "support/output_guard.h"
#include "support/text_stream.h"

namespace dadaze {

namespace {

// Whether any of the states is not Unloaded. Unloaded is 0, so or-ing the
// states tells, without a branch for each one.
bool AnyLoaded(std::span<const AddressState> states) {
    std::uint8_t any = 0;
    for (const AddressState state : states) {
        any |= static_cast<std::uint8_t>(state);
    }
    return any != 0;
}

// Copies one run into memory and marks it Loaded. Runs are mostly whole
// pages: those are copied with a constant length, which compiles to vector
// moves, not the string instructions (slow to start) of a variable length.
void StoreRun(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> memory,
              std::span<AddressState> states) {
    if (bytes.size() == static_cast<std::size_t>(kPageSize)) {
        std::memcpy(memory.data(), bytes.data(), kPageSize);
        std::fill_n(states.data(), kPageSize, AddressState::Loaded);
        return;
    }
    std::memcpy(memory.data(), bytes.data(), bytes.size());
    std::fill_n(states.data(), bytes.size(), AddressState::Loaded);
}

void ReportLoadError(Workspace& ws, std::string_view text, const std::string& name) {
    Put(*ws.console, text);
    PutLine(*ws.console, name);
    ws.sourceErrors = true;
}

}  // namespace

void LoadImageFile(Workspace& ws, const std::string& name, std::uint16_t start) {
    bool lookupFailed = false;
    const std::optional<std::string> path = FindDosName(name, lookupFailed);
    if (lookupFailed) {
        // The file meant may be the listing, and may be missed or mistaken.
        NoteUnidentifiedInput(ws.outputGuard);
    }
    if (path) {
        GuardInputName(ws.outputGuard, *path, name);
    }
    std::int64_t size = 0;
    if (!path || !FileSizeOf(*path, size) || size <= 0) {
        ReportLoadError(ws, kFileMissingError, name);
        return;
    }
    const BinPlatform& platform = ws.binPlatform ? *ws.binPlatform : kSystemBinPlatform;
    BinFile file;
    BinOpen(file, *path, *ws.console, platform);
    // The name may have led elsewhere by the time the file was opened.
    GuardInputFile(ws.outputGuard, file.handle, name);
    bool wrapped = false;
    bool overlap = false;
    std::uint16_t address = start;
    // The whole file is read however long it is; past FFFF it goes on at
    // 0000. The bytes go in runs that end at a page's end or at the end of
    // the reader's block, so a run never passes FFFF: the address becomes
    // 0000 only after a run's last byte, as it would after that one byte.
    while (!BinEof(file)) {
        const std::span<AddressState> states = StatesToPageEnd(ws, address);
        const std::span<const std::uint8_t> bytes = BinTakeBytes(file, states.size());
        overlap = overlap || AnyLoaded(states.first(bytes.size()));
        StoreRun(bytes, BytesToPageEnd(ws, address), states);
        address = static_cast<std::uint16_t>(address + bytes.size());
        if (address == 0) {
            wrapped = true;
        }
    }
    if (wrapped && address != 0) {
        ReportLoadError(ws, kAddressOverflowError, name);
    }
    if (overlap) {
        ReportLoadError(ws, kDataOverlapError, name);
    }
    BinClose(file);
}

}  // namespace dadaze
