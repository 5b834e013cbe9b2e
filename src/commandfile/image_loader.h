#pragma once
// LOAD: copies an image file byte for byte into memory from a start address,
// wrapping past FFFF, and reports overflow and overlap once per LOAD.

#include <cstdint>
#include <string>

#include "analysis/memory_model.h"

namespace dadaze {

// `name` is the LOAD token as written (upper case, DOS form); messages show it.
void LoadImageFile(Workspace& ws, const std::string& name, std::uint16_t start);

}  // namespace dadaze
