// Checking the copies of replaced maps the driver and restore-map keep in a
// host's var/backups: "<BSD name>-<blocks>-blocks-<UTC time>[-N].apm", the
// 32 KB exactly as they stood on the disk, readable by the owner only, with
// a property list of the same stem ending ".plist" naming the drive.
#pragma once

#include "platform/MacTypes.h"

#include <filesystem>
#include <string>
#include <vector>

namespace faults {

namespace fs = std::filesystem;

using Bytes = std::vector<UInt8>;

// The drive a copy must belong to.
struct DriveName {
    std::string bsdName;
    UInt64 blockCount;
};

// The files in folder under final names ending ".apm", sorted; none when
// there is no such folder.
std::vector<fs::path> FinalCopies(const fs::path& folder);
// Every name in folder, sorted, for messages and for checks that nothing
// was left behind.
std::vector<std::string> FolderListing(const fs::path& folder);

// What is wrong with the copy at path as a backup of mapArea from drive, one
// line per fault; empty when it is whole and right.
std::string CopyFaults(const fs::path& path, const Bytes& mapArea, const DriveName& drive);

} // namespace faults
