// The worked example the tests keep coming back to: a drive of
// 160,041,885,696 bytes (312,581,808 blocks of 512 bytes) whose map was made
// under the old limit of 0x0FFFFFFF blocks, with its free space from block
// 268,000,000 up to that limit. Extended, the free space becomes a volume
// reaching to 17 blocks before the end of the drive, followed by a free
// entry of 16 blocks.
#pragma once

#include "platform/MacTypes.h"

inline constexpr SInt64 kWorkedDriveBytes = 160'041'885'696;
inline constexpr UInt32 kWorkedDriveBlocks = kWorkedDriveBytes / 512;
// The most blocks a map made under the 128 GiB limit covers.
inline constexpr UInt32 kOldLimitBlocks = 0x0FFFFFFF;
// The free space at the end of the map as made, and the volume it becomes.
inline constexpr UInt32 kWorkedFreeStart = 268'000'000;
inline constexpr UInt32 kWorkedFreeBlocks = kOldLimitBlocks - kWorkedFreeStart;
inline constexpr UInt32 kWorkedVolumeBlocks = kWorkedDriveBlocks - 17 - kWorkedFreeStart;
// The free entry behind the new volume.
inline constexpr UInt32 kWorkedTailStart = kWorkedDriveBlocks - 17;

static_assert(kWorkedDriveBlocks == 312'581'808 && kWorkedFreeBlocks == 435'455 &&
              kWorkedVolumeBlocks == 44'581'791);
