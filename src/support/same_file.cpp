/*
 * Compares files by identity, not by spelling; a failed lookup ends the && chain as false before
 * SameFile sees an unfilled identity.
 */
#include "support/same_file.h"

#include "support/file_identity.h"

namespace dadaze {

bool NamesSameFile(const std::string& name, const std::string& other) {
    FileIdentity a;
    FileIdentity b;
    return IdentityOfName(name, a) && IdentityOfName(other, b) && SameFile(a, b);
}

bool NameLeadsToOpen(const std::string& name, int fd) {
    FileIdentity a;
    FileIdentity b;
    return IdentityOfName(name, a) && IdentityOfOpen(fd, b) && SameFile(a, b);
}

}  // namespace dadaze
