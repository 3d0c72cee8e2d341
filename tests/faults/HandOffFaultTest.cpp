// The hand-off of a new map is all or nothing, whatever fails and whoever
// else writes the drive: after every fault the disk's map area is, bit for
// bit, the old map, the new map or another tool's, the program says which,
// and every backup under its final name is a whole copy of the old map.
#include "tests/faults/HandOffScene.h"
#include "tests/support/WorkedExample.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

namespace faults {
namespace {

using e2e::ProgramRun;

// One fault: what it is, and the shim's rules for it ("{}" stands for a path
// the test gives).
struct Fault {
    const char* what;
    const char* rules;
};

struct Outcome {
    Telling telling;
    std::string story; // for failure messages
};

// Presses the button with the fault's rules about path, and checks what
// holds after every faulted run: the fault was made, and the run ended
// cleanly.
Outcome PressWithFault(HandOffScene& scene, const Fault& fault, const fs::path& path,
                       const std::string& command = "") {
    ProgramRun run = scene.Press(Fill(fault.rules, path) + command);
    std::string story = std::string(fault.what) + "\n" + scene.Story(run);
    EXPECT_NE(scene.Log().find(" ["), std::string::npos) << "the fault never happened\n" << story;
    return {scene.ExpectCleanEnding(run, fault.what), story};
}

TEST(HandOffFaults, AWriteThatFailsPutsTheOldMapBackBitForBit) {
    // "{}" is the disk image.
    const Fault faults[] = {
        {"a short write, then EIO", "write {} 1 short"},
        {"EIO on the write", "write {} 1 eio"},
        {"ENOSPC on the write", "write {} 1 enospc"},
        {"EIO on the flush", "fsync {} 1 eio"},
        {"EIO on the read-back", "read@write {} 1 eio"},
        {"a read-back that differs", "read@write {} 1 flip"},
        {"EIO on the size re-check", "fstat@write {} 1 eio"},
    };
    for (const Fault& fault : faults) {
        HandOffScene scene;
        auto [telling, story] = PressWithFault(scene, fault, scene.image());
        EXPECT_EQ(telling.told, Told::putBack) << story;
        EXPECT_TRUE(scene.MapArea() == scene.oldMap()) << story;
        if (telling.told == Told::putBack)
            scene.ExpectNamedCopy(telling, story);
    }
}

TEST(HandOffFaults, WhenTheOldMapCannotBePutBackTheMapIsUnknownAndTheCopyRestoresIt) {
    // "{}" is the disk image.
    const Fault faults[] = {
        {"every write fails", "write {} 1+ eio"},
        {"every flush fails", "fsync {} 1+ eio"},
        {"every read-back differs", "read@write {} 1+ flip"},
        {"the write fails, then the put-back's read-back", "write {} 1 eio\n"
                                                           "read@write {} 1+ eio"},
    };
    for (const Fault& fault : faults) {
        HandOffScene scene;
        auto [telling, story] = PressWithFault(scene, fault, scene.image());
        ASSERT_EQ(telling.told, Told::unknown) << story;
        scene.ExpectNamedCopy(telling, story);

        // As the alert says: restore-map puts the copy back.
        e2e::ToolRun restore = e2e::RunTool({RESTORE_MAP, telling.copy, scene.device()}, {},
                                            scene.host().scratch(), kRunLimit);
        EXPECT_EQ(restore.exitStatus, 0) << restore.errors;
        EXPECT_TRUE(scene.MapArea() == scene.oldMap()) << fault.what;
    }
}

TEST(HandOffFaults, ACopyThatCannotBeKeptStopsTheHandOffBeforeTheDiskIsWritten) {
    // "{}" is the backups folder.
    const Fault faults[] = {
        {"no room for the copy", "write {}/* 1+ enospc"},
        {"EIO on every write of the copy", "write {}/* 1+ eio"},
        {"EIO on the second file's write", "write {}/* 2 eio"},
        {"no room for a new file", "open {}/* 1+ enospc"},
        {"EIO on the flush of the files", "fsync {}/* 1+ eio"},
        {"EIO on the flush of the folder", "fsync {} 1 eio"},
        {"EIO on the first rename", "rename {}/* 1 eio"},
        {"EIO on the second rename", "rename {}/* 2 eio"},
    };
    for (const Fault& fault : faults) {
        HandOffScene scene;
        auto [telling, story] = PressWithFault(scene, fault, scene.backups());
        EXPECT_EQ(telling.told, Told::unchanged) << story;
        EXPECT_TRUE(scene.MapArea() == scene.oldMap()) << story;
        EXPECT_EQ(FolderListing(scene.backups()), std::vector<std::string>{}) << story;
    }
}

TEST(HandOffFaults, ADeviceThatShrinksDuringTheHandOffKeepsItsOldMap) {
    // The map area stays; the worked example's volume and the new one no
    // longer fit.
    constexpr const char* kShrunk = "100G";
    // "{}" is the disk image; the command follows.
    const Fault moments[] = {
        {"before the driver opens the device", "openw {} 1"},
        {"before the new map is written", "write {} 1"},
        {"before the new map is flushed", "fsync {} 1"},
        {"before the new map is read back", "read@write {} 1"},
    };
    for (const Fault& moment : moments) {
        HandOffScene scene;
        auto [telling, story] = PressWithFault(scene, moment, scene.image(),
                                               std::string(" run truncate -s ") + kShrunk + " " +
                                                   ShellQuote(scene.image()));
        EXPECT_EQ(fs::file_size(scene.image()), 100ull << 30) << story;
        EXPECT_TRUE(scene.MapArea() == scene.oldMap()) << story;
        const std::set<Told> refusals = {Told::unchanged, Told::unchangedWithCopy, Told::putBack};
        EXPECT_TRUE(refusals.count(telling.told)) << telling.told << "\n" << story;
        if (telling.told != Told::unchanged)
            scene.ExpectNamedCopy(telling, story);
    }
}

TEST(HandOffFaults, AnotherToolsChangeAfterTheProgramReadTheMapIsKeptAndNothingIsWritten) {
    // A map that differs from the worked example's only in its volume's name.
    MapImage other = MapImageBuilder(0x0FFFFFFF)
                         .addHFS("Projects", 64, (kWorkedFreeStart - 64))
                         .addFree(kWorkedFreeStart, kWorkedFreeBlocks)
                         .build();
    const std::string kParted = PARTED_PROGRAM " -s {} mkpart Extra hfs 268000000s 268100000s";

    struct Change {
        Fault moment; // "{}" is the disk image; the command follows
        bool parted;  // else dd writes the other map
    };
    const Change changes[] = {
        {{"dd, between the driver's open and its check", "read@openw {} 1"}, false},
        {{"dd, before the driver opens the device", "openw {} 1"}, false},
        {{"parted, before the driver opens the device", "openw {} 1"}, true},
    };
    for (const Change& change : changes) {
        HandOffScene scene;
        fs::path scratch = scene.host().scratch();
        std::string command;
        Bytes expected;
        if (change.parted) {
            // parted's result on a copy of the disk is what the disk must hold.
            fs::path copy = scratch / "copy.img";
            CreateDiskImage(copy.string(), fs::file_size(scene.image()),
                            e2e::WorkedExampleDrive().map.value());
            std::string onCopy = Fill(kParted, ShellQuote(copy));
            ASSERT_EQ(Capture(ShellCommand(onCopy)).status, 0) << onCopy;
            expected = ReadMapArea(copy);
            fs::remove(copy);
            command = Fill(kParted, ShellQuote(scene.image()));
        } else {
            fs::path map = scratch / "other.apm";
            std::ofstream(map, std::ios::binary)
                .write(reinterpret_cast<const char*>(other.bytes.data()), kMapImageSize);
            expected.assign(other.bytes.begin(), other.bytes.end());
            command = "dd if=" + ShellQuote(map) + " of=" + ShellQuote(scene.image()) +
                      " bs=32768 count=1 conv=notrunc status=none";
        }
        ASSERT_FALSE(expected == scene.oldMap()) << change.moment.what;

        auto [telling, story] =
            PressWithFault(scene, change.moment, scene.image(), " run " + command);
        EXPECT_EQ(telling.told, Told::changedByOther) << story;
        EXPECT_TRUE(scene.MapArea() == expected) << story;
    }
}

} // namespace
} // namespace faults
