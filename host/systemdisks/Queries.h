// The module's answers to the calls of host/SystemDiskCalls.h, read through
// libudev, libblkid and libmount, and the table of them that the module
// exports and the tools and tests link.
#pragma once

#include "host/SystemDiskCalls.h"

namespace host::systemdisks {

std::vector<std::string> WholeDiskPaths();
bool HoldsAppleMap(int fd);
BlockDeviceKind DescribeBlockDevice(dev_t device, Disk* disk);
std::string UseOfDisk(dev_t disk);

inline constexpr SystemDiskCalls kCalls{WholeDiskPaths, HoldsAppleMap, DescribeBlockDevice,
                                        UseOfDisk};

} // namespace host::systemdisks
