// The drives a host's plane offers the program: the entries of the maker's
// driver class in the IOService plane.
#pragma once

#include "host/DriverStandIn.h"
#include "platform/iokit/IOKitLib.h"

#include <vector>

// The driver entries in plane order; the caller releases each.
inline std::vector<io_object_t> DriverEntries() {
    std::vector<io_object_t> entries;
    io_iterator_t iterator = 0;
    if (IORegistryCreateIterator(kIOMasterPortDefault, kIOServicePlane,
                                 kIORegistryIterateRecursively, &iterator) != KERN_SUCCESS)
        return entries;
    while (io_object_t object = IOIteratorNext(iterator)) {
        if (IOObjectConformsTo(object, kDriverClassName))
            entries.push_back(object);
        else
            IOObjectRelease(object);
    }
    IOObjectRelease(iterator);
    return entries;
}
