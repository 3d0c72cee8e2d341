// The contract between the program and its module of this machine's disk
// libraries (libudev, libblkid, libmount): what the system tells of its
// block devices. The program loads the module from the bundle's
// Contents/PlugIns only when it first looks at a real block device, so that
// a run on a simulated host or on disk images never loads those libraries,
// nor the ones they bring. No type of those libraries appears here.
#pragma once

#include "host/SystemDisks.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace host {

// The module's file, in the bundle's Contents/PlugIns folder, and the
// factory it exports.
inline constexpr const char* kSystemDisksModule = "capext_system_disks.so";
inline constexpr const char* kSystemDisksFactorySymbol = "CapextSystemDiskCalls";

// What the system knows a block device as.
enum class BlockDeviceKind { wholeDisk, partition, unknown };

struct SystemDiskCalls {
    // The whole disks with a medium (a loop device with no image, a drive
    // without a medium are left out), partitions left out, in the kernel's
    // order, as paths in /dev.
    std::vector<std::string> (*wholeDiskPaths)();
    // True when the first blocks of the disk open at fd hold an Apple
    // Partition Map.
    bool (*holdsAppleMap)(int fd);
    // What the block device numbered device is; a whole disk is described in
    // *disk: its device node, its kernel name as its name, its size, its
    // product (empty when the system knows none) and how it is attached.
    BlockDeviceKind (*describeBlockDevice)(dev_t device, Disk* disk);
    // Where the whole disk numbered disk or one of its partitions is mounted
    // ("mounted at /media/old"), or "used as swap space" when one is swap;
    // empty when neither.
    std::string (*useOfDisk)(dev_t disk);
};

// The module's factory: its calls, which stay valid to the end of the process.
using SystemDiskFactory = const SystemDiskCalls* (*)();

// The calls. The program loads them from the module on first use; the tools
// and the tests, which do not run from the bundle, have them linked in. Null,
// with *problem set to one phrase, when the module cannot be loaded.
const SystemDiskCalls* SystemDiskLibraries(std::string* problem);

} // namespace host
