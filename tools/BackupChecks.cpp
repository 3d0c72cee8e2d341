#include "tools/BackupChecks.h"

#include "host/MapBackups.h"
#include "partition/MapRecords.h"
#include "platform/posix/CheckedFiles.h"
#include "platform/posix/DevicePaths.h"
#include "platform/posix/FileIO.h"

#include <algorithm>
#include <fcntl.h>

namespace {

namespace fs = std::filesystem;

// The BSD name a device path stands for: its file name, without the "r" of
// a raw device node.
bool NamesDrive(const std::string& fileName, const std::string& bsdName) {
    return fileName == bsdName || fileName == "r" + bsdName;
}

// A BSD name such as "disk2": one path component of visible ASCII. Anything
// else in a description names no drive, and is never shown: a line break in
// it would end the message and could start a forged one.
bool IsBSDName(const std::string& name) {
    return posix::IsPlainFileName(name) &&
           std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

} // namespace

bool ReadBackupMapArea(const fs::path& backup, std::vector<UInt8>* image, std::string* problem) {
    if (!posix::ReadRegularFile(backup.string(), kMapImageSize, image, problem))
        return false;
    if (image->size() != kMapImageSize) {
        *problem = backup.string() + " holds " + std::to_string(image->size()) +
                   " bytes, not a map area of " + std::to_string(kMapImageSize) + " bytes";
        return false;
    }
    return true;
}

std::string ForeignBackupProblem(const fs::path& backup, const fs::path& device) {
    host::DriveIdentity owner;
    std::string problem;
    if (!host::ReadBackupIdentity(backup.string(), &owner, &problem))
        return backup.string() + " has " + problem;
    if (!IsBSDName(owner.bsdName))
        return backup.string() + " has a description whose \"BSD Name\" is no drive's name";
    posix::FileDescriptor fd(
        posix::OpenChecked(device.c_str(), O_RDONLY, posix::FileKind::regularFileOrBlockDevice));
    const off_t size = fd.ok() ? posix::FileSize(fd.get()) : -1;
    if (size < 0)
        return posix::SystemError("cannot tell the size of " + device.string());
    const UInt64 blocks = UInt64(size) / kBlockSize;
    const std::string name = device.filename().string();
    if (NamesDrive(name, owner.bsdName) && blocks == owner.blockCount)
        return {};
    return backup.string() + " belongs to " + owner.bsdName + " of " +
           std::to_string(owner.blockCount) + " blocks, not to " + name + " of " +
           std::to_string(blocks) + " blocks";
}
