// What the writer of a partition map does on a real block device (a whole
// disk) besides writing: flushing it, reading back from the disk itself, and
// telling the kernel of the new map.
#pragma once

#include "platform/MacTypes.h"

#include <span>
#include <string>

namespace posix {

// Flushes the disk's own cache and drops the kernel's cached blocks of the
// device, so that the next read comes from the disk. False with errno set.
[[nodiscard]] bool FlushBlockDevice(int fd);

// Reads bytes.size() bytes (a multiple of 4096) from offset 0 of the block
// device open at fd, past the kernel's cache. False with errno set.
[[nodiscard]] bool ReadFromDisk(int fd, std::span<UInt8> bytes);

// Asks the kernel to read the partition table of the block device at
// devicePath again, so that a new volume appears. Empty when it did; why
// not otherwise (the disk is in use, or the kernel reads no map of this kind
// or no partitions on this device).
[[nodiscard]] std::string RereadPartitionTable(const std::string& devicePath);

} // namespace posix
