#include "host/MapWriter.h"

#include "partition/MapCheck.h"
#include "partition/MapRecords.h"
#include "platform/posix/CheckedFiles.h"
#include "platform/posix/DeviceLocks.h"
#include "platform/posix/FileIO.h"
#include "platform/posix/FileRights.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace host {

namespace {

using MapArea = std::array<UInt8, kMapImageSize>;

bool Same(std::span<const UInt8> a, std::span<const UInt8> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Writes bytes over the map area, flushes them, and reads them back from the
// device rather than from the cache where the kernel allows it. Empty when
// the device holds them; what failed otherwise.
std::string WriteAndConfirm(int fd, std::span<const UInt8> bytes, const std::string& devicePath) {
    if (!posix::WriteAll(fd, bytes, 0)) {
        return posix::SystemError("cannot write " + devicePath);
    }
    if (::fsync(fd) != 0) {
        return posix::SystemError("cannot flush " + devicePath);
    }
    ::posix_fadvise(fd, 0, off_t(bytes.size()), POSIX_FADV_DONTNEED);
    MapArea written{};
    if (!posix::ReadAll(fd, written, 0)) {
        return posix::SystemError("cannot read back " + devicePath);
    }
    if (!Same(written, bytes)) {
        return devicePath + " does not read back what was written";
    }
    return {};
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
                              std::optional<std::span<const UInt8>> expected) {
    MapReplacement result;
    auto refuse = [&](IOReturn status, std::string problem) {
        result.status = status;
        result.problem = std::move(problem);
        return result;
    };

    posix::FileDescriptor device([&] {
        const posix::RootFileRights rights(devicePath);
        return posix::OpenChecked(devicePath.c_str(), O_RDWR,
                                  posix::FileKind::regularFileOrBlockDevice);
    }());
    if (!device.ok()) {
        return refuse(kIOReturnNoDevice,
                      posix::SystemError("cannot open " + devicePath + " for writing"));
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
    result.backupPath =
        WriteMapBackup(BackupFolderFor(devicePath), {driveName, blocks}, previous, &problem);
    if (result.backupPath.empty()) {
        return refuse(kIOReturnIOError, problem);
    }
    problem = SizeChange(device.get(), size, devicePath);
    if (!problem.empty()) {
        return refuse(kIOReturnIOError, problem);
    }

    // From here on the device may hold part of the new map: every failure
    // puts the previous one back.
    problem = WriteAndConfirm(device.get(), image, devicePath);
    if (problem.empty()) {
        problem = SizeChange(device.get(), size, devicePath);
    }
    if (problem.empty()) {
        result.status = kIOReturnSuccess;
        result.diskState = DiskState::replaced;
        return result;
    }
    const std::string restoreProblem = WriteAndConfirm(device.get(), previous, devicePath);
    result.diskState = restoreProblem.empty() ? DiskState::restored : DiskState::unknown;
    return refuse(kIOReturnIOError,
                  restoreProblem.empty()
                      ? problem + "; the previous map was put back"
                      : problem + "; putting the previous map back failed too: " + restoreProblem);
}

} // namespace host
