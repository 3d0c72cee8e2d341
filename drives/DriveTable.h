// The drive table: one fixed record per drive found at start-up, and the
// user's current choice. Discovery fills the table, selection sets the
// choice, the map extension reads it and the chosen drive's blocks.
#pragma once

#include "drives/RegistryReaders.h"
#include "platform/MacTypes.h"
#include "platform/iokit/IOKitLib.h"

struct SavedDriveInfo {
    // The two paths are filled by the registry readers, so they have the readers' room.
    char rawDevicePath[kRegistryPathSize]; // "/dev/r" + BSD name; empty without a BSD name
    char mediaIconPath[kRegistryPathSize]; // relative icon file path
    char sizeText[256];         // size in short units such as "149.0 GB"; empty for size 0
    Str255 productName;         // Pascal string, may be empty
    Str255 interfaceInfo;       // Pascal string, may be empty
    SInt64 sizeInBytes;         // device size in bytes; 0 when unknown
    io_service_t driverService; // the driver object serving this drive, held for the whole run
};

// Room for this many drives; records past the number of drives found stay zero.
constexpr int kMaxSavedDrives = 20;

extern SavedDriveInfo gSavedDriveInfoArray[kMaxSavedDrives];

// The chosen record (always inside the table), or null while no drive is
// chosen: before the first choice and after a pick that leaves none active.
extern SavedDriveInfo* gActiveDrive;

// Descriptor of the chosen drive's raw device, opened read-only; 0 while no
// drive is chosen.
extern int gUnixReadFileRef;

// Reads byteCount bytes at block * 512 of the chosen drive's raw device,
// gUnixReadFileRef, as ReadBytesFromBlock512DevFile does.
Boolean ReadBytesFromBlock512(UInt64 block, UInt32 byteCount, void* destination);
