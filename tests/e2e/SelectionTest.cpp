// Choosing drives in the popup, end to end: the 128 GiB gate at its edge, a
// refused pick after an accepted one, two accepted picks in a row, drives
// whose device is missing, and the popup's own item after a drive. A pick that
// leaves no drive active shows the window as at start-up, with nothing to press.
#include "tests/e2e/ProgramRun.h"
#include "tests/e2e/TestHost.h"
#include "tests/support/WorkedExample.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

constexpr const char* kTooSmall = "Please select a drive greater than 128 Gigabytes in size.";
constexpr const char* kCannotOpen =
    "The chosen drive could not be opened, so it cannot be extended.";
constexpr SInt64 kDemoSmallDrive = 80'026'361'856; // the demo host's "OSLUND 80GXP"

json StopAlert(const std::string& message) {
    return json{{"event", "alert"},
                {"kind", 0},
                {"title", "Error"},
                {"message", message},
                {"secondary", nullptr}};
}

TestDrive DriveOfSize(SInt64 bytes, const std::string& name) {
    TestDrive drive;
    drive.productName = name;
    drive.sizeInBytes = bytes;
    drive.map = WorkedExampleMap().build();
    return drive;
}

TEST(Selection, TheGateAcceptsOneBlockShortOf128GiBAndRefusesOneByteLess) {
    TestHost host;
    host.AddDrive(DriveOfSize(137'438'952'960, "EDGE"));
    host.AddDrive(DriveOfSize(137'438'952'959, "BELOW"));
    // Accept the edge drive, then try the one below it.
    host.Write();
    ProgramRun run = RunActions(host, {"select 3", "select 4"});
    std::vector<json> states = run.States();
    ASSERT_EQ(states.size(), 3u);
    const json& accepted = states[1];
    EXPECT_TRUE(accepted["push1"]["active"].get<bool>());
    EXPECT_EQ(accepted["popup"]["value"], 3);
    EXPECT_EQ(accepted["stxt1"], "ATA Bus 1: Master");
    EXPECT_EQ(accepted["stxt2"], "128.0 GB");
    EXPECT_NE(accepted["icon3"].get<std::string>().find("Internal.icns"), std::string::npos);

    ASSERT_EQ(run.Alerts().size(), 1u);
    EXPECT_EQ(run.Alerts()[0],
              json::parse(std::string(R"({"event":"alert","kind":0,)") +
                          R"("title":"Error","message":")" + kTooSmall + R"(","secondary":null})"));
    // The refused pick puts the popup back to item 1 and leaves no drive
    // chosen: the window is as at start-up, the button inactive.
    EXPECT_EQ(states[2], states[0]);
    EXPECT_FALSE(states[2]["push1"]["active"].get<bool>());
}

TEST(Selection, ARefusedPickAfterTheWorkedExampleLeavesNothingToPress) {
    TestHost host;
    std::string example = host.AddDrive(WorkedExampleDrive());
    std::string small = host.AddDrive(DriveOfSize(kDemoSmallDrive, "OSLUND 80GXP"));
    host.Write();
    const MapImage exampleBefore = ReadMapImage(host.ImagePath(example).string());
    const MapImage smallBefore = ReadMapImage(host.ImagePath(small).string());

    ProgramRun run = RunActions(host, {"select 3", "select 4", "click push 1"});
    EXPECT_EQ(run.exitStatus, 0);
    std::vector<json> states = run.States();
    ASSERT_EQ(states.size(), 4u);
    EXPECT_TRUE(states[1]["push1"]["active"].get<bool>());
    EXPECT_EQ(states[1]["stxt2"], "149.0 GB");

    // Only the refusal is told; the window is as at start-up.
    ASSERT_EQ(run.Alerts().size(), 1u);
    EXPECT_EQ(run.Alerts()[0], StopAlert(kTooSmall));
    const json& refused = states[2];
    EXPECT_EQ(refused, states[0]);
    EXPECT_EQ(refused["popup"]["value"], 1);
    EXPECT_EQ(refused["stxt1"], "");
    EXPECT_EQ(refused["stxt2"], "");
    EXPECT_EQ(fs::path(refused["icon3"].get<std::string>()).filename(), "unknownDevice.icns");
    EXPECT_FALSE(refused["push1"]["active"].get<bool>());

    // The inactive button takes no click: neither drive is touched.
    EXPECT_EQ(states[3], refused);
    EXPECT_TRUE(ReadMapImage(host.ImagePath(example).string()).bytes == exampleBefore.bytes)
        << "the worked example's map changed";
    EXPECT_TRUE(ReadMapImage(host.ImagePath(small).string()).bytes == smallBefore.bytes)
        << "the small drive's map changed";
}

TEST(Selection, TwoAcceptedPicksInARowLeaveTheSecondDriveChosen) {
    TestHost host;
    std::string first = host.AddDrive(DriveOfSize(200'049'647'616, "FIRST"));
    std::string second = host.AddDrive(DriveOfSize(kWorkedDriveBytes, "SECOND"));
    host.Write();
    ProgramRun run = RunActions(host, {"select 3", "select 4", "click push 1"});
    std::vector<json> states = run.States();
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states[1]["stxt2"], "186.3 GB");
    EXPECT_EQ(states[2]["stxt2"], "149.0 GB");
    EXPECT_EQ(states[2]["popup"]["value"], 4);
    EXPECT_TRUE(states[2]["icon3"].is_string());
    // The extension runs on the second drive only.
    ASSERT_EQ(run.Alerts().size(), 1u);
    EXPECT_EQ(run.Alerts()[0]["kind"], 1);
    EXPECT_EQ(ReadMapImage(host.ImagePath(second).string()).slot(3).pmPartName(),
              "Apple_HFS_Untitled_2");
    EXPECT_EQ(ReadMapImage(host.ImagePath(first).string()).slot(3).pmParType(), "Apple_Free");
}

TEST(Selection, AMissingDeviceIsToldAndLeavesNothingToPress) {
    TestHost host;
    std::string present = host.AddDrive(WorkedExampleDrive());
    TestDrive missing = DriveOfSize(kWorkedDriveBytes, "MISSING");
    missing.map.reset();
    host.AddDrive(missing);
    host.Write();
    const MapImage before = ReadMapImage(host.ImagePath(present).string());

    // Chosen first: told, and the window stays as at start-up.
    ProgramRun alone = RunActions(host, {"select 4", "click push 1"});
    EXPECT_EQ(alone.exitStatus, 0);
    ASSERT_EQ(alone.Alerts().size(), 1u);
    EXPECT_EQ(alone.Alerts()[0], StopAlert(kCannotOpen));
    std::vector<json> states = alone.States();
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[1], states[0]);
    EXPECT_EQ(states[2], states[0]);

    // Chosen after a drive that opened: told, and that drive is no longer
    // active, so the button takes no click and nothing is read or written.
    ProgramRun after = RunActions(host, {"select 3", "select 4", "click push 1"});
    EXPECT_EQ(after.exitStatus, 0);
    ASSERT_EQ(after.Alerts().size(), 1u);
    EXPECT_EQ(after.Alerts()[0], StopAlert(kCannotOpen));
    std::vector<json> afterStates = after.States();
    ASSERT_EQ(afterStates.size(), 4u);
    EXPECT_TRUE(afterStates[1]["push1"]["active"].get<bool>());
    EXPECT_EQ(afterStates[2], afterStates[0]);
    EXPECT_EQ(afterStates[2]["popup"]["value"], 1);
    EXPECT_FALSE(afterStates[2]["push1"]["active"].get<bool>());
    EXPECT_EQ(afterStates[3], afterStates[2]);
    EXPECT_TRUE(ReadMapImage(host.ImagePath(present).string()).bytes == before.bytes)
        << "the worked example's map changed";
}

TEST(Selection, ThePopupsOwnItemAfterADriveLeavesNothingToPress) {
    TestHost host;
    std::string example = host.AddDrive(WorkedExampleDrive());
    host.Write();
    const MapImage before = ReadMapImage(host.ImagePath(example).string());

    ProgramRun run = RunActions(host, {"select 3", "select 1", "click push 1"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(run.Alerts().empty());
    std::vector<json> states = run.States();
    ASSERT_EQ(states.size(), 4u);
    EXPECT_TRUE(states[1]["push1"]["active"].get<bool>());
    EXPECT_EQ(states[2], states[0]);
    EXPECT_EQ(states[3], states[0]);
    EXPECT_TRUE(ReadMapImage(host.ImagePath(example).string()).bytes == before.bytes)
        << "the worked example's map changed";
}

} // namespace
} // namespace e2e
