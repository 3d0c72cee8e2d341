// Whether a whole disk is in use, from the mount table and the swap areas
// (libmount) and the disks their devices belong to (libudev).
#include "host/systemdisks/DiskLibraryHandles.h"
#include "host/systemdisks/Queries.h"

#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace host::systemdisks {

namespace {

// The whole disk a block device number belongs to: itself for a disk, its
// disk for a partition; 0 when the system does not know the number.
dev_t WholeDiskOf(udev* context, dev_t number) {
    UdevDevice device(udev_device_new_from_devnum(context, 'b', number));
    if (!device)
        return 0;
    const char* type = udev_device_get_devtype(device.get());
    if (type && std::strcmp(type, "partition") == 0) {
        // The parent belongs to the child: it is not released on its own.
        udev_device* disk =
            udev_device_get_parent_with_subsystem_devtype(device.get(), "block", "disk");
        return disk ? udev_device_get_devnum(disk) : 0;
    }
    return udev_device_get_devnum(device.get());
}

} // namespace

std::string UseOfDisk(dev_t disk) {
    Udev context(udev_new());
    if (!context)
        return {};
    auto onDisk = [&](dev_t number) {
        return number != 0 && major(number) != 0 && WholeDiskOf(context.get(), number) == disk;
    };

    MountTable mounts(mnt_new_table());
    if (mounts && mnt_table_parse_file(mounts.get(), "/proc/self/mountinfo") == 0) {
        libmnt_iter* iterator = mnt_new_iter(MNT_ITER_FORWARD);
        libmnt_fs* fs = nullptr;
        std::string target;
        while (iterator && mnt_table_next_fs(mounts.get(), iterator, &fs) == 0) {
            if (onDisk(mnt_fs_get_devno(fs))) {
                const char* where = mnt_fs_get_target(fs);
                target = where ? where : "?";
                break;
            }
        }
        mnt_free_iter(iterator);
        if (!target.empty())
            return "mounted at " + target;
    }

    MountTable swaps(mnt_new_table());
    if (swaps && mnt_table_parse_swaps(swaps.get(), nullptr) == 0) {
        libmnt_iter* iterator = mnt_new_iter(MNT_ITER_FORWARD);
        libmnt_fs* fs = nullptr;
        bool swap = false;
        while (!swap && iterator && mnt_table_next_fs(swaps.get(), iterator, &fs) == 0) {
            struct stat st {};
            const char* source = mnt_fs_get_srcpath(fs);
            swap = source && ::stat(source, &st) == 0 && S_ISBLK(st.st_mode) && onDisk(st.st_rdev);
        }
        mnt_free_iter(iterator);
        if (swap)
            return "used as swap space";
    }
    return {};
}

} // namespace host::systemdisks
