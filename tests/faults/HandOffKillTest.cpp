// A process killed at any moment of the hand-off (SIGKILL before each of its
// file operations in turn) leaves the old map or the new one, bit for bit,
// and never the new one without a whole copy of the old one to go back to.
#include "tests/faults/HandOffScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace faults {
namespace {

using e2e::ProgramRun;

TEST(HandOffKills, AKillBeforeAnyFileOperationLeavesTheOldMapOrTheNewOneWithItsCopy) {
    HandOffScene scene;
    const Bytes& extended = HandOffScene::ExtendedMap();
    // The disk and everything in the backups folder, the folder included.
    const std::string paths = scene.image().string() + "|" + scene.backups().string() + "*";
    int operations = 0;           // of the run that went through
    int leftOld = 0, leftNew = 0; // kills that left the old map, the new one
    for (int n = 1; n < 1000 && operations == 0 && !HasFailure(); ++n) {
        scene.Reset();
        ProgramRun run = scene.Press("any " + paths + " " + std::to_string(n) + " kill");
        std::string story =
            "killed before operation " + std::to_string(n) + "\n" + scene.Story(run);
        ASSERT_FALSE(run.overran) << story;
        Bytes map = scene.MapArea();
        for (const fs::path& copy : FinalCopies(scene.backups()))
            EXPECT_EQ(CopyFaults(copy, scene.oldMap(), scene.drive()), "") << copy << "\n" << story;
        if (run.exitStatus == 128 + SIGKILL) {
            EXPECT_TRUE(map == scene.oldMap() || map == extended) << story;
            if (map == extended) {
                EXPECT_FALSE(FinalCopies(scene.backups()).empty()) << story;
                ++leftNew;
            } else {
                ++leftOld;
            }
            continue;
        }
        // The run that went through: every operation of it was one to kill before.
        EXPECT_EQ(WhatWasTold(run).told, Told::extended) << story;
        EXPECT_TRUE(map == extended) << story;
        std::string log = scene.Log();
        operations = n - 1;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), operations) << story;
    }
    // Kills fell both before the write and after it.
    EXPECT_GT(leftOld, 0);
    EXPECT_GT(leftNew, 0);
    // The read, the lock, the copy and its property list, the write, the
    // flush, the read-back: far more than a handful of operations.
    EXPECT_GE(operations, 10) << "no run went through, or the shim saw too few operations";
}

} // namespace
} // namespace faults
