// What the push button would do to a drive, worked out before anything is
// written: the drive's map area read once, read-only, and the program's own
// extension (ExtendMapImage) run on a copy of it. The I/O buffer, which the
// button reads afresh, is left as it is.
#pragma once

#include "partition/MapCheck.h"
#include "partition/MapOutcomes.h"
#include "partition/MapRecords.h"
#include "platform/MacTypes.h"

struct MapPreview {
    MapOutcome outcome; // readFailed when the map area could not be read whole
    MapDamage damage;   // what is wrong, for damagedMap
    UInt64 driveBlocks; // the drive's size in 512-byte blocks
    // The map area as read; zero when it could not be read.
    UInt8 asRead[kMapImageSize];
    // The copy after the extension: for readyToHandOver, the image the
    // button would hand to the driver.
    UInt8 extended[kMapImageSize];
};

// Works the preview out for the drive of driveSizeInBytes bytes whose device
// is open for reading on fd.
void PreviewMapExtension(int fd, SInt64 driveSizeInBytes, MapPreview* preview);
