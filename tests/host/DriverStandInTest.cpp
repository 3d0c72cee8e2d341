#include "HostFixture.h"
#include "tests/support/ChildProcess.h"

#include "host/MapBackups.h"

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class DriverStandInTest : public HostFixture {};

TEST_F(DriverStandInTest, TheWorkedExampleIsWrittenAfterTheOldMapIsKeptAndRestoreMapPutsItBack) {
    // The area is read before the hand-over so the backup can be compared with it byte for byte.
    const auto oldMap = DeviceMapArea();
    ASSERT_EQ(kIOReturnSuccess, HandOver(Bytes(ExtendedMap())));
    EXPECT_EQ(Bytes(ExtendedMap()), DeviceMapArea());

    EXPECT_EQ(kDiskStateReplaced, Result(CFSTR(kResultDiskStateKey)));
    auto backups = Backups();
    ASSERT_EQ(1u, backups.size());
    EXPECT_EQ(backups[0].string(), Result(CFSTR(kResultBackupPathKey)));
    // The backup's file name starts with the BSD name and block count, as disk9-<blocks>-blocks-,
    // followed by more text.
    EXPECT_EQ(0u, backups[0].filename().string().rfind(
                      "disk9-" + std::to_string(kWorkedDriveBlocks) + "-blocks-", 0))
        << backups[0];
    EXPECT_EQ(oldMap, FileBytes(backups[0]));
    // Whoever may read the disk's first blocks alone may read their copy.
    struct stat info;
    ASSERT_EQ(0, stat(backups[0].c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
    host::DriveIdentity owner;
    std::string problem;
    // The backup records its drive's identity, read back here as disk9 and its block count.
    ASSERT_TRUE(host::ReadBackupIdentity(backups[0].string(), &owner, &problem)) << problem;
    EXPECT_EQ("disk9", owner.bsdName);
    EXPECT_EQ(kWorkedDriveBlocks, owner.blockCount);

    const CommandOutput parted =
        Capture({PARTED_PROGRAM, "-s", host_ / "disks/disk9.img", "unit", "s", "print"});
    EXPECT_EQ(0, parted.status) << parted.output << parted.errors;
    // The new volume runs from block 268000000 to block 312581790, which is 312581790 - 268000000
    // + 1 = 44581791 blocks, as parted prints it.
    EXPECT_NE(std::string::npos, parted.output.find("268000000s  312581790s  44581791s"))
        << parted.output;

    const CommandOutput restored =
        Capture({RESTORE_MAP_PROGRAM, backups[0].string(), host_ / "dev/disk9"});
    EXPECT_EQ(0, restored.status) << restored.output << restored.errors;
    // Restoring the backup brings the map area back to what it held before the hand-over.
    EXPECT_EQ(oldMap, DeviceMapArea());
    // What restore-map replaced is kept as well, in the device's own folder.
    EXPECT_EQ(2u, Backups().size());
}

TEST_F(DriverStandInTest, AnImageIsWrittenOnlyOverTheMapItWasMadeFrom) {
    const auto before = DeviceMapArea();
    // Without the map it was made from.
    EXPECT_EQ(kIOReturnNotPermitted,
              SetOnDriver(CFSTR(kReplacePartitionMapKey), Data(Bytes(ExtendedMap())).get()));
    // A refused replacement reports the disk as unchanged.
    EXPECT_EQ(kDiskStateUnchanged, Result(CFSTR(kResultDiskStateKey)));

    // Made from a map the device no longer holds: another program changed it.
    MapImage other = OldMap();
    // Renaming one entry makes the expectation differ from the device's actual map area.
    other.slot(2).setPmPartName("Renamed elsewhere");
    ASSERT_EQ(kIOReturnSuccess,
              SetOnDriver(CFSTR(kExpectedPartitionMapKey), Data(Bytes(other)).get()));
    EXPECT_EQ(kIOReturnNotPermitted,
              SetOnDriver(CFSTR(kReplacePartitionMapKey), Data(Bytes(ExtendedMap())).get()));
    EXPECT_EQ(kDiskStateUnchanged, Result(CFSTR(kResultDiskStateKey)));
    // The map-changed result tells the caller that the device no longer holds the expected map.
    EXPECT_EQ("true", Result(CFSTR(kResultMapChangedKey)));

    // An expectation serves one image only.
    ASSERT_EQ(kIOReturnSuccess, SetOnDriver(CFSTR(kExpectedPartitionMapKey), Data(before).get()));
    // Handing over a non-data value fails. After it, the expectation set just above no longer
    // admits an image.
    EXPECT_NE(kIOReturnSuccess, HandOver(CFSTR("not data")));
    EXPECT_EQ(kIOReturnNotPermitted,
              SetOnDriver(CFSTR(kReplacePartitionMapKey), Data(Bytes(ExtendedMap())).get()));
    // An expectation that is not a map area is not taken.
    EXPECT_EQ(kIOReturnBadArgument,
              SetOnDriver(CFSTR(kExpectedPartitionMapKey), Data({1, 2, 3}).get()));

    // None of these refusals touched the device or left a backup.
    EXPECT_EQ(before, DeviceMapArea());
    EXPECT_TRUE(Backups().empty());
}

TEST_F(DriverStandInTest, EveryReplacementKeepsItsOwnBackupEvenWithinOneSecond) {
    const auto oldMap = Bytes(OldMap()), extended = Bytes(ExtendedMap());
    // Images are handed over in the order extended, old, extended.
    for (const auto* image : {&extended, &oldMap, &extended})
        ASSERT_EQ(kIOReturnSuccess, HandOver(*image));
    std::vector<std::vector<UInt8>> kept;
    for (const auto& backup : Backups())
        kept.push_back(FileBytes(backup));
    ASSERT_EQ(3u, kept.size());
    // Each backup holds the map present before its replacement: old, extended, old. That makes two
    // old copies and one extended copy, and three distinct files show that names do not collide
    // within one second.
    EXPECT_EQ(2, std::count(kept.begin(), kept.end(), oldMap));
    EXPECT_EQ(1, std::count(kept.begin(), kept.end(), extended));
}

// One way to damage an otherwise valid extended map, plus the text to show when its refusal is not
// seen.
struct BadImage {
    const char* what;
    std::function<void(MapImage&)> spoil;
};

TEST_F(DriverStandInTest, ABadImageIsRefusedAndNothingIsWritten) {
    const BadImage cases[] = {
        {"block 0 without 'ER'", [](MapImage& m) { m.descriptor().setSbSig(0); }},
        {"block 1 without 'PM'", [](MapImage& m) { m.slot(1).setPmSig(0); }},
        {"a later entry without 'PM'", [](MapImage& m) { m.slot(3).setPmSig('pm'); }},
        {"entries that disagree on the count", [](MapImage& m) { m.slot(2).setPmMapBlkCnt(3); }},
        {"a count of 0",
         [](MapImage& m) {
             // Entries 1 to 4 all agree on a count of 0, so only the zero count itself is wrong.
             for (UInt32 k = 1; k <= 4; ++k)
                 m.slot(k).setPmMapBlkCnt(0);
         }},
        {"a count of 64",
         [](MapImage& m) {
             // Slots 1 to 63 all become entries claiming a count of 64. The count is consistent
             // across them, so only its size is refused.
             for (UInt32 k = 1; k <= 63; ++k) {
                 m.slot(k).setPmSig('PM');
                 m.slot(k).setPmMapBlkCnt(64);
             }
         }},
        {"more entries than the map partition's blocks",
         [](MapImage& m) { m.slot(1).setPmPartBlkCnt(3); }},
        {"a partition past the end of the device",
         [](MapImage& m) { m.slot(4).setPmPartBlkCnt(18); }},
        {"a partition that wraps at 2^32",
         [](MapImage& m) {
             // A start of 0xFFFFFFF0 plus 0x20 blocks passes 2^32, so in 32 bits the end wraps to
             // 0x10.
             m.slot(4).setPmPyPartStart(0xFFFFFFF0);
             m.slot(4).setPmPartBlkCnt(0x20);
         }},
        {"overlapping partitions", [](MapImage& m) { m.slot(3).setPmPyPartStart(267'999'999); }},
        {"the map inside a volume", [](MapImage& m) { m.slot(2).setPmPyPartStart(63); }},
        {"the map's own partition away from the entries, a volume over them",
         [](MapImage& m) {
             m.slot(1).setPmPyPartStart(267'999'937);
             m.slot(2).setPmPyPartStart(2);
             m.slot(2).setPmPartBlkCnt(267'999'935);
         }},
        {"no map entry", [](MapImage& m) { m.slot(1).setPmParType("Apple_Free"); }},
        {"a longer type is not the map's",
         [](MapImage& m) { m.slot(1).setPmParType("Apple_partition_map2"); }},
        {"two map entries", [](MapImage& m) { m.slot(4).setPmParType("Apple_partition_map"); }},
    };
    const auto before = DeviceMapArea();
    for (const auto& c : cases) {
        // Each case spoils a fresh copy, so the damage from earlier cases does not add up.
        MapImage image = ExtendedMap();
        c.spoil(image);
        EXPECT_NE(kIOReturnSuccess, HandOver(Bytes(image))) << c.what;
        EXPECT_EQ(before, DeviceMapArea()) << c.what;
        EXPECT_TRUE(Backups().empty()) << c.what;
    }

    std::vector<UInt8> image = Bytes(ExtendedMap());
    // Only an image of exactly 0x8000 bytes is a map area. One byte fewer, one byte more, an empty
    // image and one twice the size are all refused.
    for (size_t size : {size_t(0), size_t(0x7FFF), size_t(0x8001), size_t(0x10000)}) {
        image.resize(size);
        EXPECT_NE(kIOReturnSuccess, HandOver(image)) << size << " bytes";
    }
    EXPECT_NE(kIOReturnSuccess, HandOver(CFSTR("not data")));
    EXPECT_EQ(before, DeviceMapArea());
    EXPECT_TRUE(Backups().empty());
}

TEST_F(DriverStandInTest, ARefusalSetByTheHostOwnerIsAnsweredWithItsStatus) {
    const auto before = DeviceMapArea();
    // The host owner's refusal value comes back as the status. The exception is 0, which must
    // still not read as success.
    for (SInt32 refusal : {SInt32(kIOReturnNotPermitted), SInt32(-17), SInt32(0)}) {
        cf::Owned<CFNumberRef> number(
            CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &refusal));
        driver_->SetProperty(CFSTR("ReplacePartitionMapRefusal"), number.get());
        IOReturn status = HandOver(Bytes(ExtendedMap()));
        if (refusal != 0)
            EXPECT_EQ(refusal, status);
        else
            EXPECT_NE(kIOReturnSuccess, status) << "a refusal is never success";
        EXPECT_EQ(before, DeviceMapArea());
        EXPECT_TRUE(Backups().empty());
    }
}

TEST_F(DriverStandInTest, ABSDNameThatIsNotOnePathComponentIsNoDevice) {
    // A file the name might reach if it were followed.
    ::CreateDiskImage(host_ / "disk9", kWorkedDriveBytes, OldMap());
    const auto before = DeviceMapArea();
    for (std::string_view name :
         {std::string_view(""), std::string_view("."), std::string_view(".."),
          std::string_view("../disk9"), std::string_view("../disks/disk9.img"),
          std::string_view("disk9\0", 6), std::string_view("d\xC3\xAFsk9")}) {
        SetBSDName(name);
        EXPECT_NE(kIOReturnSuccess, HandOver(Bytes(ExtendedMap()))) << name;
    }
    // The media entry holds a valid name, but the driver entry holds a boolean, and the lookup
    // stops at the driver's value.
    media_->SetProperty(CFSTR("BSD Name"), CFSTR("disk9"));
    driver_->SetProperty(CFSTR("BSD Name"), kCFBooleanTrue);
    EXPECT_NE(kIOReturnSuccess, HandOver(Bytes(ExtendedMap())))
        << "the first BSD Name found is the one that counts, and it is not a string";
    EXPECT_EQ(before, DeviceMapArea());
    // Both the device and the decoy image keep the old map.
    EXPECT_EQ(Bytes(OldMap()), Bytes(ReadMapImage(host_ / "disk9")));
    EXPECT_TRUE(Backups().empty());
}

TEST_F(DriverStandInTest, OtherPropertiesAreNotTheDriversAndAreNotStored) {
    EXPECT_EQ(kIOReturnUnsupported, [&] {
        io_iterator_t iterator = 0;
        // Option 1 iterates the whole service plane recursively. The status from the last
        // conforming entry is answered, or not-found if no entry conforms.
        IORegistryCreateIterator(kIOMasterPortDefault, kIOServicePlane, 1, &iterator);
        IOReturn status = kIOReturnNotFound;
        while (io_object_t object = IOIteratorNext(iterator)) {
            if (IOObjectConformsTo(object, kDriverClassName))
                status = IORegistryEntrySetCFProperty(object, CFSTR("Other"), CFSTR("x"));
            IOObjectRelease(object);
        }
        IOObjectRelease(iterator);
        return status;
    }());
    // The refused property is not stored on the driver.
    EXPECT_EQ(nullptr, driver_->Property(CFSTR("Other")));
}

// A device the driver cannot write to is a refusal with nothing changed. The
// superuser may write to any file, so then the attempt runs in a child
// process without those rights.
TEST_F(DriverStandInTest, ADeviceThatCannotBeWrittenIsARefusal) {
    const auto before = DeviceMapArea();
    // The image is made read-only. The host folder is opened to others so that a process of
    // another user can still reach the image.
    ASSERT_EQ(0, chmod((host_ / "disks/disk9.img").c_str(), 0444));
    ASSERT_EQ(0, chmod(host_.path().c_str(), 0755));
    IOReturn status = kIOReturnSuccess;
    // Without superuser rights, the mode bits alone stop the driver. The superuser is not stopped
    // by them, so a child process drops its rights first.
    if (geteuid() != 0) {
        status = HandOver(Bytes(ExtendedMap()));
    } else {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Exit 2 means the rights could not be dropped, 1 that the driver accepted the map,
            // and 0 that it refused.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(2);
            _exit(HandOver(Bytes(ExtendedMap())) == kIOReturnSuccess ? 1 : 0);
        }
        int result = 0;
        ASSERT_EQ(child, waitpid(child, &result, 0));
        ASSERT_TRUE(WIFEXITED(result));
        ASSERT_NE(2, WEXITSTATUS(result)) << "cannot drop the superuser's rights";
        // The child's refusal is mapped to a failure status, so the same checks below cover both
        // paths.
        status = WEXITSTATUS(result) == 0 ? kIOReturnNoDevice : kIOReturnSuccess;
    }
    EXPECT_NE(kIOReturnSuccess, status);
    EXPECT_EQ(before, DeviceMapArea());
    EXPECT_TRUE(Backups().empty());
}

