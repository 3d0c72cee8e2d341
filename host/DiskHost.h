// Hosts made at start-up from real disks: this machine's own drives that hold
// an Apple Partition Map (CAPEXT_HOST=system), or exactly the disks and disk
// images a person names (CAPEXT_DISKS). Each disk becomes a drive of the
// maker's driver in the registry, in the shapes the Mac's storage families
// give its attachment, with dev/ nodes that lead to the disk itself; the
// program then finds, reads and chooses these drives as any others.
#pragma once

#include "host/SystemDisks.h"

#include <filesystem>
#include <string>
#include <vector>

namespace host {

// Writes registry.plist, SystemVersion.plist, the media icons and the dev/
// nodes of disks into the empty folder dir. False with *error set on failure.
[[nodiscard]] bool PopulateDiskHost(const std::filesystem::path& dir,
                                    const std::vector<Disk>& disks, std::string* error);

} // namespace host
