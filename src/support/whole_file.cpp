/*
 * Moves whole contents between handles and strings, repeating partial transfers until done.
 * Failures come back as error numbers and do not stop the run.
 */
#include "support/whole_file.h"

#include <array>
#include <cerrno>

#include "support/system_io.h"

namespace dadaze {

WholeRead ReadWholeHandle(int handle, std::string& text, std::size_t limit) {
    std::array<char, 65536> block;
    // The size is tested before each block, so the text may pass the limit by up to 65536 bytes:
    // limit 10 and a 20-byte file can give all 20, with no error.
    while (text.size() <= limit) {
        const std::ptrdiff_t n = ReadSome(handle, block.data(), block.size());
        if (n < 0) {
            return {errno, false};
        }
        if (n == 0) {
            break;
        }
        text.append(block.data(), static_cast<std::size_t>(n));
    }
    return {};
}

WholeRead ReadWholeFile(const std::string& path, std::string& text, std::size_t limit,
                        FileIdentity* identity) {
    const int handle = OpenReadableFile(path.c_str());
    if (handle < 0) {
        return {errno, true};
    }
    WholeRead read;
    if (identity != nullptr && !IdentityOfOpen(handle, *identity)) {
        read.error = errno;
    } else {
        read = ReadWholeHandle(handle, text, limit);
    }
    // The handle is closed after a failed read too; the earlier error then wins over one from
    // closing.
    const int closeError = CloseFile(handle) == 0 ? 0 : errno;
    return read.error != 0 ? read : WholeRead{closeError, false};
}

int WriteAll(int handle, std::string_view text) {
    while (!text.empty()) {
        const std::ptrdiff_t n = WriteSome(handle, text.data(), text.size());
        if (n < 0) {
            return errno;
        }
        // Trying again after zero bytes could loop forever.
        if (n == 0) {
            return MediumFullError();
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace dadaze
