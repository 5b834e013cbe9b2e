#include "commandfile/image_loader.h"

#include "support/bin_file.h"
#include "support/dos_names.h"
#include "support/output_guard.h"
#include "support/text_stream.h"

namespace dadaze {

namespace {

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
        GuardInputName(ws.outputGuard, *path);
    }
    std::int64_t size = 0;
    if (!path || !FileSizeOf(*path, size) || size <= 0) {
        ReportLoadError(ws, " Error - File missing or empty : ", name);
        return;
    }
    const BinPlatform& platform = ws.binPlatform ? *ws.binPlatform : kPosixBinPlatform;
    BinFile file;
    BinOpen(file, *path, *ws.console, platform);
    // The name may have led elsewhere by the time the file was opened.
    GuardInputFile(ws.outputGuard, file.handle);
    bool wrapped = false;
    bool overlap = false;
    std::uint16_t address = start;
    // The whole file is read however long it is; past FFFF it goes on at 0000.
    while (!BinEof(file)) {
        if (StateAt(ws, address) != AddressState::Unloaded) {
            overlap = true;
        }
        SetByte(ws, address, BinReadByte(file));
        SetState(ws, address, AddressState::Loaded);
        ++address;
        if (address == 0) {
            wrapped = true;
        }
    }
    if (wrapped && address != 0) {
        ReportLoadError(ws, " Error - Address overflow, loading file : ", name);
    }
    if (overlap) {
        ReportLoadError(ws, " Error - Data overlap, loading file : ", name);
    }
    BinClose(file);
}

}  // namespace dadaze
