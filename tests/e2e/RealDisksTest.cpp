// The program on real block devices: this machine's own drives
// (CAPEXT_HOST=system) and named disks (CAPEXT_DISKS), through loop devices
// the tests attach over sparse images of their own, whose maps GNU parted
// made. Every test that may write compares the disk by hash.
#include "host/MapBackups.h"
#include "host/MapWriter.h"
#include "partition/MapRecords.h"
#include "platform/posix/FileIO.h"
#include "tests/e2e/DiskHash.h"
#include "tests/e2e/LoopDevice.h"
#include "tests/e2e/PartedPeer.h"
#include "tests/e2e/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkedExample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <set>
#include <sys/mount.h>

namespace e2e {
namespace {

constexpr const char* kSuccess =
    "A new drive volume has been created with the extra capacity of the drive.";

// parted's default alignment: a gap of free space before the volume at
// 1 MiB, listed in the map next to the free space at the end.
const std::vector<std::string> kAlignedVolume = {"mklabel", "mac",  "mkpart", "Vol",
                                                 "hfs",     "1MiB", "60GiB"};

// A missing or unreadable folder gives an empty set, because the error code is ignored.
std::set<fs::path> Listing(const fs::path& folder) {
    std::set<fs::path> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        names.insert(entry.path());
    return names;
}

class RealDisks : public ::testing::Test {
  protected:
    // Snapshot of the system backup folder, so TearDown removes only the copies this test added.
    void SetUp() override { backupsBefore_ = Listing(host::kSystemBackupFolder); }

    // The copies of maps this test's runs kept go with it.
    void TearDown() override {
        // The loop devices are destroyed before their backups are removed.
        loops_.clear();
        for (const fs::path& path : Listing(host::kSystemBackupFolder)) {
            // A backup counts as ours only if it is new and its name starts with one of our device
            // names plus "-". For example, "loop7-..." matches loop7, but "loop70-..." does not.
            if (!backupsBefore_.contains(path) && OfOurDisks(path.filename().string()))
                fs::remove(path);
        }
    }

    fs::path Image(const std::string& name, const std::vector<std::string>& parted) {
        fs::path image = folder_.path() / name;
        if (parted.empty())
            fs::resize_file((std::ofstream(image), image), kWorkedDriveBytes);
        else
            MakePartedImage(image, kWorkedDriveBytes, parted);
        return image;
    }

    // A loop device over image; null (the test then skips) when the kernel
    // offers none.
    LoopDevice* Attach(const fs::path& image, LoopOptions options = {}) {
        auto loop = std::make_unique<LoopDevice>(image, folder_.path(), options);
        if (!loop->attached())
            return nullptr;
        // Device names are kept for OfOurDisks even after the loops are cleared.
        names_.push_back(loop->path().filename().string());
        loops_.push_back(std::move(loop));
        return loops_.back().get();
    }

    ProgramRun Run(const std::map<std::string, std::string>& environment,
                   std::vector<std::string> actions) {
        RunOptions options;
        options.environment = environment;
        options.actions = std::move(actions);
        options.timeLimit = std::chrono::seconds(60);
        // The host "system" makes the program look at real block devices; the 60-second limit
        // kills a run that hangs.
        return RunProgram("system", options, folder_.path());
    }

    bool OfOurDisks(const std::string& backupName) const {
        return std::any_of(names_.begin(), names_.end(), [&](const std::string& name) {
            return backupName.starts_with(name + "-");
        });
    }

