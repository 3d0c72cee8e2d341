// The driver's check of a map image, against a second reading of its rules
// written here from the layout of a map: for every drive size and image,
// both accept or both refuse. Both ways of taking the entries are compared:
// as the image counts them (what the driver is given) and as the signed
// slots run (a map read from a drive).
#include "partition/MapCheck.h"
#include "tests/fuzz/harness/Findings.h"
#include "tests/fuzz/harness/MapInput.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr size_t kMapArea = 32768;
constexpr size_t kBlock = 512;
constexpr UInt32 kMostEntries = 63;

UInt32 Field32(const UInt8* at) {
    return UInt32(at[0]) << 24 | UInt32(at[1]) << 16 | UInt32(at[2]) << 8 | at[3];
}

struct Slot {
    bool isSigned;
    UInt32 count;
    UInt64 start;
    UInt64 end;
    std::string_view type;
};

Slot ReadSlot(std::span<const UInt8> image, UInt32 k) {
    const UInt8* at = image.data() + k * kBlock;
    const char* type = reinterpret_cast<const char*>(at + 48);
    const UInt64 start = Field32(at + 8);
    return {at[0] == 'P' && at[1] == 'M', Field32(at + 4), start, start + Field32(at + 12),
            std::string_view(type, strnlen(type, 32))};
}

// A map a drive of driveBlocks blocks can hold: a descriptor signed 'ER',
// entries from block 1 all signed (and, counted, all giving the count of
// block 1), each ending inside the drive and inside 32-bit block numbers,
// exactly one of them the map's own partition, starting at block 1 and
// holding every entry, and no two of them sharing a block.
bool MapHolds(std::span<const UInt8> image, UInt64 driveBlocks, bool counted) {
    if (image.size() != kMapArea || driveBlocks < kMapArea / kBlock)
        return false;
    if (image[0] != 'E' || image[1] != 'R' || !ReadSlot(image, 1).isSigned)
        return false;
    UInt32 entries = 0;
    if (counted)
        entries = ReadSlot(image, 1).count;
    else
        while (entries < kMostEntries && ReadSlot(image, entries + 1).isSigned)
            ++entries;
    if (entries < 1 || entries > kMostEntries)
        return false;

    int mapPartitions = 0;
    for (UInt32 k = 1; k <= entries; ++k) {
        const Slot slot = ReadSlot(image, k);
        if (!slot.isSigned || (counted && slot.count != entries))
            return false;
        if (slot.end > driveBlocks || slot.end > (UInt64(1) << 32))
            return false;
        if (slot.type == "Apple_partition_map") {
            ++mapPartitions;
            if (slot.start != 1 || slot.end - slot.start < entries)
                return false;
        }
        for (UInt32 j = 1; j < k; ++j) {
            const Slot other = ReadSlot(image, j);
            const bool shareABlock = slot.start < slot.end && other.start < other.end &&
                                     slot.start < other.end && other.start < slot.end;
            if (shareABlock)
                return false;
        }
    }
    return mapPartitions == 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = fuzz::ReadMapInput(data, size);
    // A drive's size as the driver takes it from its device: never negative.
    if (!input || input->driveBytes < 0)
        return -1;
    const UInt64 driveBlocks = UInt64(input->driveBytes) / kBlock;
    for (MapEntries entries : {MapEntries::asCounted, MapEntries::asSigned}) {
        const MapDamage damage = FindMapDamage(input->mapArea, driveBlocks, entries);
        const bool holds = MapHolds(input->mapArea, driveBlocks, entries == MapEntries::asCounted);
        if (holds && damage)
            fuzz::ReportViolation("the check refuses a map that holds", DescribeMapDamage(damage));
        if (!holds && !damage)
            fuzz::ReportViolation("the check accepts a map that does not hold");
    }
    return 0;
}
