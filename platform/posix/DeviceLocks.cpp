#include "platform/posix/DeviceLocks.h"

#include <cerrno>
#include <chrono>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace posix {

namespace {

// Locks follow the file, not the descriptor: two opens of one disk share
// them. This process's locks are kept by the file's identity, so a second
// descriptor of the same disk (the driver's, opened for writing) can tell
// that the lock it would need is already this process's own.
using FileIdentity = std::pair<dev_t, ino_t>;

std::set<FileIdentity>& HeldLocks() {
    static auto* held = new std::set<FileIdentity>;
    return *held;
}

bool Identify(int fd, FileIdentity* identity) {
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        return false;
    }
    *identity = {info.st_dev, info.st_ino};
    return true;
}

constexpr auto kLockWait = std::chrono::seconds(3);
constexpr auto kLockPoll = std::chrono::milliseconds(50);

} // namespace

int LockDevice(int fd) {
    FileIdentity identity;
    if (!Identify(fd, &identity)) {
        return errno;
    }
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            return errno;
        }
        std::this_thread::sleep_for(kLockPoll);
    }
    HeldLocks().insert(identity);
    return 0;
}

void UnlockDevice(int fd) {
    FileIdentity identity;
    if (Identify(fd, &identity)) {
        HeldLocks().erase(identity);
    }
    ::flock(fd, LOCK_UN);
}

bool ProcessHoldsDeviceLock(int fd) {
    FileIdentity identity;
    return Identify(fd, &identity) && HeldLocks().count(identity) != 0;
}

} // namespace posix
