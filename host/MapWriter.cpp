#include "host/MapWriter.h"

#include "host/SystemDisks.h"
#include "partition/MapCheck.h"
#include "partition/MapRecords.h"
#include "platform/posix/BlockDevices.h"
#include "platform/posix/CheckedFiles.h"
#include "platform/posix/DeviceLocks.h"
#include "platform/posix/FileIO.h"
#include "platform/posix/FileRights.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace host {

namespace {

using MapArea = std::array<UInt8, kMapImageSize>;

bool Same(std::span<const UInt8> a, std::span<const UInt8> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Writes bytes over the map area, flushes them, and reads them back from the
// disk itself: past the kernel's cache on a block device, and past it where
// the kernel allows on a disk image. Empty when the device holds them; what
// failed otherwise.
std::string WriteAndConfirm(int fd, bool blockDevice, std::span<const UInt8> bytes,
                            const std::string& devicePath) {
    if (!posix::WriteAll(fd, bytes, 0)) {
        return posix::SystemError("cannot write " + devicePath);
    }
    const bool flushed = blockDevice ? posix::FlushBlockDevice(fd) : ::fsync(fd) == 0;
    if (!flushed) {
        return posix::SystemError("cannot flush " + devicePath);
    }
    MapArea written{};
    bool read = false;
    if (blockDevice) {
        const posix::RootFileRights rights(devicePath);
        read = posix::ReadFromDisk(fd, written);
    } else {
        ::posix_fadvise(fd, 0, off_t(bytes.size()), POSIX_FADV_DONTNEED);
        read = posix::ReadAll(fd, written, 0);
    }
    if (!read) {
        return posix::SystemError("cannot read back " + devicePath);
    }
    if (!Same(written, bytes)) {
        return devicePath + " does not read back what was written";
    }
    return {};
}

IOReturn ObstacleStatus(BlockDeviceObstacle obstacle) {
    switch (obstacle) {
    case BlockDeviceObstacle::readOnly:
        return kIOReturnNotWritable;
    case BlockDeviceObstacle::blockSize:
        return kIOReturnUnsupported;
    case BlockDeviceObstacle::inUse:
        return kIOReturnBusy;
    case BlockDeviceObstacle::none:
    case BlockDeviceObstacle::unknown:
        break;
    }
    return kIOReturnIOError;
}

// Opens the device for writing: first to look at it, so that a block device
// that must not be written is refused before it is opened for writing, then
// for writing, a block device exclusively, so that no file system mounts it
// and no other partitioning tool claims it while the map changes.
// On failure *status and *problem say why, *notReady tells whether the disk
// itself stands in the way, and the descriptor is not open.
posix::FileDescriptor OpenForWriting(const std::string& devicePath, bool* blockDevice,
                                     IOReturn* status, std::string* problem, bool* notReady) {
    const posix::RootFileRights rights(devicePath);
    auto fail = [&](IOReturn failure, std::string why) {
        *status = failure;
        *problem = std::move(why);
        return posix::FileDescriptor();
    };
    const posix::FileDescriptor look(posix::OpenChecked(devicePath.c_str(), O_RDONLY,
                                                        posix::FileKind::regularFileOrBlockDevice));
    struct stat looked {};
    if (!look.ok() || ::fstat(look.get(), &looked) != 0) {
        return fail(kIOReturnNoDevice, posix::SystemError("cannot open " + devicePath));
    }
    *blockDevice = S_ISBLK(looked.st_mode);
    if (*blockDevice) {
        std::string why;
        const BlockDeviceObstacle obstacle = FindBlockDeviceObstacle(look.get(), devicePath, &why);
        if (obstacle != BlockDeviceObstacle::none) {
            *notReady = obstacle != BlockDeviceObstacle::unknown;
            return fail(ObstacleStatus(obstacle), why);
        }
    }
    posix::FileDescriptor device(posix::OpenChecked(devicePath.c_str(),
                                                    O_RDWR | (*blockDevice ? O_EXCL : 0),
                                                    posix::FileKind::regularFileOrBlockDevice));
    if (!device.ok()) {
        if (errno == EBUSY) {
            *notReady = true;
            return fail(kIOReturnBusy, devicePath + " is in use by another program");
        }
        return fail(kIOReturnNoDevice,
                    posix::SystemError("cannot open " + devicePath + " for writing"));
    }
    struct stat opened {};
    if (::fstat(device.get(), &opened) != 0 || opened.st_dev != looked.st_dev ||
        opened.st_ino != looked.st_ino || opened.st_rdev != looked.st_rdev) {
        return fail(kIOReturnNoDevice, devicePath + " was replaced while it was opened");
    }
    return device;
}

// Empty when the device still has the size the image was checked against: a
// smaller one may no longer hold the partitions the new map describes.
std::string SizeChange(int fd, off_t checkedSize, const std::string& devicePath) {
    const off_t size = posix::FileSize(fd);
    if (size == checkedSize) {
        return {};
    }
    if (size < 0) {
        return posix::SystemError("cannot tell the size of " + devicePath);
    }
    return devicePath + " changed its size from " + std::to_string(checkedSize) + " to " +
           std::to_string(size) + " bytes during the hand-off";
}

} // namespace

MapReplacement ReplaceMapArea(const std::string& devicePath, const std::string& driveName,
                              std::span<const UInt8> image,
                              std::optional<std::span<const UInt8>> expected,
                              const std::string& backupFolder) {
    MapReplacement result;
    auto refuse = [&](IOReturn status, std::string problem) {
        result.status = status;
        result.problem = std::move(problem);
        return result;
    };

    bool blockDevice = false;
    IOReturn openStatus = kIOReturnSuccess;
    std::string openProblem;
    posix::FileDescriptor device =
        OpenForWriting(devicePath, &blockDevice, &openStatus, &openProblem, &result.diskNotReady);
    if (!device.ok()) {
        return refuse(openStatus, openProblem);
    }
    // The program that read the map holds the lock from its read on; a
    // writer of its own (restore-map) takes it here. Closing the descriptor
    // lets go of it.
    if (!posix::ProcessHoldsDeviceLock(device.get())) {
        if (const int error = posix::LockDevice(device.get()); error != 0) {
            errno = error;
            return refuse(error == EWOULDBLOCK ? kIOReturnBusy : kIOReturnIOError,
                          posix::SystemError("cannot lock " + devicePath));
        }
    }
    const off_t size = posix::FileSize(device.get());
    if (size < 0) {
        return refuse(kIOReturnIOError,
                      posix::SystemError("cannot tell the size of " + devicePath));
    }
    const UInt64 blocks = UInt64(size) / kBlockSize;
    if (MapDamage damage = FindMapDamage(image, blocks)) {
        return refuse(kIOReturnBadArgument,
                      "not a map for " + devicePath + ": " + DescribeMapDamage(damage));
    }

    MapArea previous{};
    if (!posix::ReadAll(device.get(), previous, 0)) {
        return refuse(kIOReturnIOError,
                      posix::SystemError("cannot read the map area of " + devicePath));
    }
    if (expected && !Same(previous, *expected)) {
        result.mapChanged = true;
        return refuse(kIOReturnNotPermitted,
                      devicePath + " no longer holds the map the new one was made from");
    }
    std::string problem;
    result.backupPath = WriteMapBackup(backupFolder, {driveName, blocks}, previous, &problem);
    if (result.backupPath.empty()) {
        return refuse(kIOReturnIOError, problem);
    }
    problem = SizeChange(device.get(), size, devicePath);
    if (!problem.empty()) {
        return refuse(kIOReturnIOError, problem);
    }

    // From here on the device may hold part of the new map: every failure
    // puts the previous one back.
    problem = WriteAndConfirm(device.get(), blockDevice, image, devicePath);
    if (problem.empty()) {
        problem = SizeChange(device.get(), size, devicePath);
    }
    if (problem.empty()) {
        result.status = kIOReturnSuccess;
        result.diskState = DiskState::replaced;
        if (blockDevice) {
            // The kernel reads the new map only once nothing holds the disk
            // exclusively.
            device = posix::FileDescriptor();
            const posix::RootFileRights rights(devicePath);
            result.notice = posix::RereadPartitionTable(devicePath);
        }
        return result;
    }
    const std::string restoreProblem =
        WriteAndConfirm(device.get(), blockDevice, previous, devicePath);
    result.diskState = restoreProblem.empty() ? DiskState::restored : DiskState::unknown;
    return refuse(kIOReturnIOError,
                  restoreProblem.empty()
                      ? problem + "; the previous map was put back"
                      : problem + "; putting the previous map back failed too: " + restoreProblem);
}

} // namespace host
