/*
 * Closes a descriptor with a single attempt.
 */
#include "support/interrupted.h"

#include <unistd.h>

namespace dadaze {

int CloseDescriptor(int fd) {
    const int result = ::close(fd);
    // Other failures keep -1 and errno.
    return (result != 0 && errno == EINTR) ? 0 : result;
}

}  // namespace dadaze
