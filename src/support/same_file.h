#pragma once
// Whether a name that a run is to write leads to a file that the run reads
// or writes already, whatever path, link or spelling leads there.

#include <string>

namespace dadaze {

// Whether both names lead to one file; a name that leads to no file, or
// whose file cannot be identified, is the same as nothing.
bool NamesSameFile(const std::string& name, const std::string& other);
// Whether the name leads to the file open on `fd`.
bool NameLeadsToOpen(const std::string& name, int fd);

}  // namespace dadaze
