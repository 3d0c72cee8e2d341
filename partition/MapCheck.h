// The rules a map area (blocks 0 to 63) must meet to stand on a drive: a
// driver descriptor, then a whole, consistent Apple Partition Map whose own
// partition holds its entries from block 1, and whose partitions lie on the
// drive and do not overlap. The program checks the map it reads with them
// before it edits anything, and the driver checks every image it is given;
// both use this one routine.
#pragma once

#include "platform/MacTypes.h"

#include <span>
#include <string>
#include <vector>

enum class MapDamageKind {
    none,
    wrongImageSize,       // ^0: the image's size in bytes
    driveTooSmall,        // ^0: the drive's block count
    noDriverDescriptor,   //
    noEntryAtBlock1,      //
    badEntryCount,        // ^0: the count entry 1 gives
    unsignedEntry,        // ^0: the entry, ^1: the count
    inconsistentCount,    // ^0: the entry, ^1: its count, ^2: entry 1's count
    entryPastMapLimit,    // ^0: the entry
    entryPastDriveEnd,    // ^0: the entry, ^1: its end, ^2: the drive's block count
    twoMapEntries,        //
    noMapEntry,           //
    mapEntryNotAtBlock1,  // ^0: where the map's own partition starts
    mapPartitionTooSmall, // ^0: the entry count, ^1: the map partition's blocks
    overlap,              // ^0 and ^1: the two entries
};

struct MapDamage {
    MapDamageKind kind = MapDamageKind::none;
    UInt64 values[3] = {};

    explicit operator bool() const { return kind != MapDamageKind::none; }
};

// Which entries a check takes for the map.
enum class MapEntries {
    // An image to be written: entry 1's count gives the entries, and every
    // one of them must be signed and give the same count.
    asCounted,
    // A map as read from a drive, before the extension recounts its entries:
    // the signed slots from block 1 on are its entries, whatever they count.
    asSigned,
};

// What is wrong with image on a drive of driveBlocks blocks of 512 bytes;
// kind none when nothing is.
MapDamage FindMapDamage(std::span<const UInt8> image, UInt64 driveBlocks,
                        MapEntries entries = MapEntries::asCounted);

// The text of a kind of damage with "^0" to "^2" where its values go: the
// English text, which is also its key in the strings table.
struct MapDamageTextEntry {
    MapDamageKind kind;
    const char* text;
};
// One text for every kind but none.
std::span<const MapDamageTextEntry> MapDamageTexts();
// The text of kind; empty for none.
const char* MapDamageText(MapDamageKind kind);

// The values of damage as texts, in the order of its markers.
std::vector<std::string> MapDamageParams(const MapDamage& damage);

// The English text with the values in place, in one line.
std::string DescribeMapDamage(const MapDamage& damage);
