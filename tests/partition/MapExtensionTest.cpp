/*
 * Tests ExtendMapImage, which grows a partition map read from a smaller drive to a larger drive.
 * It recounts the entries and merges free entries, then turns the last free entry into a new
 * Apple_HFS volume and adds a 16-block free entry that ends one block before the drive's end.
 * Otherwise it returns a MapOutcome that says why it refused. The worked example is checked byte
 * for byte. Other tests pin the bytes each new entry takes from the old one, the volume's name,
 * boundary sizes and counts, refusals and the MapDamage report.
 */
#include "partition/MapExtension.h"

#include "MapBufferFixture.h"
#include "tests/support/WorkedExample.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

// A map of a 128 GiB drive, grown to the worked example's size: one volume
// and the free space up to the old end of the drive.
MapImageBuilder WorkedExampleMap() {
    MapImageBuilder builder(0x0FFFFFFF);
    // The volume fills the blocks from 64 up to the free start, so the two entries touch.
    builder.addHFS("Macintosh HD", 64, (kWorkedFreeStart - 64))
        .addFree(kWorkedFreeStart, kWorkedFreeBlocks);
    return builder;
}

} // namespace

using MapExtension = MapBufferTest;

TEST_F(MapExtension, WorkedExampleByteForByteAndASecondAttempt) {
    // The free entry becomes a volume named after the one HFS entry before it, and a 16-block free
    // entry follows at kWorkedTailStart.
    const MapImage expected = MapImageBuilder(kWorkedDriveBlocks)
                                  .addHFS("Macintosh HD", 64, (kWorkedFreeStart - 64))
                                  .add({"Apple_HFS_Untitled_2", "Apple_HFS", kWorkedFreeStart,
                                        kWorkedVolumeBlocks, 0x40000033})
                                  .addFree(kWorkedTailStart, 16)
                                  .build();
    // The fields that matter, as the bytes stand on the disk.
    const UInt8 sbBlkCount[] = {0x12, 0xA1, 0x9E, 0xB0};
    // Bytes 4 to 7 of block 0 hold the descriptor's block count.
    EXPECT_EQ(0, std::memcmp(expected.bytes.data() + 4, sbBlkCount, 4));
    const UInt8 hfsStartAndCount[] = {0x0F, 0xF9, 0x5B, 0x00, 0x02, 0xA8, 0x43, 0x9F};
    // Slot 3's start and block count sit at bytes 8 to 15 of its block, 3 * 512 = 1536 bytes into
    // the image.
    EXPECT_EQ(0, std::memcmp(expected.bytes.data() + 3 * 512 + 8, hfsStartAndCount, 8));
    const UInt8 freeStartAndCount[] = {0x12, 0xA1, 0x9E, 0x9F, 0x00, 0x00, 0x00, 0x10};
    EXPECT_EQ(0, std::memcmp(expected.bytes.data() + 4 * 512 + 8, freeStartAndCount, 8));

    // The map's count from the disk may be anything from the real count up.
    for (UInt32 mapCount : {3u, 63u, 100u, 2047u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(mapCount);
        // Each run starts from a zeroed buffer, so nothing left by one conversion carries into the
        // next.
        std::memset(myIOBuffer, 0, kIOBufferSize);
        MapImage image = WorkedExampleMap().build();
        image.slot(1).setPmMapBlkCnt(mapCount);
        Load(image);
        ASSERT_EQ(ExtendMapImage(kWorkedDriveBytes), MapOutcome::readyToHandOver);
        EXPECT_TRUE(SameImage(Image(), expected));
        EXPECT_TRUE(BufferBehindImageIsZero());
    }

    // The next attempt reads the new map from the disk and leaves it as it is.
    std::memset(myIOBuffer, 0, kIOBufferSize);
    Load(expected);
    // The map now ends in a free entry that stops one block before the drive's end. That reads as
    // already updated, and the map is left alone.
    EXPECT_EQ(ExtendMapImage(kWorkedDriveBytes), MapOutcome::alreadyUpdated);
    EXPECT_TRUE(SameImage(Image(), expected));
}

TEST_F(MapExtension, TheTwoNewEntriesKeepWhatTheOldFreeEntryHeld) {
    MapImage image = WorkedExampleMap().build();
    Partition& old = image.slot(3);
    // Mark every byte the conversion has no business with.
    for (std::size_t i = 0; i < kBlockSize; ++i) {
        // Byte i gets i * 7 + 1, wrapping at 256 (byte 0 gets 1, byte 1 gets 8), so any byte that
        // is cleared or copied from elsewhere stands out.
        old.bytes[i] = UInt8(i * 7 + 1);
    }
    // Only the fields the conversion reads are set back to a valid free entry.
    old.setPmSig(kPartitionEntrySignature);
    old.setPmPyPartStart(kWorkedFreeStart);
    old.setPmPartBlkCnt(kWorkedFreeBlocks);
    old.setPmPartName("Extra");
    old.setPmParType("Apple_Free");
    Load(image);
    ASSERT_EQ(ExtendMapImage(kWorkedDriveBytes), MapOutcome::readyToHandOver);

    const Partition& hfs = MapSlot(3);
    const Partition& added = MapSlot(4);
    for (std::size_t i = 0; i < kBlockSize; ++i) {
        const bool count = i >= 4 && i < 8;
        const bool start = i >= 8 && i < 12;
        const bool sizes = (i >= 12 && i < 16) || (i >= 84 && i < 88);
        const bool status = i >= 88 && i < 92;
        const bool name = i >= 16 && i < 16 + 21; // "Apple_HFS_Untitled_2" and its NUL
        const bool type = i >= 48 && i < 48 + 10; // "Apple_HFS" and its NUL
        // The converted entry keeps its start but takes a new status, a new name and a new type.
        // The name's NUL is byte 16 + 20.
        if (!(count || sizes || status || name || type)) {
            EXPECT_EQ(hfs.bytes[i], old.bytes[i]) << "converted entry, byte " << i;
        }
        // The added entry copies everything except the count, start and sizes, so it keeps the old
        // name, type and status.
        if (!(count || start || sizes)) {
            EXPECT_EQ(added.bytes[i], old.bytes[i]) << "new free entry, byte " << i;
        }
    }
    EXPECT_EQ(hfs.pmPartName(), "Apple_HFS_Untitled_2");
    EXPECT_EQ(hfs.pmParType(), "Apple_HFS");
    EXPECT_EQ(hfs.pmPartStatus(), kHFSPartitionStatus);
    EXPECT_EQ(added.pmPartName(), "Extra");
    EXPECT_EQ(added.pmParType(), "Apple_Free");
    EXPECT_EQ(added.pmPartStatus(), old.pmPartStatus());
}

TEST_F(MapExtension, MergedFreeEntriesAreConvertedAsOne) {
    Load(MapImageBuilder(0x0FFFFFFF)
             .addHFS("A", 64, 999936)
             .addFree(1000000, 500000)
             .add({"Spare", "Apple_Free", 1500000, 266935455})
             .build());
    ASSERT_EQ(ExtendMapImage(kWorkedDriveBytes), MapOutcome::readyToHandOver);
    // The two touching free entries merge into slot 3, and the added entry makes 4.
    EXPECT_EQ(MapSlot(1).pmMapBlkCnt(), 4u);
    EXPECT_EQ(MapSlot(3).pmPyPartStart(), 1000000u);
    // The merged entry keeps the first start and stops 17 blocks before the drive's end: 16 blocks
    // for the new free entry and 1 block behind it.
    EXPECT_EQ(MapSlot(3).pmPartBlkCnt(), kWorkedDriveBlocks - 1000000 - 17);
    // The added entry copies the first merged entry's name, Extra, not Spare.
    EXPECT_EQ(MapSlot(4).pmPartName(), "Extra");
    EXPECT_EQ(MapSlot(4).pmPyPartStart(), kWorkedDriveBlocks - 17);
    EXPECT_FALSE(IsPartitionEntry(MapSlot(5)));
}

TEST_F(MapExtension, TheNewVolumeIsNumberedAfterTheHFSEntries) {
    struct Case {
        MapImageBuilder builder;
        const char* name;
    };
    Case cases[] = {
        {MapImageBuilder(0x0FFFFFFF), "Apple_HFS_Untitled_1"},
        {MapImageBuilder(0x0FFFFFFF).addHFS("A", 64, 100), "Apple_HFS_Untitled_2"},
        {MapImageBuilder(0x0FFFFFFF).add({"B", "Apple_HFSX", 64, 100}).addHFS("C", 164, 100),
         "Apple_HFS_Untitled_3"},
    };
    for (Case& c : cases) {
        std::memset(myIOBuffer, 0, kIOBufferSize);
        // Every case gets the same free entry at 1000. The number in the name is one more than the
        // count of HFS entries before it: 0, 1 and 2 give 1, 2 and 3.
        Load(c.builder.addFree(1000, 1000).build());
        ASSERT_EQ(ExtendMapImage(kWorkedDriveBytes), MapOutcome::readyToHandOver) << c.name;
        // The converted entry is the last slot but one, just before the added free entry.
        const UInt32 n = MapSlot(1).pmMapBlkCnt();
        EXPECT_EQ(MapSlot(n - 1).pmPartName(), c.name);
    }
}

TEST_F(MapExtension, BoundaryMapsThatAreExtended) {
    struct Case {
        const char* what;
        MapImage image;
        SInt64 driveBytes;
        UInt32 newVolumeBlocks;
    };
    MapImageBuilder full(0x0FFFFFFF);
    for (UInt32 k = 2; k <= 61; ++k) {
        full.addHFS("V", 1000 * k, 1000);
    }
    full.addFree(100000, 10).addFree(100010, 20); // merges into 62 entries
    // A map partition of 4 blocks holds the map, A, the free entry and the added entry; with 3
    // blocks the same map is refused below. A drive of 1018 blocks leaves 18 blocks behind 1000,
    // which gives a volume of 18 - 17 = 1 block. The byte size 0xFFFFFFFF * 512 + 511 gives
    // 0xFFFFFFFF blocks after the shift by 9. In the full map, 63 entries merge into 62.
    const Case cases[] = {
        {"the map partition just holds the new entry",
         MapImageBuilder(0x0FFFFFFF, 4).addHFS("A", 64, 100).addFree(164, 1000).build(),
         kWorkedDriveBytes, kWorkedDriveBlocks - 164 - 17},
        {"one block for the new volume", MapImageBuilder(0x0FFFFFFF).addFree(1000, 5).build(),
         (1000 + 18) * 512LL, 1},
        {"the largest drive a map can describe",
         MapImageBuilder(0x0FFFFFFF).addFree(1000, 5).build(), 0xFFFFFFFFLL * 512 + 511,
         0xFFFFFFFF - 1000 - 17},
        {"a full map made room for by the merge", full.build(), kWorkedDriveBytes,
         kWorkedDriveBlocks - 100000 - 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(myIOBuffer, 0, kIOBufferSize);
        Load(c.image);
        ASSERT_EQ(ExtendMapImage(c.driveBytes), MapOutcome::readyToHandOver);
        const UInt32 n = MapSlot(1).pmMapBlkCnt();
        EXPECT_EQ(MapSlot(n - 1).pmPartBlkCnt(), c.newVolumeBlocks);
        EXPECT_EQ(MapSlot(n).pmPartBlkCnt(), 16u);
        // The drive's block count is its byte size shifted right by 9, so a partial last block is
        // dropped.
        EXPECT_EQ(UInt64(MapSlot(n).pmPyPartStart()) + 17, UInt64(c.driveBytes) >> 9);
        EXPECT_EQ(MapSlot(n).pmMapBlkCnt(), n);
        EXPECT_TRUE(BufferBehindImageIsZero());
    }
}

// Refused maps: the outcome tells why, and the image holds no part of a
// conversion. Only the descriptor's block count is new (the maps here have
// nothing to merge).
TEST_F(MapExtension, RefusedMapsAreLeftAsRead) {
    struct Case {
        const char* what;
        MapImage image;
        SInt64 driveBytes;
        MapOutcome outcome;
    };
    // The map, 61 volumes and one free entry fill all 63 slots and leave nothing to merge.
    MapImageBuilder full(0x0FFFFFFF);
    for (UInt32 k = 2; k <= 62; ++k) {
        full.addHFS("V", 1000 * k, 1000);
    }
    full.addFree(100000, 10);
    // These are 63 entries ending in a volume. The outcome names the last entry, not the lack of
    // room.
    MapImageBuilder fullEndingInHFS(0x0FFFFFFF);
    for (UInt32 k = 2; k <= 63; ++k) {
        fullEndingInHFS.addHFS("V", 1000 * k, 1000);
    }
    MapImage noMapEntry = MapImageBuilder(0x0FFFFFFF).addFree(1000, 5).build();
    // Slot 1 keeps the entry signature but takes another type, so no entry describes the map
    // itself.
    noMapEntry.slot(1).setPmParType("Apple_Driver43");
    MapImage noSignature = WorkedExampleMap().build();
    // Slot 1 gets a signature other than the entry one.
    noSignature.slot(1).setPmSig(0x4D50);

    // 1017 blocks leave only 17 behind the free start 1000, while 1018 blocks gave the 1-block
    // volume. 2^41 bytes make 2^32 blocks. 3000592982016 bytes make 5860533168 blocks. Cut to 32
    // bits, 2^32 + 1006 blocks would become 1006, one block behind the free entry, which would
    // read as already updated. A volume in the space the free entry would grow into gives
    // freeOverlapsPartition, while a volume already overlapping it on the disk is damage.
    const Case cases[] = {
        {"no signature in slot 1", noSignature, kWorkedDriveBytes, MapOutcome::noValidMap},
        {"a map ending in HFS",
         MapImageBuilder(0x0FFFFFFF).addFree(64, 100).addHFS("A", 164, 1000).build(),
         kWorkedDriveBytes, MapOutcome::lastPartitionNotFree},
        {"a full map ending in HFS", fullEndingInHFS.build(), kWorkedDriveBytes,
         MapOutcome::lastPartitionNotFree},
        {"one block behind the free entry, whoever made it",
         MapImageBuilder(0x0FFFFFFF).addFree(1000, kWorkedDriveBlocks - 1001).build(),
         kWorkedDriveBytes, MapOutcome::alreadyUpdated},
        {"all 63 slots in use", full.build(), kWorkedDriveBytes, MapOutcome::noRoomForEntry},
        {"the map partition ends at the last entry",
         MapImageBuilder(0x0FFFFFFF, 3).addHFS("A", 64, 100).addFree(164, 1000).build(),
         kWorkedDriveBytes, MapOutcome::noRoomForEntry},
        {"no map partition", noMapEntry, kWorkedDriveBytes, MapOutcome::damagedMap},
        {"17 blocks left behind the free entry's start",
         MapImageBuilder(0x0FFFFFFF).addFree(1000, 5).build(), (1000 + 17) * 512LL,
         MapOutcome::notEnoughFreeSpace},
        {"a free entry starting beyond the drive's end",
         MapImageBuilder(0x0FFFFFFF).addFree(5000, 5).build(), 1000 * 512LL,
         MapOutcome::damagedMap},
        {"2^32 blocks", MapImageBuilder(0x0FFFFFFF).addFree(1000, 5).build(), SInt64(1) << 41,
         MapOutcome::driveTooLarge},
        {"3 TB", WorkedExampleMap().build(), 3000592982016LL, MapOutcome::driveTooLarge},
        {"2^32 blocks more than a drive the free entry ends one block before",
         MapImageBuilder(0x0FFFFFFF).addFree(1000, 5).build(), ((SInt64(1) << 32) + 1006) * 512,
         MapOutcome::driveTooLarge},
        {"a volume listed before the free space but lying behind it",
         MapImageBuilder(0x0FFFFFFF).addHFS("A", 5000, 1000).addFree(1000, 4000).build(),
         kWorkedDriveBytes, MapOutcome::freeOverlapsPartition},
        {"a volume reaching into the free space",
         MapImageBuilder(0x0FFFFFFF).addHFS("A", 64, 2000).addFree(1000, 4000).build(),
         kWorkedDriveBytes, MapOutcome::damagedMap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(myIOBuffer, 0, kIOBufferSize);
        Load(c.image);
        ASSERT_EQ(ExtendMapImage(c.driveBytes), c.outcome);
        MapImage expected = c.image;
        // For noValidMap and damagedMap the image stays as loaded. Every other refusal still
        // stores the drive's size in blocks in the descriptor.
        if (c.outcome != MapOutcome::noValidMap && c.outcome != MapOutcome::damagedMap) {
            expected.descriptor().setSbBlkCount(UInt32(UInt64(c.driveBytes) >> 9));
        }
        EXPECT_TRUE(SameImage(Image(), expected));
        EXPECT_TRUE(BufferBehindImageIsZero());
    }
}

TEST_F(MapExtension, AMapDamagedBeforeTheEditIsRefusedUntouchedAndTheDamageNamed) {
    struct Case {
        const char* what;
        std::function<void(MapImage&)> spoil;
        MapDamageKind kind;
        UInt64 values[3];
    };
    const Case cases[] = {
        {"block 0 without 'ER'",
         [](MapImage& m) { m.descriptor().setSbSig(0); },
         MapDamageKind::noDriverDescriptor,
         {}},
        {"the map's own entry over a volume",
         [](MapImage& m) { m.slot(1).setPmPartBlkCnt(100); },
         MapDamageKind::overlap,
         {1, 2}},
        {"the map's own entry at block 0",
         [](MapImage& m) { m.slot(1).setPmPyPartStart(0); },
         MapDamageKind::mapEntryNotAtBlock1,
         {0}},
        {"an entry past block 2^32",
         [](MapImage& m) {
             // 0xFFFFFFF0 + 0x20 = 0x100000010, which lies 16 blocks past what a 32-bit block
             // number reaches.
             m.slot(3).setPmPyPartStart(0xFFFFFFF0);
             m.slot(3).setPmPartBlkCnt(0x20);
         },
         MapDamageKind::entryPastMapLimit,
         {3}},
        {"an entry past the drive's end",
         [](MapImage& m) { m.slot(3).setPmPartBlkCnt(44'581'809); },
         MapDamageKind::entryPastDriveEnd,
         {3, 312'581'809, kWorkedDriveBlocks}},
        {"two map entries",
         [](MapImage& m) { m.slot(3).setPmParType("Apple_partition_map"); },
         MapDamageKind::twoMapEntries,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(myIOBuffer, 0, kIOBufferSize);
        MapImage image = WorkedExampleMap().build();
        c.spoil(image);
        Load(image);
        MapDamage damage;
        // damage.values names the overlapping slots 1 and 2, the map entry's start 0, or the slot
        // that runs too far. For an entry past the drive's end it names the slot, the entry's end
        // and the drive's size in blocks. Values a kind does not use stay zero.
        ASSERT_EQ(ExtendMapImage(kWorkedDriveBytes, &damage), MapOutcome::damagedMap);
        EXPECT_EQ(damage.kind, c.kind);
        EXPECT_TRUE(std::equal(std::begin(c.values), std::end(c.values), damage.values));
        // Even the descriptor's block count stays as loaded.
        EXPECT_TRUE(SameImage(Image(), image));
    }
    // What the extension mends itself is no damage: the count the map's
    // entries give is recounted from their signatures.
    MapImage image = WorkedExampleMap().build();
    image.slot(2).setPmMapBlkCnt(7);
    Load(image);
    EXPECT_EQ(ExtendMapImage(kWorkedDriveBytes), MapOutcome::readyToHandOver);
}

TEST_F(MapExtension, FreeEntriesApartOnTheDiskStayApartAndTheLastOneIsConverted) {
    // The layout a map editor leaves with aligned volumes: the gap before the
    // first volume is listed next to the free space at the end. Merged, the
    // two would make one free entry in front of the volume, over it.
    const MapImage read = MapImageBuilder(0x0FFFFFFF)
                              .addHFS("A", 2048, 997953)
                              .addFree(64, 1984)
                              .addFree(1000001, 267435454)
                              .build();
    Load(read);
    ASSERT_EQ(ExtendMapImage(kWorkedDriveBytes), MapOutcome::readyToHandOver);
    // The two free entries are apart on the disk (64 + 1984 = 2048, then 1000001 onward), so they
    // stay apart. The map, A, both free entries and the added entry make 5.
    EXPECT_EQ(MapSlot(1).pmMapBlkCnt(), 5u);
    for (UInt32 k : {2u, 3u}) {
        // Bytes 4 to 7 hold the map count, which goes from 4 to 5, so the comparison starts at
        // byte 8.
        EXPECT_EQ(0, std::memcmp(MapSlot(k).bytes + 8, read.slot(k).bytes + 8, kBlockSize - 8))
            << "slot " << k;
    }
    EXPECT_EQ(MapSlot(4).pmPartName(), "Apple_HFS_Untitled_2");
    // The last free entry becomes the volume and keeps its start.
    EXPECT_EQ(MapSlot(4).pmPyPartStart(), 1000001u);
    EXPECT_EQ(MapSlot(4).pmPartBlkCnt(), kWorkedDriveBlocks - 1000001 - 17);
    EXPECT_EQ(MapSlot(5).pmPyPartStart(), kWorkedDriveBlocks - 17);
    EXPECT_TRUE(BufferBehindImageIsZero());
}

TEST_F(MapExtension, AnEntryLeftBehindTheRunStillBlocksAnOverlappingVolume) {
    // The disk's count stops the merge walk short, and the deletion of the
    // merge cuts the volume in slot 4 off the run of entries.
    MapImage image = MapImageBuilder(0x0FFFFFFF)
                         .addFree(64, 936)
                         .addFree(1000, 1000)
                         .addHFS("A", 5000, 1000)
                         .build();
    // The free entries touch (64 + 936 = 1000) and merge into 64 to 2000. The volume at 5000 lies
    // where that entry would grow, so the volume must still be found after the deletion.
    image.slot(1).setPmMapBlkCnt(2);
    Load(image);
    EXPECT_EQ(ExtendMapImage(kWorkedDriveBytes), MapOutcome::freeOverlapsPartition);
}
