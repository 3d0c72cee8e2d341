/*
 * Checks a map image against a drive's size and reports the first rule it breaks, as a kind with
 * up to three numbers that DescribeMapDamage puts into that kind's text. FindMapDamage checks the
 * image's size and the drive's size first, then blocks 0 and 1, then the entry count.
 * FindEntryDamage then walks the entries, noting the map's own entry and every non-empty extent.
 * Last come the map entry's place and size, and overlaps among the extents sorted by start.
 * Because of this order, only the earliest failing check is reported when several apply.
 */
#include "partition/MapCheck.h"

#include "format/ParamText.h"
#include "partition/MapRecords.h"

#include <algorithm>

namespace {

// One text per kind except none, with markers ^0 to ^2 in the order of MapDamage::values.
constexpr MapDamageTextEntry kDamageTexts[] = {
    {MapDamageKind::wrongImageSize, "The map area holds ^0 bytes instead of 32768."},
    {MapDamageKind::driveTooSmall, "The drive holds ^0 blocks, fewer than its map area."},
    {MapDamageKind::noDriverDescriptor,
     "Block 0 is not a driver descriptor: it has no 'ER' signature."},
    {MapDamageKind::noEntryAtBlock1,
     "Block 1 is not a partition map entry: it has no 'PM' signature."},
    {MapDamageKind::badEntryCount, "The map claims ^0 entries; a map holds 1 to 63."},
    {MapDamageKind::unsignedEntry, "Entry ^0 of ^1 has no 'PM' signature."},
    {MapDamageKind::inconsistentCount, "Entry ^0 counts ^1 entries, but entry 1 counts ^2."},
    {MapDamageKind::entryPastMapLimit,
     "Entry ^0 runs past block 4294967295, the last one a partition map can address."},
    {MapDamageKind::entryPastDriveEnd, "Entry ^0 ends at block ^1, beyond the drive's ^2 blocks."},
    {MapDamageKind::twoMapEntries, "The map has more than one \"Apple_partition_map\" entry."},
    {MapDamageKind::noMapEntry, "The map has no \"Apple_partition_map\" entry."},
    {MapDamageKind::mapEntryNotAtBlock1,
     "The \"Apple_partition_map\" entry starts at block ^0, not at block 1 where the entries "
     "are."},
    {MapDamageKind::mapPartitionTooSmall,
     "The map has ^0 entries, more than the ^1 blocks of its own partition."},
    {MapDamageKind::overlap, "Entries ^0 and ^1 overlap."},
};

// Values a kind does not use stay 0; MapDamageParams still turns them into texts.
MapDamage Damage(MapDamageKind kind, UInt64 a = 0, UInt64 b = 0, UInt64 c = 0) {
    return MapDamage{kind, {a, b, c}};
}

// A half-open run of blocks [start, end) and the entry, counted from 1, that claims it.
struct Extent {
    UInt64 start;
    UInt64 end; // one past the last block
    UInt32 entry;
};

// Each entry must lie on the drive, and a counted run must be whole and
// agree on its length.
MapDamage FindEntryDamage(const Partition* slots, UInt32 count, MapEntries entries,
                          UInt64 driveBlocks, std::vector<Extent>* extents,
                          const Partition** mapEntry) {
    // For each entry, the checks run in this order: signature, count, map limit, drive end,
    // duplicate map entry. For example, start 100 with 50 blocks ends at 150; on a 120-block drive
    // this gives entryPastDriveEnd with 150 and 120.
    for (UInt32 k = 1; k <= count; ++k) {
        const Partition& entry = slots[k - 1];
        if (!IsPartitionEntry(entry)) {
            return Damage(MapDamageKind::unsignedEntry, k, count);
        }
        if (entries == MapEntries::asCounted && entry.pmMapBlkCnt() != count) {
            return Damage(MapDamageKind::inconsistentCount, k, entry.pmMapBlkCnt(), count);
        }
        const UInt64 start = entry.pmPyPartStart();
        const UInt64 end = start + entry.pmPartBlkCnt();
        // The end is summed at 64 bits, so it cannot wrap. Start 0xFFFFFFFF with 2 blocks ends at
        // 2^32 + 1 and is caught here. An end of exactly 2^32 is allowed, because its last block
        // is 2^32 - 1.
        if (end > (UInt64(1) << 32)) {
            return Damage(MapDamageKind::entryPastMapLimit, k);
        }
        if (end > driveBlocks) {
            return Damage(MapDamageKind::entryPastDriveEnd, k, end, driveBlocks);
        }
        // The first map entry is kept; a second one stops the walk at once.
        if (entry.pmParType() == "Apple_partition_map") {
            if (*mapEntry != nullptr) {
                return Damage(MapDamageKind::twoMapEntries);
            }
            *mapEntry = &entry;
        }
        // Empty entries take no blocks, so they can never be reported as overlapping.
        if (end > start) {
            extents->push_back({start, end, k});
        }
    }
    return {};
}

} // namespace

