// The copies of a drive's map area (blocks 0 to 63) kept before it is
// replaced, and the drive each belongs to. A copy is the 32 KB exactly as
// they stood on the disk, so `dd` can put it back; beside it a small property
// list of the same name ending ".plist" says which drive it came from, so
// that restore-map can refuse to put it on another.
#pragma once

#include "platform/MacTypes.h"

#include <span>
#include <string>

namespace host {

struct DriveIdentity {
    std::string bsdName; // "disk2"
    UInt64 blockCount;   // the device's size in 512-byte blocks
};

// Where the copies of this machine's own disks' maps are kept, readable by
// root alone, across restarts.
inline constexpr const char* kSystemBackupFolder = "/var/lib/capacity-extender/backups";

// Where the copies of a device's maps go: for a device of this machine's
// /dev, kSystemBackupFolder; for one in a host's dev/ folder, the folder
// var/backups beside that one; otherwise the folder that holds the device
// file.
std::string BackupFolderFor(const std::string& devicePath);

// Keeps mapArea as "<name>-<blocks>-blocks-<UTC time>.apm" in folder (made
// when missing), "-2", "-3", ... added before ".apm" when the name is taken,
// with its ".plist" beside it. Both are written under temporary names,
// flushed and renamed into place, the copy last, and the folder is flushed:
// a copy under its own name is whole and has its drive beside it. Readable by
// their owner only. The copy's path, or empty with *problem set.
[[nodiscard]] std::string WriteMapBackup(const std::string& folder, const DriveIdentity& drive,
                                         std::span<const UInt8> mapArea, std::string* problem);

// The drive the copy at backupPath belongs to, from the property list beside
// it. False with *problem set when there is none or it cannot be read.
[[nodiscard]] bool ReadBackupIdentity(const std::string& backupPath, DriveIdentity* drive,
                                      std::string* problem);

} // namespace host
