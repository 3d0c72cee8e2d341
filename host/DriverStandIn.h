// The maker's ATA-6 block-storage driver as the simulated host plays it.
// Entries of its class (and of classes derived from it) answer two
// properties. "ExpectedPartitionMap": the 32 KB map area the next image was
// made from, kept for that image. "ReplacePartitionMap": a 32 KB map image
// that, once checked, replaces blocks 0 to 63 of the drive's device
// <host>/dev/<BSD name>, all or nothing, while the device still holds the
// expected map, after the previous ones are kept in the host's backup folder; the
// driver then sets "ReplacePartitionMapResult" on the entry to say what
// became of the drive. An integer property "ReplacePartitionMapRefusal" on the
// driver's entry makes it refuse every image with that status.
#pragma once

#include "drives/DriverInterface.h"
#include "platform/iokit/Registry.h"

namespace host {

// The driver's answer to setting key to value on entry.
IOReturn DriverSetProperty(iokit::Entry entry, CFStringRef key, CFTypeRef value);

// Makes the driver serve every entry of its class from now on, keeping the
// maps it replaces in backupFolder.
void InstallDriverStandIn(const std::string& backupFolder);

} // namespace host
