// Owning handles of the objects of the libraries that describe this
// machine's disks (libudev, libmount, libblkid): each is released when its
// handle goes.
#pragma once

#include <memory>

#include <blkid/blkid.h>
#include <libmount/libmount.h>
#include <libudev.h>

namespace host::systemdisks {

template <typename T, auto Release> struct Releaser {
    void operator()(T* object) const { Release(object); }
};

using Udev = std::unique_ptr<udev, Releaser<udev, udev_unref>>;
using UdevDevice = std::unique_ptr<udev_device, Releaser<udev_device, udev_device_unref>>;
using UdevEnumerate =
    std::unique_ptr<udev_enumerate, Releaser<udev_enumerate, udev_enumerate_unref>>;
using MountTable = std::unique_ptr<libmnt_table, Releaser<libmnt_table, mnt_unref_table>>;
using BlkidProbe =
    std::unique_ptr<blkid_struct_probe, Releaser<blkid_struct_probe, blkid_free_probe>>;

} // namespace host::systemdisks
