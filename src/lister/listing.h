#pragma once
// The listing walk: every loaded byte once, in address order, as instruction
// lines and blocks of FCB data lines; nothing for unloaded addresses.

#include <cstdint>

#include "analysis/memory_model.h"

namespace dadaze {

// Writes the whole listing to ws.listing.
void WriteListing(Workspace& ws);
// One block of FCB lines from listAddress to the end of its run of data bytes.
void WriteDataBlock(Workspace& ws, std::int32_t& listAddress, bool showAddresses);

}  // namespace dadaze
