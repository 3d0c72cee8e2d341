// The preview of the chosen drive in the headless view's state lines, held
// against what pressing the button then does: for every outcome of the test
// hosts and of the demo host, the preview's map is the disk's map, its key
// is the message the button gives, and the entries it promises are exactly
// the map the button leaves on the disk; a disk the button leaves alone is
// the same disk, hash for hash. The preview comes and goes with the drive.
#include "host/DemoHost.h"
#include "tests/e2e/DiskHash.h"
#include "tests/e2e/ProgramRun.h"
#include "tests/e2e/TestHost.h"
#include "tests/support/WorkedExample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace e2e {
namespace {

constexpr const char* kAccepted =
    "A new drive volume has been created with the extra capacity of the drive.";
constexpr UInt32 kOldLimit = kOldLimitBlocks;

// Entries 1 to count of a map as the preview lists them.
json Entries(const MapImage& map, UInt32 count) {
    json entries = json::array();
    for (UInt32 k = 1; k <= count; ++k) {
        const Partition& entry = map.slot(k);
        entries.push_back({{"start", entry.pmPyPartStart()},
                           {"blocks", entry.pmPartBlkCnt()},
                           {"name", std::string(entry.pmPartName())},
                           {"type", std::string(entry.pmParType())}});
    }
    return entries;
}

// The disk's map area; zero when the disk is too short to hold it.
MapImage MapAreaOf(const fs::path& image) {
    return fs::file_size(image) < kMapImageSize ? MapImage{} : ReadMapImage(image.string());
}

// The map's entries: the signed slots from slot 1 on.
json EntriesAsRead(const MapImage& map) {
    UInt32 count = 0;
    while (count < kMapSlotCount && IsPartitionEntry(map.slot(count + 1)))
        ++count;
    return Entries(map, count);
}

// Holds the preview shown after a run's choice against what its press did to
// the disk, whose map was `before` and its hash `hashBefore`. Answers the
// preview.
json ExpectPreviewIsWhatThePressDoes(const ProgramRun& run, const fs::path& image,
                                     const MapImage& before, uint64_t hashBefore,
                                     UInt64 driveBlocks) {
    std::vector<json> states = run.States();
    EXPECT_GE(states.size(), 2u) << run.errors;
    if (states.size() < 2)
        return nullptr;
    EXPECT_TRUE(states[0]["preview"].is_null()) << "no drive chosen yet";
    const json preview = states[1]["preview"];
    EXPECT_TRUE(preview.is_object()) << states[1];
    if (!preview.is_object())
        return nullptr;
    EXPECT_EQ(preview["driveBlocks"], driveBlocks);
    EXPECT_EQ(preview["entries"], EntriesAsRead(before));

    std::vector<json> alerts = run.Alerts();
    EXPECT_EQ(alerts.size(), 1u);
    if (alerts.empty())
        return preview;
    const json& outcome = preview["outcome"];
    if (alerts[0]["message"] == kAccepted) {
        // What the preview promised is what the driver wrote: the whole map,
        // and the drive's size in the descriptor.
        EXPECT_EQ(outcome["key"], kAccepted);
        MapImage after = ReadMapImage(image.string());
        EXPECT_EQ(outcome["entries"], Entries(after, after.slot(1).pmMapBlkCnt()));
        EXPECT_EQ(after.descriptor().sbBlkCount(), driveBlocks);
        EXPECT_NE(DiskHash(image), hashBefore);
    } else {
        // The driver may still refuse a map the preview promised; short of
        // that the preview's key is the button's message.
        if (outcome["entries"].is_null()) {
            EXPECT_EQ(outcome["key"], alerts[0]["message"]);
            EXPECT_EQ(outcome["detail"], alerts[0]["secondary"]);
        }
        EXPECT_EQ(DiskHash(image), hashBefore) << "the disk changed";
        // Back in the event loop, the preview shows the drive as the press
        // left it: unchanged.
        EXPECT_EQ(run.LastState()["preview"], preview);
    }
    return preview;
}

struct Case {
    const char* what;
    TestDrive drive;
    std::string key; // the preview's outcome key
};

std::vector<Case> TestHostCases() {
    std::vector<Case> cases = {
        {"the worked example", WorkedExampleDrive(), kAccepted},
        {"two volumes, then free space",
         DriveWithMap(MapImageBuilder(kOldLimit)
                          .addHFS("Server", 64, 99'999'936)
                          .addHFS("Logs", 100'000'000, 100'000'000)
                          .addFree(200'000'000, kOldLimit - 200'000'000)
                          .build()),
         kAccepted},
        {"free entries that touch, merged",
         DriveWithMap(MapImageBuilder(kOldLimit)
                          .addHFS("Backup", 64, 249'999'936)
                          .addFree(250'000'000, 10'000'000)
                          .addFree(260'000'000, kOldLimit - 260'000'000)
                          .build(),
                      300'090'728'448),
         kAccepted},
    };
    // The driver may refuse what the preview promised; short of that the
    // preview's key is the message the button gives.
    for (OutcomeDrive& outcome : OutcomeDrives())
        cases.push_back({outcome.what, outcome.drive,
                         outcome.drive.refusal ? std::string(kAccepted) : outcome.message});
    return cases;
}

TEST(Preview, EveryOutcomeIsWhatTheButtonThenDoes) {
    for (Case& c : TestHostCases()) {
        SCOPED_TRACE(c.what);
        TestHost host;
        std::string disk = host.AddDrive(c.drive);
        host.Write();
        fs::path image = host.ImagePath(disk);
        const MapImage before = MapAreaOf(image);
        const uint64_t hash = DiskHash(image);

        ProgramRun run = RunActions(host, {"select 3", "click push 1"});
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        json preview = ExpectPreviewIsWhatThePressDoes(run, image, before, hash,
                                                       UInt64(c.drive.sizeInBytes) / 512);
        if (preview.is_null())
            continue;
        EXPECT_EQ(preview["outcome"]["key"], c.key);
        EXPECT_EQ(preview["outcome"]["entries"].is_array(), std::string(c.key) == kAccepted);
    }
}

// The worked example told in full: the map's end in its descriptor, the new
// volume with its name, place and size, and the free entry behind it.
TEST(Preview, TheWorkedExampleNamesTheNewVolumeAndTheFreeEntryBehindIt) {
    TestHost host;
    host.AddDrive(WorkedExampleDrive());
    host.Write();
    ProgramRun run = RunActions(host, {"select 3"});
    const json preview = run.LastState()["preview"];
    EXPECT_EQ(preview["mapBlocks"], kOldLimit);
    EXPECT_EQ(preview["outcome"]["text"],
              "Extend will turn the free space at the end of the map into the new volume "
              "Apple_HFS_Untitled_2, blocks 268000000 to 312581790 (21.3 GB), followed by a free "
              "entry of 16 blocks, 312581791 to 312581806.");
    EXPECT_TRUE(preview["outcome"]["detail"].is_null());
    const json& entries = preview["outcome"]["entries"];
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[2], (json{{"start", kWorkedFreeStart},
                                {"blocks", kWorkedVolumeBlocks},
                                {"name", "Apple_HFS_Untitled_2"},
                                {"type", "Apple_HFS"}}));
    EXPECT_EQ(entries[3], (json{{"start", kWorkedTailStart},
                                {"blocks", 16},
                                {"name", "Extra"},
                                {"type", "Apple_Free"}}));
}

// Every drive of the demo host, each on a demo host of its own.
TEST(Preview, EveryDriveOfTheDemoHostIsWhatTheButtonThenDoes) {
    struct DemoCase {
        int item;
        const char* disk;
        UInt64 blocks;
        const char* key; // none: the pick is refused
    };
    const DemoCase cases[] = {
        {3, "disk1", kWorkedDriveBlocks, kAccepted},
        {4, "disk2", 488'397'168, "This drive has already been updated."},
        {5, "disk3", 156'301'488, nullptr},
        {6, "disk4", 390'721'968,
         "Last Partition is not Free! Sorry, Unable to fix Partition Map on the currently "
         "selected drive"},
        {7, "disk5", 286'749'488, kAccepted},
        {8, "disk6", 586'114'704, kAccepted},
        {9, "disk7", 390'721'968, kAccepted},
    };
    for (const DemoCase& c : cases) {
        SCOPED_TRACE(c.disk);
        TempFolder folder;
        fs::path hostPath = folder.path() / "host";
        fs::create_directories(folder.path() / "scratch");
        std::string error;
        ASSERT_TRUE(host::MakeDemoHost(hostPath.string(), &error)) << error;
        fs::path image = hostPath / "disks" / (std::string(c.disk) + ".img");
        const MapImage before = ReadMapImage(image.string());
        const uint64_t hash = DiskHash(image);

        RunOptions options;
        options.actions = {"select " + std::to_string(c.item), "click push 1"};
        ProgramRun run = RunProgram(hostPath, options, folder.path() / "scratch");
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        if (c.key == nullptr) {
            for (const json& state : run.States())
                EXPECT_TRUE(state["preview"].is_null()) << state;
            EXPECT_EQ(DiskHash(image), hash);
            continue;
        }
        json preview = ExpectPreviewIsWhatThePressDoes(run, image, before, hash, c.blocks);
        if (!preview.is_null()) {
            EXPECT_EQ(preview["outcome"]["key"], c.key);
        }
    }
}

// The preview is read afresh on each choice, and goes with the drive: a
// pick refused for its size, a device that cannot be opened, the popup's
// own item.
TEST(Preview, ComesWithEachChoiceAndGoesWithTheDrive) {
    TestHost host;
    std::string example = host.AddDrive(WorkedExampleDrive());
    TestDrive small = DriveWithMap(WorkedExampleMap().build(), 80'026'361'856);
    host.AddDrive(small);
    TestDrive missing = DriveWithMap(std::nullopt);
    host.AddDrive(missing);
    TestDrive volume =
        DriveWithMap(MapImageBuilder(kOldLimit).addHFS("Media", 64, kOldLimit - 64).build());
    host.AddDrive(volume);
    host.Write();
    const uint64_t hash = DiskHash(host.ImagePath(example));

    ProgramRun run = RunActions(host, {"select 3", "select 6", "select 3", "select 4", "select 3",
                                       "select 5", "select 3", "select 1"});
    std::vector<json> states = run.States();
    ASSERT_EQ(states.size(), 9u) << run.errors;
    auto key = [&](size_t i) { return states[i]["preview"]["outcome"]["key"]; };
    EXPECT_EQ(key(1), kAccepted);
    EXPECT_EQ(key(2), "Last Partition is not Free! Sorry, Unable to fix Partition Map on the "
                      "currently selected drive");
    EXPECT_EQ(states[3]["preview"], states[1]["preview"]);
    EXPECT_TRUE(states[4]["preview"].is_null()) << "too small";
    EXPECT_EQ(states[5]["preview"], states[1]["preview"]);
    EXPECT_TRUE(states[6]["preview"].is_null()) << "no device";
    EXPECT_EQ(states[7]["preview"], states[1]["preview"]);
    EXPECT_TRUE(states[8]["preview"].is_null()) << "the popup's own item";
    EXPECT_EQ(DiskHash(host.ImagePath(example)), hash) << "choosing wrote the disk";
}

} // namespace
} // namespace e2e
