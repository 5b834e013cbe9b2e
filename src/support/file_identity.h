#pragma once
// Which file an open descriptor or a name leads to, whatever path, link or
// spelling led there: the test behind the rule that the listing never
// overwrites one of the run's inputs.

#include <cstdint>
#include <string>

namespace dadaze {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool regular = false;   // a regular file, the only kind that can be emptied
    std::int64_t size = 0;  // its length in bytes when it was identified
};

// The identity of an open descriptor; false (errno set) when it cannot be had.
bool IdentityOfOpen(int fd, FileIdentity& identity);
// The identity of the file a name leads to, links followed; false (errno set)
// when it cannot be had.
bool IdentityOfName(const std::string& path, FileIdentity& identity);
// Whether a name whose identity could not be had (the failure's error
// number given) certainly leads to no file: nothing is there, rather than a
// look-up that failed.
bool NameLeadsNowhere(const std::string& path, int error);
// Whether two identities are the same file.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

}  // namespace dadaze
