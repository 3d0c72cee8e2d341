// The hand-off of a new map to the drive's driver: the whole 32 KB image, as
// it is to stand in blocks 0 to 63, set as the property "ReplacePartitionMap"
// of the driver's registry entry. The driver writes it; this program never
// writes the device.
//
// Just before, the map area as this program read it is set as
// "ExpectedPartitionMap": the driver writes only while the drive still holds
// exactly that, so a change another program made in between is never lost.
// After every "ReplacePartitionMap" the driver leaves on its entry a
// dictionary "ReplacePartitionMapResult" saying what became of the drive.
#pragma once

#include "drives/DriverInterface.h"
#include "platform/iokit/IOKitLib.h"

// What became of the drive when the driver refused the map, as the driver
// reports it; each is told in the refusal's secondary text.
enum class RefusalAftermath {
    unchanged,           // nothing was written
    unchangedWithBackup, // nothing was written, but the map had been copied
    diskNotReady,        // nothing was written: the disk cannot take a map now
    mapChanged,          // another program changed the map after it was read
    restored,            // the write failed and the previous map was put back
    unknown,             // the previous map could not be put back either
    notReported,         // the driver did not say
};

struct HandOffReport {
    kern_return_t status;       // the driver's answer: KERN_SUCCESS when it took the map
    RefusalAftermath aftermath; // after a refusal: what became of the drive
    char backupPath[1024];      // the copy of the previous map; empty when none was made
    char reason[256];           // the driver's reason when the disk cannot take a map now
};

// Hands over the image in the I/O buffer once, without retry, telling the
// driver that it was made from mapAsRead (kMapImageSize bytes).
void HandOverMapImage(io_service_t driverService, const UInt8* mapAsRead, HandOffReport* report);