    TempFolder folder_;
    std::vector<std::unique_ptr<LoopDevice>> loops_;
    std::vector<std::string> names_;
    std::set<fs::path> backupsBefore_;
};

// GTEST_SKIP returns from the test body, so when it fires inside a loop of cases, the whole test
// ends there, not just the current case.
#define ATTACH_OR_SKIP(var, ...)                                                                   \
    LoopDevice* var = Attach(__VA_ARGS__);                                                         \
    if (!var)                                                                                      \
        GTEST_SKIP() << "the kernel offers no loop devices here";

int ItemOf(const json& state, const std::string& text) {
    std::vector<std::string> texts = PopupTexts(state);
    auto found = std::find(texts.begin(), texts.end(), text);
    // Popup items are numbered from 1, as "select N" uses them; the first two items are "Choose a
    // drive" and an empty line, so disks start at 3.
    return found == texts.end() ? -1 : int(found - texts.begin()) + 1;
}

TEST_F(RealDisks, ThisMachinesDrivesAreTheDisksThatHoldAMapAndNoOther) {
    ATTACH_OR_SKIP(mapped, Image("system-mapped.img", kAlignedVolume));
    ATTACH_OR_SKIP(plain, Image("system-plain.img", {}));

    // With no actions, the last state is the one printed at the start.
    ProgramRun run = Run({}, {});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const json state = run.LastState();
    const int item = ItemOf(state, "system-mapped.img");
    EXPECT_GE(item, 3) << state.dump();
    // An image with no map is not one of this machine's drives.
    EXPECT_EQ(ItemOf(state, "system-plain.img"), -1) << state.dump();

    // The item number comes from an earlier run, so this relies on both runs listing the drives in
    // the same order.
    ProgramRun chosen = Run({}, {"select " + std::to_string(item)});
    ASSERT_TRUE(chosen.Alerts().empty()) << chosen.errors;
    EXPECT_EQ(chosen.LastState()["stxt2"], "149.0 GB");
    EXPECT_TRUE(chosen.LastState()["push1"]["active"].get<bool>());
}

TEST_F(RealDisks, TheNamedDisksInTheirOrderNamedAfterTheirFiles) {
    const fs::path first = Image("zeta.img", kAlignedVolume);
    const fs::path second = Image("alpha.img", kAlignedVolume);
    // Paths are separated by ':'; the popup keeps the given order (zeta before alpha) and shows
    // file names, not whole paths.
    ProgramRun run = Run({{"CAPEXT_DISKS", first.string() + ":" + second.string()}}, {});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(PopupTexts(run.LastState()),
              (std::vector<std::string>{"Choose a drive", "", "zeta.img", "alpha.img"}));

    // A path that names no disk starts nothing and says which.
    ProgramRun missing = Run({{"CAPEXT_DISKS", first.string() + ":" + second.string() + "x"}}, {});
    EXPECT_NE(missing.exitStatus, 0);
    EXPECT_TRUE(missing.events.empty());
    EXPECT_NE(missing.errors.find(second.string() + "x"), std::string::npos) << missing.errors;
}

TEST_F(RealDisks, AnAlignedMapIsExtendedThroughALoopDeviceAndPartedReadsIt) {
    const fs::path image = Image("extend.img", kAlignedVolume);
    ATTACH_OR_SKIP(loop, image);

    ProgramRun run = Run({{"CAPEXT_DISKS", loop->path().string()}}, {"select 3", "click push 1"});
    ASSERT_EQ(run.Alerts().size(), 1u) << run.errors;
    EXPECT_EQ(run.Alerts()[0]["message"], kSuccess);
    // The device is detached before parted reads the image file directly.
    ASSERT_TRUE(loop->Detach());

    // The volume stays; the free space at the end became the new volume;
    // the gap before the volume is still free space.
    std::vector<std::string> lines = PartedLines(image);
    // The first line is parted's header, copied from the output so that only the map's entries are
    // compared.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         lines.empty() ? "" : lines[0],
                         "1:1s:63s:63s::Apple:;",
                         "1:64s:2047s:1984s:free;",
                         "2:2048s:125829119s:125827072s::Vol:;",
                         "4:125829120s:312581790s:186752671s::Apple_HFS_Untitled_2:;",
                         "1:312581791s:312581807s:17s:free;",
                     }));
    // The map it replaced is kept where this machine's disks' maps go.
    const fs::path backups = host::kSystemBackupFolder;
    EXPECT_TRUE(std::any_of(Listing(backups).begin(), Listing(backups).end(),
                            [&](const fs::path& path) { return OfOurDisks(path.filename()); }));
}