MapDamage FindMapDamage(std::span<const UInt8> image, UInt64 driveBlocks, MapEntries entries) {
    // The size must match exactly; both a short and a long span fail here.
    if (image.size() != kMapImageSize) {
        return Damage(MapDamageKind::wrongImageSize, image.size());
    }
    // The drive must hold at least the blocks the image spans.
    if (driveBlocks < kMapImageSize / kBlockSize) {
        return Damage(MapDamageKind::driveTooSmall, driveBlocks);
    }
    if (reinterpret_cast<const Block0*>(image.data())->sbSig() != kDriverDescriptorSignature) {
        return Damage(MapDamageKind::noDriverDescriptor);
    }
    const auto* slots = reinterpret_cast<const Partition*>(image.data() + kBlockSize);
    if (!IsPartitionEntry(slots[0])) {
        return Damage(MapDamageKind::noEntryAtBlock1);
    }
    // asSigned counts the signed slots and ignores the count they hold, so a stale pmMapBlkCnt
    // does not matter. Slot 1 was just checked, so that count is at least 1. With asCounted, entry
    // 1's count is taken as given and may be 0 or above the slot limit.
    const UInt32 count =
        entries == MapEntries::asSigned ? CountSignedSlots(slots) : slots[0].pmMapBlkCnt();
    if (count < 1 || count > kMapSlotCount) {
        return Damage(MapDamageKind::badEntryCount, count);
    }

    std::vector<Extent> extents;
    const Partition* mapEntry = nullptr;
    if (MapDamage damage =
            FindEntryDamage(slots, count, entries, driveBlocks, &extents, &mapEntry)) {
        return damage;
    }
    if (mapEntry == nullptr) {
        return Damage(MapDamageKind::noMapEntry);
    }
    // The entries stand in blocks 1 to count, so that is where the map's own
    // partition starts; placed elsewhere, the blocks written over could belong
    // to another partition.
    if (mapEntry->pmPyPartStart() != 1) {
        return Damage(MapDamageKind::mapEntryNotAtBlock1, mapEntry->pmPyPartStart());
    }
    // The entries fill blocks 1 to count, so the map partition needs at least count blocks. For
    // example, 10 entries in an 8-block map partition gives 10 and 8.
    if (count > mapEntry->pmPartBlkCnt()) {
        return Damage(MapDamageKind::mapPartitionTooSmall, count, mapEntry->pmPartBlkCnt());
    }

    // Once sorted by start, any overlapping pair means some neighbouring pair overlaps too, so
    // comparing neighbours finds one. For example, entry 3 at [100,200) and entry 2 at [150,300)
    // are reported as "Entries 2 and 3 overlap", with the lower number first.
    std::sort(extents.begin(), extents.end(),
              [](const Extent& a, const Extent& b) { return a.start < b.start; });
    for (size_t i = 1; i < extents.size(); ++i) {
        if (extents[i].start < extents[i - 1].end) {
            const UInt32 first = std::min(extents[i - 1].entry, extents[i].entry);
            const UInt32 second = std::max(extents[i - 1].entry, extents[i].entry);
            return Damage(MapDamageKind::overlap, first, second);
        }
    }
    return {};
}

// A linear search; none has no row in the table, so it falls through to "".
const char* MapDamageText(MapDamageKind kind) {
    for (const MapDamageTextEntry& entry : kDamageTexts) {
        if (entry.kind == kind) {
            return entry.text;
        }
    }
    return "";
}

// Always three texts, one per value; a text only uses the markers it holds.
std::vector<std::string> MapDamageParams(const MapDamage& damage) {
    std::vector<std::string> params;
    for (UInt64 value : damage.values) {
        params.push_back(std::to_string(value));
    }
    return params;
}

std::string DescribeMapDamage(const MapDamage& damage) {
    return SubstituteParamText(MapDamageText(damage.kind), MapDamageParams(damage));
}

std::span<const MapDamageTextEntry> MapDamageTexts() {
    return kDamageTexts;
}
