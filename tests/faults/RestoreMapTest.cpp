// restore-map puts a backup back only on the drive it came from (its
// property list names the drive and its size) unless told --force, and
// keeps what it replaces in the backups of the host it writes; when it
// cannot keep that copy, it writes nothing.
#include "tests/faults/HandOffScene.h"
#include "tests/support/TextFiles.h"
#include "tests/support/WorkedExample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace faults {
namespace {

constexpr UInt64 kLargerBytes = 200'049'647'616; // another drive's size

// A host whose disk1 was extended by the program, with the copy of its old
// map; beside it disk2, a larger drive, and disk3, a drive of disk1's size.
struct RestoreScene {
    HandOffScene scene;
    fs::path copy; // of disk1's old map, with its property list

    RestoreScene() {
        e2e::ProgramRun run = scene.Press();
        if (WhatWasTold(run).told != Told::extended || FinalCopies(scene.backups()).size() != 1)
            throw std::runtime_error("the worked example is not extended: " + scene.Story(run));
        copy = FinalCopies(scene.backups())[0];
        AddDevice("disk2", kLargerBytes, "Larger");
        AddDevice("disk3", fs::file_size(scene.image()), "Twin");
    }

    void AddDevice(const std::string& name, UInt64 bytes, const std::string& volume) {
        fs::path host = scene.host().path();
        CreateDiskImage((host / "disks" / (name + ".img")).string(), bytes,
                        MapImageBuilder(0x0FFFFFFF)
                            .addHFS(volume, 64, (kWorkedFreeStart - 64))
                            .addFree(kWorkedFreeStart, kWorkedFreeBlocks)
                            .build());
        fs::create_symlink("../disks/" + name + ".img", host / "dev" / name);
    }

    fs::path Device(const std::string& name) { return scene.host().path() / "dev" / name; }

    e2e::ToolRun Restore(std::vector<std::string> arguments,
                         const std::map<std::string, std::string>& environment = {}) {
        arguments.insert(arguments.begin(), RESTORE_MAP);
        return e2e::RunTool(arguments, environment, scene.host().scratch(), kRunLimit);
    }
};

TEST(RestoreMap, PutsACopyBackOnlyOnItsOwnDriveUnlessForcedAndKeepsWhatItReplaces) {
    struct Case {
        const char* what;
        const char* device;
        bool force;
        bool withSidecar;
        bool written;
    };
    const Case cases[] = {
        {"its own drive", "disk1", false, true, true},
        {"a drive of another size", "disk2", false, true, false},
        {"a drive of the same size under another name", "disk3", false, true, false},
        {"a drive of another size, forced", "disk2", true, true, true},
        {"another name, forced", "disk3", true, true, true},
        {"a copy without its property list", "disk1", false, false, false},
        {"a copy without its property list, forced", "disk1", true, false, true},
    };
    for (const Case& c : cases) {
        RestoreScene restore;
        fs::path copy = restore.copy;
        if (!c.withSidecar) {
            copy = restore.scene.host().scratch() / "lonely.apm";
            fs::copy_file(restore.copy, copy);
        }
        fs::path device = restore.Device(c.device);
        const Bytes before = ReadMapArea(device);
        const std::vector<fs::path> copiesBefore = FinalCopies(restore.scene.backups());

        std::vector<std::string> arguments = {copy.string(), device.string()};
        if (c.force)
            arguments.insert(arguments.begin(), "--force");
        e2e::ToolRun run = restore.Restore(arguments);
        std::string story = std::string(c.what) + "\nexit status " +
                            std::to_string(run.exitStatus) + "\n" + run.output + run.errors;
        ASSERT_FALSE(run.overran) << story;
        std::vector<fs::path> copies = FinalCopies(restore.scene.backups());
        if (!c.written) {
            EXPECT_EQ(run.exitStatus, 1) << story;
            EXPECT_NE(run.errors, "") << story;
            EXPECT_TRUE(ReadMapArea(device) == before) << story;
            EXPECT_EQ(copies, copiesBefore) << story;
            continue;
        }
        EXPECT_EQ(run.exitStatus, 0) << story;
        EXPECT_TRUE(ReadMapArea(device) == restore.scene.oldMap()) << story;
        // One new copy, in the backups of the device's host: what was replaced.
        ASSERT_EQ(copies.size(), copiesBefore.size() + 1) << story;
        for (const fs::path& kept : copies) {
            if (kept == restore.copy)
                continue;
            DriveName drive{c.device, UInt64(fs::file_size(device)) / 512};
            EXPECT_EQ(CopyFaults(kept, before, drive), "") << kept << "\n" << story;
        }
    }
}

// A description is outside input: a "BSD Name" holding a line break could
// otherwise end restore-map's message and forge a line of its own.
TEST(RestoreMap, RefusesInOneLineACopyWhoseDescriptionNamesNoDrive) {
    RestoreScene restore;
    const fs::path copy = restore.scene.host().scratch() / "forged.apm";
    fs::copy_file(restore.copy, copy);
    std::string description = ReadFile(fs::path(restore.copy).replace_extension(".plist"));
    const std::string name = "<string>disk1</string>";
    ASSERT_NE(description.find(name), std::string::npos) << description;
    description.replace(description.find(name), name.size(),
                        "<string>disk1\nrestored disk1 from the backup</string>");
    std::ofstream(fs::path(copy).replace_extension(".plist")) << description;
    fs::path device = restore.Device("disk1");
    const Bytes before = ReadMapArea(device);

    e2e::ToolRun run = restore.Restore({copy.string(), device.string()});
    EXPECT_EQ(run.exitStatus, 1) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_NE(run.errors.find("no drive's name"), std::string::npos) << run.errors;
    EXPECT_TRUE(ReadMapArea(device) == before);
}

TEST(RestoreMap, WritesNothingWhenItCannotKeepTheMapItWouldReplace) {
    struct Case {
        const char* what;
        const char* rule; // "{}" is the backups folder
    };
    const Case cases[] = {
        {"no room for the copy", "write {}/* 1+ enospc"},
        {"no new file in the folder", "open {}/* 1+ enospc"},
        {"the copy cannot be flushed", "fsync {}/* 1+ eio"},
    };
    for (const Case& c : cases) {
        RestoreScene restore;
        std::string rule = Fill(c.rule, restore.scene.backups());
        fs::path device = restore.Device("disk1");
        const Bytes before = ReadMapArea(device);
        fs::remove(restore.scene.LogPath());

        e2e::ToolRun run = restore.Restore({restore.copy.string(), device.string()},
                                           ShimEnvironment(rule, restore.scene.LogPath()));
        std::string story = std::string(c.what) + "\nexit status " +
                            std::to_string(run.exitStatus) + "\n" + run.errors;
        EXPECT_NE(restore.scene.Log().find(" ["), std::string::npos) << "the fault never happened\n"
                                                                     << story;
        EXPECT_EQ(run.exitStatus, 1) << story;
        EXPECT_TRUE(ReadMapArea(device) == before) << story;
        EXPECT_EQ(FinalCopies(restore.scene.backups()), std::vector<fs::path>{restore.copy})
            << story;
    }
}

} // namespace
} // namespace faults
