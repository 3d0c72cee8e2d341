#include "platform/posix/BlockDevices.h"

#include "platform/posix/DiskLibraryHandles.h"
#include "platform/posix/FileIO.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace posix {

namespace {

// The whole disk a block device number belongs to: itself for a disk, its
// disk for a partition; 0 when the system does not know the number.
dev_t WholeDiskOf(udev* context, dev_t number) {
    UdevDevice device(udev_device_new_from_devnum(context, 'b', number));
    if (!device)
        return 0;
    const char* type = udev_device_get_devtype(device.get());
    if (type && std::strcmp(type, "partition") == 0) {
        // The parent belongs to the child: it is not released on its own.
        udev_device* disk =
            udev_device_get_parent_with_subsystem_devtype(device.get(), "block", "disk");
        return disk ? udev_device_get_devnum(disk) : 0;
    }
    return udev_device_get_devnum(device.get());
}

// Where the disk or one of its partitions is mounted, or "swap" when one is
// swap space; empty when neither.
std::string UseOfDisk(dev_t disk) {
    Udev context(udev_new());
    if (!context)
        return {};
    auto onDisk = [&](dev_t number) {
        return number != 0 && major(number) != 0 && WholeDiskOf(context.get(), number) == disk;
    };

    MountTable mounts(mnt_new_table());
    if (mounts && mnt_table_parse_file(mounts.get(), "/proc/self/mountinfo") == 0) {
        libmnt_iter* iterator = mnt_new_iter(MNT_ITER_FORWARD);
        libmnt_fs* fs = nullptr;
        std::string target;
        while (iterator && mnt_table_next_fs(mounts.get(), iterator, &fs) == 0) {
            if (onDisk(mnt_fs_get_devno(fs))) {
                const char* where = mnt_fs_get_target(fs);
                target = where ? where : "?";
                break;
            }
        }
        mnt_free_iter(iterator);
        if (!target.empty())
            return "mounted at " + target;
    }

    MountTable swaps(mnt_new_table());
    if (swaps && mnt_table_parse_swaps(swaps.get(), nullptr) == 0) {
        libmnt_iter* iterator = mnt_new_iter(MNT_ITER_FORWARD);
        libmnt_fs* fs = nullptr;
        bool swap = false;
        while (!swap && iterator && mnt_table_next_fs(swaps.get(), iterator, &fs) == 0) {
            struct stat st {};
            const char* source = mnt_fs_get_srcpath(fs);
            swap = source && ::stat(source, &st) == 0 && S_ISBLK(st.st_mode) && onDisk(st.st_rdev);
        }
        mnt_free_iter(iterator);
        if (swap)
            return "used as swap space";
    }
    return {};
}

} // namespace

BlockDeviceObstacle FindBlockDeviceObstacle(int fd, const std::string& devicePath,
                                            std::string* why) {
    auto found = [&](BlockDeviceObstacle obstacle, std::string text) {
        *why = std::move(text);
        return obstacle;
    };
    int readOnly = 0;
    if (::ioctl(fd, BLKROGET, &readOnly) != 0)
        return found(BlockDeviceObstacle::unknown,
                     SystemError("cannot tell whether " + devicePath + " is read-only"));
    if (readOnly)
        return found(BlockDeviceObstacle::readOnly, devicePath + " is read-only");
    int blockSize = 0;
    if (::ioctl(fd, BLKSSZGET, &blockSize) != 0)
        return found(BlockDeviceObstacle::unknown,
                     SystemError("cannot tell the block size of " + devicePath));
    if (blockSize != 512)
        return found(BlockDeviceObstacle::blockSize,
                     devicePath + " has " + std::to_string(blockSize) +
                         "-byte blocks, and this partition map counts 512-byte blocks");
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return found(BlockDeviceObstacle::unknown, SystemError("cannot examine " + devicePath));
    if (std::string use = UseOfDisk(st.st_rdev); !use.empty())
        return found(BlockDeviceObstacle::inUse, devicePath + " is in use: " + use);
    return BlockDeviceObstacle::none;
}

bool FlushBlockDevice(int fd) {
    return ::fsync(fd) == 0 && ::ioctl(fd, BLKFLSBUF, 0) == 0;
}

bool ReadFromDisk(int fd, std::span<UInt8> bytes) {
    // A descriptor of its own for the uncached read: the writer's stays as
    // it was opened.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    FileDescriptor direct(::open(self.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC));
    if (!direct.ok())
        return false;
    constexpr size_t kAlignment = 4096;
    std::unique_ptr<void, decltype(&std::free)> buffer(std::aligned_alloc(kAlignment, bytes.size()),
                                                       &std::free);
    if (!buffer) {
        errno = ENOMEM;
        return false;
    }
    std::span<UInt8> aligned(static_cast<UInt8*>(buffer.get()), bytes.size());
    if (!ReadAll(direct.get(), aligned, 0))
        return false;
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
