// The map extension as a property. A drive's size and a map area go in;
// whenever the extension answers that the map is ready, the driver's check
// passes on the result, every entry is signed and counts the new number, the
// new volume and the free entry behind it lie inside the drive and end where
// they must, and no other signed slot overlaps them. Whatever it answers, the
// buffer behind the map area stays zero, and a map it refuses as damaged or
// not a map is left as it was.
#include "drives/DriveSelection.h"
#include "partition/MapBuffer.h"
#include "partition/MapCheck.h"
#include "partition/MapExtension.h"
#include "tests/fuzz/harness/Findings.h"
#include "tests/fuzz/harness/MapInput.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

constexpr UInt32 kFreeEntryBlocks = 16;

const Partition& Slot(const UInt8* image, UInt32 k) {
    return reinterpret_cast<const Partition*>(image + kBlockSize)[k - 1];
}

void CheckExtendedMap(const UInt8* image, UInt64 driveBlocks) {
    if (const MapDamage damage = FindMapDamage({image, kMapImageSize}, driveBlocks))
        fuzz::ReportViolation("the driver refuses a map the extension made ready",
                              DescribeMapDamage(damage));
    fuzz::Require(reinterpret_cast<const Block0*>(image)->sbBlkCount() == driveBlocks,
                  "the driver descriptor does not count the drive's blocks");

    const UInt32 n = Slot(image, 1).pmMapBlkCnt();
    if (n < 2 || n > kMapSlotCount)
        fuzz::ReportViolation("the new map counts " + std::to_string(n) + " entries");
    for (UInt32 k = 1; k <= n; ++k) {
        if (!IsPartitionEntry(Slot(image, k)) || Slot(image, k).pmMapBlkCnt() != n)
            fuzz::ReportViolation("entry " + std::to_string(k) +
                                  " is unsigned or does not count the new number");
    }

    const Partition& volume = Slot(image, n - 1);
    const Partition& free = Slot(image, n);
    const UInt64 volumeStart = volume.pmPyPartStart();
    const UInt64 freeStart = free.pmPyPartStart();
    const UInt64 freeEnd = freeStart + free.pmPartBlkCnt();
    fuzz::Require(volume.pmParType() == "Apple_HFS" && volume.pmPartBlkCnt() > 0,
                  "the new volume is not a non-empty HFS partition");
    fuzz::Require(PartitionIsFree(free), "the entry behind the new volume is not free");
    fuzz::Require(volumeStart + volume.pmPartBlkCnt() == freeStart,
                  "the free entry does not start where the new volume ends");
    fuzz::Require(free.pmPartBlkCnt() == kFreeEntryBlocks && freeEnd == driveBlocks - 1,
                  "the free entry does not end one block before the drive's end");

    for (UInt32 k = 1; k <= kMapSlotCount; ++k) {
        const Partition& other = Slot(image, k);
        if (k == n - 1 || k == n || !IsPartitionEntry(other))
            continue;
        const UInt64 start = other.pmPyPartStart();
        const UInt64 end = start + other.pmPartBlkCnt();
        if (start < end && end > volumeStart && start < freeEnd)
            fuzz::ReportViolation("slot " + std::to_string(k) +
                                  " overlaps the new volume or the free entry behind it");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Require(SetUpIOBuffer() == IOBufferSetUp::ready, "the I/O buffer cannot be set up");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = fuzz::ReadMapInput(data, size);
    // The program extends only drives that pass its size gate.
    if (!input || !DriveIsLargeEnough(input->driveBytes))
        return -1;
    auto* image = reinterpret_cast<UInt8*>(gFullPartMapPtr);
    std::array<UInt8, kMapImageSize> given{};
    std::copy_n(input->mapArea.begin(), std::min<size_t>(input->mapArea.size(), kMapImageSize),
                given.begin());
    std::memcpy(image, given.data(), kMapImageSize);

    const MapOutcome outcome = ExtendMapImage(input->driveBytes);

    static const std::array<UInt8, kIOBufferSize - kMapImageSize> zero{};
    fuzz::Require(std::memcmp(image + kMapImageSize, zero.data(), zero.size()) == 0,
                  "the extension wrote behind the map area");
    if (outcome == MapOutcome::damagedMap || outcome == MapOutcome::noValidMap)
        fuzz::Require(std::memcmp(image, given.data(), kMapImageSize) == 0,
                      "a map refused untouched was changed");
    if (outcome == MapOutcome::readyToHandOver)
        CheckExtendedMap(image, UInt64(input->driveBytes) >> 9);
    return 0;
}