TEST_F(DriverStandInTest, RestoreMapRefusesWhatIsNotAMapAndLeavesTheDeviceAlone) {
    const auto before = DeviceMapArea();
    CommandOutput run =
        Capture({RESTORE_MAP_PROGRAM, "--force",
                 host_.Write("notamap.apm", std::string(0x8000, 'x')), host_ / "dev/disk9"});
    EXPECT_EQ(1, run.status) << run.errors;
    EXPECT_NE(std::string::npos, (run.output + run.errors).find("driver descriptor")) << run.errors;

    // A file longer than a map area (such as a disk named in the wrong place)
    // is refused without being read whole.
    run = Capture({RESTORE_MAP_PROGRAM, host_.Write("long.apm", std::string(0x100000, 'x')),
                   host_ / "dev/disk9"});
    // The size limit of 32768 bytes appears in the message, and the status is 1.
    EXPECT_EQ(1, run.status) << run.errors;
    EXPECT_NE(std::string::npos, (run.output + run.errors).find("larger than 32768 bytes"))
        << run.errors;

    // A missing backup file also gives exit status 1.
    run = Capture({RESTORE_MAP_PROGRAM, host_ / "missing.apm", host_ / "dev/disk9"});
    EXPECT_EQ(1, run.status) << run.errors;
    run = Capture({RESTORE_MAP_PROGRAM});
    // Giving no arguments at all yields exit status 2, distinct from the failures on bad input.
    EXPECT_EQ(2, run.status) << run.errors;
    EXPECT_EQ(before, DeviceMapArea());
    EXPECT_TRUE(Backups().empty());
}

} // namespace
