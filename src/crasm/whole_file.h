#pragma once
// Whole-file reads and writes on POSIX descriptors, each giving the
// system's error number when it fails.

#include <cstddef>
#include <string>
#include <string_view>

namespace dadaze::crasm {

// Reads everything from `fd` into `text`, but stops once it holds more than
// `limit` bytes; 0, or the errno of the failed read.
int ReadAll(int fd, std::string& text, std::size_t limit);

// Reads the named file as ReadAll does; 0, or the errno of the failed open,
// read or close.
int ReadWholeFile(const std::string& path, std::string& text, std::size_t limit);

// Writes all of `text` to `fd`; 0, or the errno of the failed write.
int WriteAll(int fd, std::string_view text);

}  // namespace dadaze::crasm
