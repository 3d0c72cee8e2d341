/*
 * Does what a partition-map writer needs on a Linux block device besides writing. It flushes
 * caches with fsync and BLKFLSBUF, reads bytes back through a second O_DIRECT descriptor, and asks
 * the kernel to rescan the map with BLKRRPART.
 */
#include "platform/posix/BlockDevices.h"

#include "platform/posix/FileIO.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>

namespace posix {

bool FlushBlockDevice(int fd) {
    // fsync runs first so that written blocks reach the device before BLKFLSBUF drops the cache;
    // && stops at the first failure and leaves its errno.
    return ::fsync(fd) == 0 && ::ioctl(fd, BLKFLSBUF, 0) == 0;
}

bool ReadFromDisk(int fd, std::span<UInt8> bytes) {
    // A descriptor of its own for the uncached read: the writer's stays as
    // it was opened.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // Opening the /proc/self/fd link reopens the same file with new flags, so O_DIRECT applies
    // only here.
    FileDescriptor direct(::open(self.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC));
    if (!direct.ok())
        return false;
    constexpr size_t kAlignment = 4096;
    // O_DIRECT needs an aligned buffer, and std::aligned_alloc needs a size that is a multiple of
    // the alignment, which the caller's size must be.
    std::unique_ptr<void, decltype(&std::free)> buffer(std::aligned_alloc(kAlignment, bytes.size()),
                                                       &std::free);
    if (!buffer) {
        errno = ENOMEM;
        return false;
    }
    std::span<UInt8> aligned(static_cast<UInt8*>(buffer.get()), bytes.size());
    if (!ReadAll(direct.get(), aligned, 0))
        return false;
    // The caller's span need not be aligned, so the bytes are copied out.
    std::memcpy(bytes.data(), aligned.data(), bytes.size());
    return true;
}

std::string RereadPartitionTable(const std::string& devicePath) {
    FileDescriptor device(::open(devicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!device.ok())
        return SystemError("cannot open " + devicePath);
    if (::ioctl(device.get(), BLKRRPART) == 0)
        return {};
    return SystemError("the kernel did not read the new partition table of " + devicePath);
}

} // namespace posix
