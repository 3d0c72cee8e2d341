// Every way an attempt to extend a drive's map can end. The alert that tells
// the user about each lives with the application (app/OutcomeAlerts.h).
#pragma once

enum class MapOutcome {
    readFailed,            // the map area could not be read
    driveBusy,             // another program holds the drive's lock
    noValidMap,            // slot 1 is not an entry
    damagedMap,            // the map read breaks the rules every map must meet
    lastPartitionNotFree,  // after the merge the last entry is not free space
    alreadyUpdated,        // the last free entry already ends one block before the drive's end
    driveTooLarge,         // 2^32 blocks or more: beyond the map's 32-bit fields
    noRoomForEntry,        // the new entry would not lie inside the map's own partition
    notEnoughFreeSpace,    // the new volume would be empty or wrap round
    freeOverlapsPartition, // another entry lies in the blocks the new volume would take
    readyToHandOver,       // the edited image waits in the buffer
    accepted,              // the driver took the new map
    refused,               // the driver refused it
};
