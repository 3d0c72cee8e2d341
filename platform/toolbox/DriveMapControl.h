// The drive map control ('dmap'): a drive drawn to scale as a bar of its
// extents, with a table of them, and what the window's action would make of
// the drive, either the extents it would leave or why it would change
// nothing. The application hands the whole content over at once under
// kControlDriveMapContentTag; no content (size 0) leaves the control empty.
// Every text is the application's own: the control shows them as they are.
#pragma once

#include "platform/corefoundation/CoreFoundation.h"
#include "platform/toolbox/ToolboxTypes.h"

enum : ResType {
    // A DriveMapContent, exactly its size, or nothing (size 0) to empty the
    // control. Set only; the content is shown, never read back.
    kControlDriveMapContentTag = 'dmap',
};

// What an extent is, which decides how it is drawn.
enum : UInt16 {
    kDriveMapRoleMap = 1,       // the map's own partition
    kDriveMapRoleVolume = 2,    // a volume
    kDriveMapRoleOther = 3,     // another partition (a driver, patches, ...)
    kDriveMapRoleFree = 4,      // free space listed in the map
    kDriveMapRoleBeyondMap = 5, // capacity the map does not reach
    kDriveMapRoleNewVolume = 6, // the volume the action would make
};

// Captions, in the order of the captions array: one for each role, the
// table's columns, and the two bars.
enum : UInt16 {
    kDriveMapCaptionMap,
    kDriveMapCaptionVolume,
    kDriveMapCaptionOther,
    kDriveMapCaptionFree,
    kDriveMapCaptionBeyondMap,
    kDriveMapCaptionNewVolume,
    kDriveMapCaptionNumber,
    kDriveMapCaptionName,
    kDriveMapCaptionType,
    kDriveMapCaptionStart,
    kDriveMapCaptionEnd,
    kDriveMapCaptionSize,
    kDriveMapCaptionNow,
    kDriveMapCaptionAfter,
    kDriveMapCaptionCount
};

constexpr int kDriveMapTextRoom = 33;     // 32 bytes and the terminator
constexpr int kDriveMapSizeTextRoom = 16; // "1023.9 KB" and more
constexpr int kDriveMapMaxExtents = 64;   // 63 entries and the capacity beyond them

struct DriveMapExtent {
    UInt32 number; // the entry's number in the map; 0 for an extent that is no entry
    UInt16 role;
    UInt64 start; // first block
    UInt64 blocks;
    char name[kDriveMapTextRoom]; // in the application's text encoding, NUL-terminated
    char type[kDriveMapTextRoom];
    char sizeText[kDriveMapSizeTextRoom];
};

struct DriveMapContent {
    UInt64 driveBlocks; // the whole drive, the scale of the bars
    UInt64 mapBlocks;   // the blocks the map says the drive has
    UInt16 extentCount;
    DriveMapExtent extents[kDriveMapMaxExtents]; // the drive as it is
    UInt16 resultCount;                          // 0: the action would change nothing
    DriveMapExtent result[kDriveMapMaxExtents];  // the drive as the action would leave it
    CFStringRef outcomeKey;                      // the key of the message the action would end with
    CFStringRef outcomeText;                     // what the action would do, or why it would not
    CFStringRef detailText;                      // more on why, or null
    CFStringRef captions[kDriveMapCaptionCount];
};
