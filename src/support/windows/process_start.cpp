#include "support/process_start.h"

#include <windows.h>

namespace dadaze {

void StartProcess() {
    // A medium that fails (a drive not ready, a sector not found) comes back
    // as an ordinary failure of the call; the system shows no box of its own.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

}  // namespace dadaze
