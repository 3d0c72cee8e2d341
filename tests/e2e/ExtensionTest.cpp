// Extending a drive's map from the push button, end to end: the worked
// example read back by GNU parted and initialised by hfsutils, a second
// attempt, and every other way an attempt can end, each with its alert.
#include "tests/e2e/PartedPeer.h"
#include "tests/e2e/ProgramRun.h"
#include "tests/e2e/TestHost.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WorkedExample.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace e2e {
namespace {

// The success alert's message.
constexpr const char* kSuccess =
    "A new drive volume has been created with the extra capacity of the drive.";
// The success alert's secondary text.
constexpr const char* kRestart =
    "Please restart your Macintosh, run Disk Utility and initialize the new volume.";

// Picks popup item 3 by default and presses push 1, with no launcher variables set.
ProgramRun ChooseAndPress(TestHost& host, int item = 3) {
    RunOptions options;
    options.actions = {"select " + std::to_string(item), "click push 1"};
    return RunProgram(host.path(), options, host.scratch());
}

json Alert(int kind, const std::string& title, const std::string& message,
           const char* secondary = nullptr) {
    // secondary starts as null, so an expected alert without secondary text still requires the key
    // to be present with a null value.
    json alert = {{"event", "alert"},
                  {"kind", kind},
                  {"title", title},
                  {"message", message},
                  {"secondary", nullptr}};
    if (secondary)
        alert["secondary"] = secondary;
    return alert;
}

std::vector<UInt8> MapArea(const fs::path& image) {
    MapImage map = ReadMapImage(image.string());
    // Copies the map area's bytes, so two reads can be compared with ==.
    return {map.bytes.begin(), map.bytes.end()};
}

// The worked example's result as it must stand on the disk.
void ExpectWorkedExampleResult(const fs::path& image) {
    MapImage map = ReadMapImage(image.string());
    EXPECT_EQ(map.descriptor().sbBlkCount(), kWorkedDriveBlocks);
    const Partition& volume = map.slot(3);
    EXPECT_EQ(volume.pmParType(), "Apple_HFS");
    EXPECT_EQ(volume.pmPartName(), "Apple_HFS_Untitled_2");
    EXPECT_EQ(volume.pmPyPartStart(), kWorkedFreeStart);
    EXPECT_EQ(volume.pmPartBlkCnt(), kWorkedVolumeBlocks);
    EXPECT_EQ(volume.pmPartStatus(), 0x40000033u);
    const Partition& free = map.slot(4);
    EXPECT_EQ(free.pmParType(), "Apple_Free");
    EXPECT_EQ(free.pmPyPartStart(), kWorkedTailStart);
    EXPECT_EQ(free.pmPartBlkCnt(), 16u);
    // Every one of the four entries records the map's length as 4 entries.
    for (UInt32 k = 1; k <= 4; ++k)
        EXPECT_EQ(map.slot(k).pmMapBlkCnt(), 4u) << "slot " << k;

    // GNU parted reads the new map: the volume, the 16 free blocks, and the
    // drive's last block in no partition.
    std::vector<std::string> lines = PartedLines(image);
    ASSERT_GE(lines.size(), 4u);
    // The disk's line carries the drive's size in sectors, 312581808.
    EXPECT_NE(lines[0].find(":312581808s:"), std::string::npos) << lines[0];
    // parted numbers the new volume 3 and gives it 44581791 sectors. The last line's 17 free
    // sectors are the map's 16-block free entry plus the drive's last block, which lies in no
    // partition.
    EXPECT_EQ(lines[lines.size() - 2], "3:268000000s:312581790s:44581791s::Apple_HFS_Untitled_2:;");
    EXPECT_EQ(lines.back(), "1:312581791s:312581807s:17s:free;");
}

TEST(Extension, TheWorkedExampleBecomesAVolumeThatPartedReadsAndHformatInitialises) {
    TestHost host;
    std::string disk = host.AddDrive(WorkedExampleDrive());
    host.Write();
    ProgramRun run = ChooseAndPress(host);

    ASSERT_EQ(run.Alerts().size(), 1u) << run.errors;
    // Kind 1 is a note: success, with the restart advice as its secondary text.
    EXPECT_EQ(run.Alerts()[0], Alert(1, "Note", kSuccess, kRestart));
    EXPECT_EQ(run.exitStatus, 0);
    ExpectWorkedExampleResult(host.ImagePath(disk));
    // The driver kept the map it replaced.
    ASSERT_TRUE(fs::exists(host.path() / "var/backups"));
    EXPECT_FALSE(fs::is_empty(host.path() / "var/backups"));

    // hfsutils initialises the new volume (the map's second HFS partition).
    fs::path image = host.ImagePath(disk);
    // hmount, hvol and humount share the mounted volume through a file under HOME. Each command
    // therefore gets the same HOME, in the scratch folder.
    std::string env = "HOME=" + ShellQuote(host.scratch()) + " ";
    CommandOutput hfs =
        Capture(ShellCommand(env + "hformat -l Extra " + ShellQuote(image) + " 2 2>&1"));
    ASSERT_EQ(hfs.status, 0) << hfs.output;
    // humount follows a ";", so it runs even when hvol fails. Its output is thrown away.
    hfs = Capture(ShellCommand(env + "hmount " + ShellQuote(image) + " 2 2>&1 && " + env +
                               "hvol 2>&1; " + env + "humount >/dev/null 2>&1"));
    EXPECT_NE(hfs.output.find("Extra"), std::string::npos) << hfs.output;
}

TEST(Extension, AMapMadeByPartedIsExtendedAlike) {
    TestHost host;
    TestDrive drive;
    // The empty map only lets the host be written. MakePartedImage then replaces the whole image.
    drive.map = MapImage{}; // replaced below by parted's own map
    std::string disk = host.AddDrive(drive);
    host.Write();
    fs::path image = host.ImagePath(disk);
    // parted makes one HFS partition from sector 64 to 267999999, so the new volume starts at
    // 268000000, as in the worked example.
    MakePartedImage(image, kWorkedDriveBytes,
                    {"mklabel", "mac", "mkpart", "Archive", "hfs", "64s", "267999999s"});

    ProgramRun run = ChooseAndPress(host);
    ASSERT_EQ(run.Alerts().size(), 1u) << run.errors;
    EXPECT_EQ(run.Alerts()[0], Alert(1, "Note", kSuccess, kRestart));
    std::vector<std::string> lines = PartedLines(image);
    ASSERT_GE(lines.size(), 2u);
    // parted's map ends as the worked example's does.
    EXPECT_EQ(lines[lines.size() - 2], "3:268000000s:312581790s:44581791s::Apple_HFS_Untitled_2:;");
    EXPECT_EQ(lines.back(), "1:312581791s:312581807s:17s:free;");
}

TEST(Extension, ASecondAttemptFindsTheDriveUpdatedAndHandsNothingOver) {
    TestHost host;
    std::string disk = host.AddDrive(WorkedExampleDrive());
    host.Write();
    ASSERT_EQ(ChooseAndPress(host).Alerts().size(), 1u);
    std::vector<UInt8> extended = MapArea(host.ImagePath(disk));
    // The number of backups after the first press, which the second press must leave as it is.
    size_t backups = std::distance(fs::directory_iterator(host.path() / "var/backups"), {});

    ProgramRun again = ChooseAndPress(host);
    ASSERT_EQ(again.Alerts().size(), 1u);
    // A note with no secondary text.
    EXPECT_EQ(again.Alerts()[0], Alert(1, "Note", "This drive has already been updated."));
    EXPECT_EQ(MapArea(host.ImagePath(disk)), extended);
    EXPECT_EQ(std::distance(fs::directory_iterator(host.path() / "var/backups"), {}),
              static_cast<std::ptrdiff_t>(backups));
    EXPECT_EQ(again.exitStatus, 0);
    // Back in the event loop: the state after the press follows the alert.
    EXPECT_EQ(again.States().size(), 3u);
}

TEST(Extension, EveryOtherOutcomeIsToldWithItsAlertAndLeavesTheDiskAsItWas) {
    for (const OutcomeDrive& c : OutcomeDrives()) {
        // The title follows the kind: 0 gives "Error", anything else "Note".
        const json alert = Alert(c.kind, c.kind == 0 ? "Error" : "Note", c.message,
                                 c.secondary ? c.secondary->c_str() : nullptr);
        TestHost host;
        std::string disk = host.AddDrive(c.drive);
        host.Write();
        fs::path image = host.ImagePath(disk);
        // Compares the first 0x8000 bytes, or the whole image when it is shorter. A 4096-byte
        // image is compared in full.
        std::vector<char> before(fs::file_size(image) < 0x8000 ? fs::file_size(image) : 0x8000);
        std::ifstream(image).read(before.data(), before.size());

        ProgramRun run = ChooseAndPress(host);
        ASSERT_EQ(run.Alerts().size(), 1u) << c.what << run.errors;
        EXPECT_EQ(run.Alerts()[0], alert) << c.what;
        std::vector<char> after(before.size());
        std::ifstream(image).read(after.data(), after.size());
        EXPECT_EQ(after, before) << c.what;
        EXPECT_EQ(run.exitStatus, 0) << c.what;
        // Three states, as after a second attempt: the run went back to the event loop after the
        // alert.
        EXPECT_EQ(run.States().size(), 3u) << c.what << ": back in the event loop";
    }
}

} // namespace
} // namespace e2e
