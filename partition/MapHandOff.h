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

#include "partition/MapOutcomes.h"
#include "platform/iokit/IOKitLib.h"

#define kExpectedPartitionMapKey "ExpectedPartitionMap"
#define kReplacePartitionMapKey "ReplacePartitionMap"
#define kReplacePartitionMapResultKey "ReplacePartitionMapResult"

// Keys of the result dictionary.
#define kResultDiskStateKey "Disk State"   // one of the states below
#define kResultMapChangedKey "Map Changed" // true: refused because the map had changed
#define kResultBackupPathKey "Backup Path" // where the drive's previous map is kept
#define kResultReasonKey "Reason" // why the disk cannot take a map now (in use, read-only, ...)

// Disk states: nothing written; the new map is on the drive; the write
// failed and the previous map is back; the drive's map is not known.
#define kDiskStateUnchanged "Unchanged"
#define kDiskStateReplaced "Replaced"
#define kDiskStateRestored "Restored"
#define kDiskStateUnknown "Unknown"

struct HandOffReport {
    kern_return_t status;       // the driver's answer: KERN_SUCCESS when it took the map
    RefusalAftermath aftermath; // after a refusal: what became of the drive
    char backupPath[1024];      // the copy of the previous map; empty when none was made
    char reason[256];           // the driver's reason when the disk cannot take a map now
};

// Hands over the image in the I/O buffer once, without retry, telling the
// driver that it was made from mapAsRead (kMapImageSize bytes).
void HandOverMapImage(io_service_t driverService, const UInt8* mapAsRead, HandOffReport* report);
