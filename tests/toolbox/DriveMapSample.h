// A drive map control's content as the program gives it for the worked
// example: the drive's map, the capacity beyond it, and the new volume
// Extend would make. For the tests of the views that draw it.
#pragma once

#include "platform/toolbox/View.h"
#include "tests/support/WorkedExample.h"

inline toolbox::DriveMapInfo WorkedExampleDriveMap() {
    using Role = toolbox::ExtentRole;
    toolbox::DriveMapInfo map;
    map.driveBlocks = kWorkedDriveBlocks;
    map.mapBlocks = 268'435'455;
    toolbox::ExtentInfo apple{1, Role::map, 1, 63, "Apple", "Apple_partition_map", "31.5 KB"};
    toolbox::ExtentInfo archive{2,         Role::volume, 64,        (kWorkedFreeStart - 64),
                                "Archive", "Apple_HFS",  "127.8 GB"};
    map.extents = {
        apple,
        archive,
        {3, Role::free, kWorkedFreeStart, kWorkedFreeBlocks, "Extra", "Apple_Free", "212.6 MB"},
        {0, Role::beyondMap, 268'435'455, 44'146'353, "", "", "21.0 GB"}};
    map.result = {apple,
                  archive,
                  {3, Role::newVolume, kWorkedFreeStart, kWorkedVolumeBlocks,
                   "Apple_HFS_Untitled_2", "Apple_HFS", "21.3 GB"},
                  {4, Role::free, kWorkedTailStart, 16, "Extra", "Apple_Free", "8.0 KB"}};
    map.outcomeKey = "A new drive volume has been created with the extra capacity of the drive.";
    map.outcome = "Extend will turn the free space at the end of the map into the new volume "
                  "Apple_HFS_Untitled_2, blocks 268000000 to 312581790 (21.3 GB), followed by a "
                  "free entry of 16 blocks, 312581791 to 312581806.";
    map.captions = {"Partition map",
                    "Volume",
                    "Other partition",
                    "Free space",
                    "Beyond the map",
                    "New volume",
                    "#",
                    "Name",
                    "Type",
                    "Start",
                    "End",
                    "Size",
                    "Now",
                    "After Extend"};
    return map;
}
