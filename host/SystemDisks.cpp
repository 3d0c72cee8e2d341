/*
 * Turns the system's whole disks and the paths a person names into Disk records, with names unique
 * within one call, and reports what stops a block device from being rewritten. Anything that needs
 * the disk libraries goes through SystemDiskLibraries, which is reached only once a block device
 * is involved, so DescribeDisks over image files alone never loads them. Each listing call keeps
 * its own set of taken names, so uniqueness holds within a call but not across calls.
 */
#include "host/SystemDisks.h"

#include "host/DiskValues.h"
#include "host/SystemDiskCalls.h"
#include "platform/posix/DevicePaths.h"
#include "platform/posix/FileIO.h"
#include "platform/posix/FileRights.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <utility>

namespace host {

namespace fs = std::filesystem;

namespace {

// Names a disk the host has not given yet: wanted, or wanted followed by
// "-2", "-3", ...; a name that is not a plain ASCII file name becomes
// "image".
std::string UniqueName(std::string wanted, std::set<std::string>* taken) {
    bool plain = posix::IsPlainFileName(wanted);
    // Any byte up to and including the space, or from 0x7F up, makes the name no longer plain, so
    // "old mac.img" becomes "image".
    for (unsigned char c : wanted)
        plain = plain && c > ' ' && c < 0x7F;
    if (!plain)
        wanted = "image";
    std::string name = wanted;
    // insert fails on a name already taken, so a second "sdb" becomes "sdb-2" and a third "sdb-3";
    // the name returned is always recorded in taken.
    for (int n = 2; !taken->insert(name).second; ++n)
        name = wanted + "-" + std::to_string(n);
    return name;
}

// A whole disk as the system describes it, named for the host; a disk whose
// product the system does not know is called by its name.
Disk Named(Disk disk, std::set<std::string>* taken) {
    disk.name = UniqueName(disk.name, taken);
    // The fallback uses the name after UniqueName, so it may be "image" or carry a suffix.
    if (disk.product.empty())
        disk.product = disk.name;
    return disk;
}

// True when the disk at path can be read and its first blocks hold an Apple
// Partition Map; then *device is its number.
bool HoldsAppleMap(const SystemDiskCalls& calls, const std::string& path, dev_t* device) {
    posix::FileDescriptor disk;
    {
        const posix::RootFileRights rights(path);
        disk = posix::FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    }
    struct stat st {};
    // A path that opens but is not a block device, such as a regular file, counts as not mapped.
    if (!disk.ok() || ::fstat(disk.get(), &st) != 0 || !S_ISBLK(st.st_mode))
        return false;
    *device = st.st_rdev;
    return calls.holdsAppleMap(disk.get());
}

} // namespace

bool WholeDiskPaths(std::vector<std::string>* paths, std::string* problem) {
    const SystemDiskCalls* calls = SystemDiskLibraries(problem);
    if (!calls)
        return false;
    *paths = calls->wholeDiskPaths();
    return true;
}

bool FindMappedDisks(std::vector<Disk>* disks, std::string* problem) {
    const SystemDiskCalls* calls = SystemDiskLibraries(problem);
    if (!calls)
        return false;
    std::set<std::string> taken;
    // Disks that cannot be opened, lack the map, or are not reported as whole disks are skipped
    // silently. Results are appended to *disks without clearing it, and true with nothing appended
    // is still success.
    for (const std::string& path : calls->wholeDiskPaths()) {
        dev_t device = 0;
        Disk disk;
        if (HoldsAppleMap(*calls, path, &device) &&
            calls->describeBlockDevice(device, &disk) == BlockDeviceKind::wholeDisk)
            disks->push_back(Named(std::move(disk), &taken));
    }
    return true;
}

bool DescribeDisks(const std::vector<std::string>& paths, std::vector<Disk>* disks,
                   std::string* problem) {
    std::set<std::string> taken;
    for (const std::string& given : paths) {
        // Stops at the first path refused; disks described before it stay in *disks.
        auto refuse = [&](const std::string& why) {
            *problem = "cannot use the disk \"" + given + "\": " + why;
            return false;
        };
        std::error_code error;
        // Relative and dotted paths are resolved against the working directory, so "./a/../b.img"
        // is stored as that directory plus "/b.img".
        const std::string path = fs::absolute(given, error).lexically_normal().string();
        struct stat st {};
        if (given.empty() || ::stat(path.c_str(), &st) != 0)
            return refuse(given.empty() ? "an empty path" : std::strerror(errno));
        // An image file gets attachment other and external true without loading the disk
        // libraries.
        if (S_ISREG(st.st_mode)) {
            Disk disk;
            disk.path = path;
            const std::string file = fs::path(path).filename().string();
            disk.name = UniqueName(file, &taken);
            disk.product = PlainProductName(file);
            disk.bytes = UInt64(st.st_size);
            disk.external = true;
            disks->push_back(disk);
            continue;
        }
        if (!S_ISBLK(st.st_mode))
            return refuse("it is neither a disk image file nor a block device");
        std::string why;
        const SystemDiskCalls* calls = SystemDiskLibraries(&why);
        if (!calls)
            return refuse(why);
        Disk disk;
        switch (calls->describeBlockDevice(st.st_rdev, &disk)) {
        case BlockDeviceKind::wholeDisk:
            break;
        case BlockDeviceKind::partition:
            return refuse("it is a partition; name the whole disk");
        case BlockDeviceKind::unknown:
            return refuse("it is neither a disk image file nor a block device");
        }
        disk = Named(std::move(disk), &taken);
        // The given path, normalized, replaces the device node the libraries reported, so a link
        // is kept as named even though stat followed it.
        disk.path = path;
        disks->push_back(disk);
    }
    return true;
}

BlockDeviceObstacle FindBlockDeviceObstacle(int fd, const std::string& devicePath,
                                            std::string* why) {
    auto found = [&](BlockDeviceObstacle obstacle, std::string text) {
        *why = std::move(text);
        return obstacle;
    };
    // The checks run in the order read-only, block size, in use, and the first obstacle found is
    // returned; *why is left untouched when there is none.
    int readOnly = 0;
    if (::ioctl(fd, BLKROGET, &readOnly) != 0)
        return found(BlockDeviceObstacle::unknown,
                     posix::SystemError("cannot tell whether " + devicePath + " is read-only"));
    if (readOnly)
        return found(BlockDeviceObstacle::readOnly, devicePath + " is read-only");
    int blockSize = 0;
    if (::ioctl(fd, BLKSSZGET, &blockSize) != 0)
        return found(BlockDeviceObstacle::unknown,
                     posix::SystemError("cannot tell the block size of " + devicePath));
    // A device reporting 4096-byte logical blocks yields "has 4096-byte blocks".
    if (blockSize != 512)
        return found(BlockDeviceObstacle::blockSize,
                     devicePath + " has " + std::to_string(blockSize) +
                         "-byte blocks, and this partition map counts 512-byte blocks");
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return found(BlockDeviceObstacle::unknown,
                     posix::SystemError("cannot examine " + devicePath));
    std::string problem;
    // The libraries are loaded only after both ioctl checks pass.
    const SystemDiskCalls* calls = SystemDiskLibraries(&problem);
    if (!calls)
        return found(BlockDeviceObstacle::unknown,
                     "cannot tell whether " + devicePath + " is in use: " + problem);
    if (std::string use = calls->useOfDisk(st.st_rdev); !use.empty())
        return found(BlockDeviceObstacle::inUse, devicePath + " is in use: " + use);
    return BlockDeviceObstacle::none;
}

} // namespace host
