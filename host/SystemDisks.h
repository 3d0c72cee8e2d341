// This machine's disks as a host serves them: which whole disks hold an Apple
// Partition Map, what the system knows of each (its name, size, and how it
// is attached), and what keeps one from getting a new map now. Disk images
// named by the person are described the same way. What only the system's
// disk libraries can tell comes through host/SystemDiskCalls.h, so a run
// that names disk images only never loads them.
#pragma once

#include "platform/MacTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace host {

enum class Attachment {
    ata,      // a port of an ATA or SATA controller
    usb,      // a USB port
    fireWire, // a FireWire unit
    scsi,     // a SCSI or SAS target
    other,    // NVMe, virtio, a loop device, a disk image, ...
};

struct Disk {
    std::string path;    // "/dev/sdb", "/dev/loop3", or an image file
    std::string name;    // unique among the host's disks: "sdb", "old-mac.img"
    std::string product; // vendor and model, or the image file's name; plain ASCII
    UInt64 bytes = 0;    // the size the kernel gives
    Attachment attachment = Attachment::other;
    bool external = false;               // USB, FireWire, removable, a loop device or an image
    unsigned ataPort = 0;                // ata: the controller port, from 1
    unsigned ataDevice = 0;              // ata: 0 the master, 1 the slave
    std::optional<UInt32> usbLocationID; // usb: bus in the top byte, a nibble a port
    std::optional<UInt64> fireWireGUID;  // fireWire: the unit's GUID
    bool sas = false;                    // scsi: attached through SAS
    unsigned scsiTarget = 0;             // scsi: the target ID
    unsigned scsiLun = 0;                // scsi: the logical unit
};

// The whole disks of this machine, partitions left out, in the kernel's
// order (loop devices included), as paths in /dev; empty devices (a loop
// device with no image, a drive without a medium) are left out. False with
// *problem set (one line) when the system's disk libraries cannot be loaded.
[[nodiscard]] bool WholeDiskPaths(std::vector<std::string>* paths, std::string* problem);

// The whole disks of this machine whose first blocks hold an Apple Partition
// Map. A disk that cannot be read is left out. False with *problem set (one
// line) when the system's disk libraries cannot be loaded.
[[nodiscard]] bool FindMappedDisks(std::vector<Disk>* disks, std::string* problem);

// Each named path, an image file or a block device, in the given order.
// False with *problem set (one line naming the path) when one is neither or
// cannot be looked at.
[[nodiscard]] bool DescribeDisks(const std::vector<std::string>& paths, std::vector<Disk>* disks,
                                 std::string* problem);

// What keeps a block device from getting a new map now.
enum class BlockDeviceObstacle {
    none,
    readOnly,
    blockSize, // its logical blocks are not the 512 bytes the map counts
    inUse,     // it or one of its partitions is mounted or used as swap
    unknown,   // the system would not tell
};

// The obstacle of the block device open at fd, with *why set to one line
// that names devicePath (and the mount point of a mounted one) unless there
// is none.
[[nodiscard]] BlockDeviceObstacle FindBlockDeviceObstacle(int fd, const std::string& devicePath,
                                                          std::string* why);

} // namespace host
