// Whose rights the program's file operations use. Started with root's rights
// for an ordinary user (through pkexec or sudo), the program acts for that
// person: every file it opens is opened with the person's rights, and root's
// are taken up only around opening a drive's device or writing a backup, and
// only where the path is not one the person controls. So a name or a link the
// person chose never makes root read, write or create a file the person could
// not have.
//
// Not root and not needing to be: a host whose devices the person can read
// and write needs no root at all; the host says so, and geteuid() below
// answers for it.
#pragma once

#include <string>
#include <sys/types.h>

namespace posix {

// Called once at start, before any thread: when the process runs as root
// for an ordinary user (PKEXEC_UID from pkexec, SUDO_UID and SUDO_GID from
// sudo), takes that user's groups and file-system identity. True when the
// process acts for nobody else or has taken the identity; false when it
// could not (then it must not go on).
[[nodiscard]] bool ActForStartingUser();

// The ordinary user the process acts for as root; -1 when it acts for
// nobody else.
uid_t StartingUser();

// True when the person named by uid (with the groups of the user the process
// acts for, or else the process's own) could change what path leads to or
// holds: an entry on the way, as written or resolved, is theirs, or is
// writable by them and not a folder protected by its sticky bit.
bool PathControlledBy(const std::string& path, uid_t uid);

// While alive, the thread's file operations use root's rights when the
// process acts as root for an ordinary user and path is not controlled by
// that user; otherwise it changes nothing.
class RootFileRights {
  public:
    explicit RootFileRights(const std::string& path);
    ~RootFileRights();
    RootFileRights(const RootFileRights&) = delete;
    RootFileRights& operator=(const RootFileRights&) = delete;

  private:
    bool raised_ = false;
};

// Whether the host's devices need root's rights, set by the host at start.
void SetHostNeedsRoot(bool needsRoot);

// The effective user ID as the program sees it: 0 for root, and also for an
// ordinary user on a host that needs no root, whose devices they may use.
uid_t geteuid();

} // namespace posix
