// The exclusive lock on a whole-disk device that Linux partitioning tools and
// udev agree on: a BSD flock(2) on the device node (or disk image file). A
// program that holds it may read the disk's map and have it replaced, knowing
// that no other tool that follows the convention writes the disk meanwhile.
#pragma once

namespace posix {

// Takes the lock on the file open in fd, waiting a few seconds at most for
// another holder (udev's probe of the disk, another partitioning tool) to let
// go. Answers 0, or errno: EWOULDBLOCK when another process keeps the lock.
[[nodiscard]] int LockDevice(int fd);

// Lets go of a lock taken with LockDevice on the same descriptor.
void UnlockDevice(int fd);

// True while this process holds the lock on the file open in fd, through
// whichever of its descriptors it was taken.
bool ProcessHoldsDeviceLock(int fd);

} // namespace posix
