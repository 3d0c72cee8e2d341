// Replacing the map area (blocks 0 to 63) of a device or disk image, as the
// driver stand-in and tools/restore-map do it, all or nothing. Under the
// device's lock, the image is checked, the current map area is compared with
// the one the image was made from and kept in a backup, and only then is the
// image written, flushed and read back; once writing has begun, any failure
// puts the previous map back.
#pragma once

#include "host/MapBackups.h"
#include "platform/iokit/IOKitLib.h"

#include <optional>
#include <span>
#include <string>

namespace host {

// What became of the device.
enum class DiskState {
    unchanged, // nothing was written
    replaced,  // the new map is on the device and reads back the same
    restored,  // writing failed and the previous map is back, read back the same
    unknown,   // writing failed and the previous map could not be put back
};

struct MapReplacement {
    // 0 when the new map is on the device; otherwise kIOReturnNoDevice (the
    // device cannot be opened for writing), kIOReturnBusy (another process
    // holds its lock, or the disk is in use), kIOReturnNotWritable (a
    // read-only disk), kIOReturnUnsupported (blocks of another size than 512
    // bytes), kIOReturnBadArgument (the image failed its checks),
    // kIOReturnNotPermitted (the device no longer holds the expected map) or
    // kIOReturnIOError.
    IOReturn status = kIOReturnError;
    DiskState diskState = DiskState::unchanged;
    // Refused because the device's map is not the one the image was made from.
    bool mapChanged = false;
    // The copy of the previous map area, once it has been made; empty before.
    std::string backupPath;
    // What went wrong, in one line; empty on success.
    std::string problem;
    // Set with problem when the disk cannot take a map now (it is in use,
    // read-only, or has blocks of another size), something its owner can
    // change.
    bool diskNotReady = false;
    // After a success on a block device: why the kernel did not read the new
    // map at once (the new volume then appears when the disk is attached
    // again); empty otherwise.
    std::string notice;
};

// Writes image over the map area of the device at devicePath, which belongs
// to the drive called driveName. With expected, only while the device's map
// area is exactly those bytes. The backup of the map it replaces goes into
// backupFolder. A block device is refused with nothing written while it is
// read-only, has logical blocks of another size than 512 bytes, is mounted
// (or a partition of it is), used as swap, or opened exclusively by another
// program; after the write the kernel is asked to read the new map.
[[nodiscard]] MapReplacement ReplaceMapArea(const std::string& devicePath,
                                            const std::string& driveName,
                                            std::span<const UInt8> image,
                                            std::optional<std::span<const UInt8>> expected,
                                            const std::string& backupFolder);

} // namespace host
