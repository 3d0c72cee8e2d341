/*
 * Sets owners and modes on a test host's files. Chown uses lchown, so a link is changed rather
 * than what it leads to, and it sets the group to the same number as the user. SetOwner leaves a
 * link's mode alone. GiveToPerson walks into real folders only, and LetPersonIn combines the two.
 */
#include "tests/e2e/HostOwnership.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace e2e {

namespace {

void Chown(const fs::path& path, int uid) {
    if (::lchown(path.c_str(), uid_t(uid), gid_t(uid)) != 0)
        throw std::runtime_error("cannot give " + path.string() + ": " + std::strerror(errno));
}

} // namespace

void SetOwner(const fs::path& path, int uid, fs::perms mode) {
    Chown(path, uid);
    if (!fs::is_symlink(path))
        fs::permissions(path, mode);
}

void GiveToPerson(const fs::path& path) {
    Chown(path, kPerson);
    // symlink_status keeps a link to a folder from counting as a folder, so only the link itself
    // is given. The recursive iterator does not follow folder links either.
    if (!fs::is_directory(fs::symlink_status(path)))
        return;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path))
        Chown(entry.path(), kPerson);
}

void LetPersonIn(const TestHost& host) {
    SetOwner(host.path().parent_path(), 0, fs::perms(0755));
    GiveToPerson(host.scratch());
}

} // namespace e2e