TEST_F(RealDisks, DisksThatCannotTakeAMapNowAreRefusedWithNothingWritten) {
    struct Case {
        const char* what;
        LoopOptions options;
        bool heldByAnother;
        const char* reason;
    };
    const Case cases[] = {
        {"read-only", {.readOnly = true}, false, "is read-only"},
        {"4096-byte blocks", {.blockSize = 4096}, false, "has 4096-byte blocks"},
        {"held exclusively", {}, true, "is in use by another program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path image = Image("refused.img", kAlignedVolume);
        // The hash is taken before attaching, so any change made through the device shows up
        // afterwards.
        const uint64_t before = DiskHash(image);
        ATTACH_OR_SKIP(loop, image, c.options);
        posix::FileDescriptor holder(
            c.heldByAnother ? ::open(loop->path().c_str(), O_RDONLY | O_EXCL | O_CLOEXEC) : -1);
        ASSERT_EQ(holder.ok(), c.heldByAnother);

        ProgramRun run =
            Run({{"CAPEXT_DISKS", loop->path().string()}}, {"select 3", "click push 1"});
        ASSERT_EQ(run.Alerts().size(), 1u) << run.errors;
        const std::string secondary = run.Alerts()[0]["secondary"];
        EXPECT_TRUE(secondary.starts_with(
            "The drive cannot take a new map now: " + loop->path().string() + " " + c.reason))
            << secondary;
        EXPECT_TRUE(secondary.ends_with("Nothing was written; the drive was left unchanged."));
        // Detaching before hashing makes sure the image file reflects everything written through
        // the device.
        ASSERT_TRUE(loop->Detach());
        EXPECT_EQ(DiskHash(image), before);
    }
}

// libudev, libblkid and libmount come in a module that only the runs that
// look at real block devices load: the dynamic loader names every library it
// loads.
TEST_F(RealDisks, OnlyRunsOnRealDisksLoadTheDiskLibraries) {
    TestHost simulated;
    simulated.AddDrive(WorkedExampleDrive());
    simulated.Write();
    const fs::path image = Image("named.img", {});
    struct Case {
        const char* what;
        fs::path host;
        std::map<std::string, std::string> environment;
        bool loads;
    };
    const Case cases[] = {
        {"a simulated host", simulated.path(), {}, false},
        {"a named disk image", "system", {{"CAPEXT_DISKS", image.string()}}, false},
        {"this machine's drives", "system", {}, true},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.environment = c.environment;
        // LD_DEBUG=files makes the glibc dynamic loader print each library it loads to standard
        // error, which is where the check below looks.
        options.environment["LD_DEBUG"] = "files";
        options.timeLimit = std::chrono::seconds(60);
        ProgramRun run = RunProgram(c.host, options, folder_.path());
        EXPECT_EQ(run.exitStatus, 0) << c.what << "\n" << run.errors;
        for (const char* library : {"libudev.so", "libblkid.so", "libmount.so"})
            EXPECT_EQ(run.errors.find(library) != std::string::npos, c.loads)
                << c.what << ": " << library;
    }
}

// A bundle that lost the module still runs on simulated hosts and disk
// images; a run that needs the module says in one line that it cannot be
// loaded, and starts nothing.
TEST_F(RealDisks, WithoutTheDiskModuleOneLineSaysSo) {
    const fs::path bundle = folder_.path() / "copy" / "CapacityExtender.app";
    CopyBuiltBundle(bundle);
    // Removing the module from the copy leaves the built bundle itself untouched for other tests.
    ASSERT_TRUE(fs::remove(bundle / "Contents/PlugIns/capext_system_disks.so"));
    const fs::path image = Image("named.img", {});
    struct Case {
        const char* what;
        std::map<std::string, std::string> environment;
        std::string said; // empty: the run goes on
    };
    std::vector<Case> cases = {
        {"this machine's drives", {}, "cannot look at this machine's disks: "},
        {"a named disk image", {{"CAPEXT_DISKS", image.string()}}, ""},
    };
    // The block-device case is added only when a loop device can be attached; the other two cases
    // run either way.
    if (LoopDevice* loop = Attach(Image("loop.img", {})))
        cases.push_back({"a named block device",
                         {{"CAPEXT_DISKS", loop->path().string()}},
                         "cannot use the disk \"" + loop->path().string() + "\": "});
    for (const Case& c : cases) {
        RunOptions options;
        options.program = bundle / "Contents/MacOS/CapacityExtender";
        options.environment = c.environment;
        options.timeLimit = std::chrono::seconds(60);
        ProgramRun run = RunProgram("system", options, folder_.path());
        if (c.said.empty()) {
            EXPECT_EQ(run.exitStatus, 0) << c.what << "\n" << run.errors;
            EXPECT_EQ(run.errors.find("capext_system_disks.so"), std::string::npos) << run.errors;
            continue;
        }
        EXPECT_NE(run.exitStatus, 0) << c.what;
        EXPECT_TRUE(run.events.empty()) << c.what;
        EXPECT_TRUE(run.errors.starts_with("CapacityExtender: " + c.said)) << run.errors;
        EXPECT_NE(run.errors.find("capext_system_disks.so"), std::string::npos) << run.errors;
        // Exactly one newline means the failure is reported in a single line.
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    }
}

// A file system on the disk itself: mounted, the disk is refused with the
// mount point named, before anything is opened for writing.
TEST_F(RealDisks, AMountedDiskIsRefusedAndItsMountPointNamed) {
    const fs::path image = folder_.path() / "mounted.img";
    // A 64 MiB file given an ext2 file system, so the loop device over it can be mounted.
    fs::resize_file((std::ofstream(image), image), 64 << 20);
    ToolRun mkfs = RunTool({"/sbin/mkfs.ext2", "-q", "-F", image.string()}, {}, folder_.path(),
                           std::chrono::seconds(60));
    ASSERT_EQ(mkfs.exitStatus, 0) << mkfs.errors;
    ATTACH_OR_SKIP(loop, image);
    const fs::path mountPoint = folder_.path() / "mnt";
    fs::create_directory(mountPoint);
    // Mounted read-only, which is enough to make the device in use.
    ASSERT_EQ(::mount(loop->path().c_str(), mountPoint.c_str(), "ext2", MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    const uint64_t before = DiskHash(image);

    std::vector<UInt8> image32k(kMapImageSize);
    // Calls the map writer directly rather than through the program. The backup folder under
    // folder_ lets the test check that nothing was even backed up.
    host::MapReplacement outcome = host::ReplaceMapArea(
        loop->path(), "mounted", image32k, std::nullopt, (folder_.path() / "backups").string());
    ::umount(mountPoint.c_str());
    EXPECT_EQ(outcome.status, kIOReturnBusy);
    EXPECT_EQ(outcome.diskState, host::DiskState::unchanged);
    EXPECT_TRUE(outcome.diskNotReady);
    EXPECT_EQ(outcome.problem,
              loop->path().string() + " is in use: mounted at " + mountPoint.string());
    // The refusal comes before a backup is made, so the folder is never created.
    EXPECT_FALSE(fs::exists(folder_.path() / "backups"));
    ASSERT_TRUE(loop->Detach());
    EXPECT_EQ(DiskHash(image), before);
}

} // namespace
} // namespace e2e
