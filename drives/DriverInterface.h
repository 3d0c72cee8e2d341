// What this program and the maker's ATA-6 block-storage driver agree on: the
// class of the driver objects, the properties the program sets on a driver's
// registry entry to have the drive's partition map replaced, and the result
// dictionary the driver leaves there.
#pragma once

// The class of the driver objects that serve the drives this program works on
// (objects of derived classes count as well).
#define kDriverClassName "com_Varnholme_ATA6BlockStorageDriver"

// The map area as the program read it, 32 KB: the driver writes the next
// image only while the drive still holds exactly that.
#define kExpectedPartitionMapKey "ExpectedPartitionMap"
// The new map image, 32 KB, as it is to stand in blocks 0 to 63.
#define kReplacePartitionMapKey "ReplacePartitionMap"
// A dictionary the driver sets after every "ReplacePartitionMap".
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
