/*
 * Holds the drive table, the chosen record and its raw-device descriptor, through which every
 * block read goes.
 */
#include "drives/DriveTable.h"

#include "partition/BlockReads.h"

SavedDriveInfo gSavedDriveInfoArray[kMaxSavedDrives];
SavedDriveInfo* gActiveDrive = nullptr;
int gUnixReadFileRef = 0;

Boolean ReadBytesFromBlock512(UInt64 block, UInt32 byteCount, void* destination) {
    return ReadBytesFromBlock512DevFile(gUnixReadFileRef, block, byteCount, destination);
}
