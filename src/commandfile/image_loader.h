#pragma once
// LOAD: copies an image file byte for byte into memory from a start address,
// wrapping past FFFF, and reports overflow and overlap once per LOAD.

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/memory_model.h"

namespace dadaze {

// The errors of a LOAD, each followed by the name as the line gave it.
inline constexpr std::string_view kFileMissingError = " Error - File missing or empty : ";
inline constexpr std::string_view kAddressOverflowError =
    " Error - Address overflow, loading file : ";
inline constexpr std::string_view kDataOverlapError = " Error - Data overlap, loading file : ";

// `name` is the LOAD token as written (upper case, DOS form); messages show it.
void LoadImageFile(Workspace& ws, const std::string& name, std::uint16_t start);

}  // namespace dadaze
