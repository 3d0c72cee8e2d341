// The root process started for a person (through pkexec, or sudo) acts with
// that person's file rights: what it reads, and the devices and backups it
// opens through names or links the person controls, are what the person
// could open; root's own rights are taken only for a host's devices and
// backups that the person cannot redirect.
#include "tests/e2e/DiskHash.h"
#include "tests/e2e/HostOwnership.h"
#include "tests/e2e/LoopDevice.h"
#include "tests/e2e/ProgramRun.h"
#include "tests/e2e/TestHost.h"
#include "tests/support/WorkedExample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <tuple>

namespace e2e {
namespace {

using Environment = std::map<std::string, std::string>;

// Far beyond a run of a few actions, even in a sanitizer build.
constexpr std::chrono::seconds kRunLimit{10};

// The alert message of a press that extended the drive.
constexpr const char* kExtended =
    "A new drive volume has been created with the extra capacity of the drive.";
// The alert message when the chosen device cannot be opened for the person.
constexpr const char* kCannotOpen =
    "The chosen drive could not be opened, so it cannot be extended.";

// How a launcher tells the root process whom it was started for.
struct Identity {
    // Both the parameter's printed name and the suffix of each instantiated test's name.
    const char* name;
    // Each entry lists all three variables, with the other launcher's left empty. The two
    // launchers then differ only in which variables carry the person's id, 65534 (kPerson).
    Environment environment;
};

// Every parameterised suite runs once per launcher.
const Identity kIdentities[] = {
    {"Pkexec", {{"PKEXEC_UID", "65534"}, {"SUDO_UID", ""}, {"SUDO_GID", ""}}},
    {"Sudo", {{"PKEXEC_UID", ""}, {"SUDO_UID", "65534"}, {"SUDO_GID", "65534"}}},
};

// Root started by root itself.
const Environment kRootAlone = {{"PKEXEC_UID", ""}, {"SUDO_UID", ""}, {"SUDO_GID", ""}};

// gtest calls this to print a parameter in failure messages, so the launcher shows by name.
void PrintTo(const Identity& identity, std::ostream* out) {
    *out << identity.name;
}

// Gives test names such as Launchers/RootForThePerson.ReadsTheScriptWithThePersonsRights/Sudo.
std::string IdentityName(const ::testing::TestParamInfo<Identity>& info) {
    return info.param.name;
}

// Runs the built program as root on host, started for the person identity
// names (or for nobody else).
ProgramRun RunAs(const TestHost& host, const Environment& identity,
                 std::vector<std::string> actions, const Environment& more = {}) {
    // Runs the given actions under the time limit and writes output in the host's scratch folder.
    RunOptions options;
    options.actions = std::move(actions);
    options.timeLimit = kRunLimit;
    options.environment = identity;
    // Entries of more are assigned after identity, so they win on a shared name. This is how
    // CAPEXT_SCRIPT is added to a launcher's variables.
    for (const auto& [name, value] : more)
        options.environment[name] = value;
    return RunProgram(host.path(), options, host.scratch());
}

// A disk image of the worked example's drive, root's alone.
void MakeRootOnlyImage(const fs::path& path) {
    // The image holds the worked example's map at the worked drive's size. It is then root's with
    // mode 0600, so the person can neither read nor write it.
    CreateDiskImage(path.string(), kWorkedDriveBytes, WorkedExampleMap().build());
    SetOwner(path, 0, fs::perms(0600));
}

// The names in folder, sorted; none when there is no such folder.
std::vector<fs::path> Listing(const fs::path& folder) {
    std::vector<fs::path> names;
    // Uses the error_code overload, so a missing folder gives an empty listing instead of
    // throwing.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename());
    // Sorting makes comparisons and indexes stable, for example the .apm backup before the .plist
    // one.
    std::sort(names.begin(), names.end());
    return names;
}

// A host of the person's with the worked example's drive, and beside it a
// folder of root's for what only root may use.
class PersonsHost : public ::testing::Test {
  protected:
    // The drive is written before ownership changes, so its files exist to be given. LetPersonIn
    // makes the folder around the host root's with mode 0755. GiveToPerson then gives the whole
    // host tree to the person.
    void SetUp() override {
        host_.AddDrive(WorkedExampleDrive());
        host_.Write();
        LetPersonIn(host_);
        GiveToPerson(host_.path());
        // roots_ sits beside the host, inside the root-owned parent, and is root's with mode 0755.
        // The person can look inside but cannot add, rename or remove anything there.
        roots_ = host_.path().parent_path() / "roots";
        fs::create_directory(roots_);
        SetOwner(roots_, 0, fs::perms(0755));
    }

    // The drive's device nodes, the person's links, lead to target.
    void LinkDevicesTo(const fs::path& target) {
        for (const char* name : {"disk1", "rdisk1"}) {
            fs::path node = host_.path() / "dev" / name;
            // create_symlink fails when the name exists, so the drive's node is removed first.
            fs::remove(node);
            fs::create_symlink(target, node);
            // The link itself becomes the person's, which makes the person control where the
            // device name leads.
            GiveToPerson(node);
        }
    }

    TestHost host_;
    fs::path roots_;
};

class RootForThePerson : public PersonsHost, public ::testing::WithParamInterface<Identity> {
  protected:
    ProgramRun RunForPerson(std::vector<std::string> actions, const Environment& more = {}) {
        // The launcher comes from the test's parameter.
        return RunAs(host_, GetParam().environment, std::move(actions), more);
    }
};

TEST_P(RootForThePerson, ReadsTheScriptWithThePersonsRights) {
    constexpr const char* kSecret = "secret-line-7c41e9";
    // The script lives in root's folder with mode 0600. It holds one real action and a line that
    // must never surface.
    fs::path script = roots_ / "actions";
    std::ofstream(script) << "select 3\n" << kSecret << "\n";
    SetOwner(script, 0, fs::perms(0600));

    // No actions are passed, so the only action could come from the script named by CAPEXT_SCRIPT.
    ProgramRun run = RunForPerson({}, {{"CAPEXT_SCRIPT", script.string()}});

    ASSERT_FALSE(run.overran);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    // The run still exits 0, but reports the script's path with "Permission denied". The secret
    // line shows neither in errors nor in any event.
    EXPECT_NE(run.errors.find(script.string()), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("Permission denied"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find(kSecret), std::string::npos) << run.errors;
    for (const json& event : run.events) {
        EXPECT_EQ(event.dump().find(kSecret), std::string::npos) << event.dump();
        // No event shows the popup at item 3, so the script's "select 3" was never carried out.
        EXPECT_NE(event.value("popup", json::object()).value("value", 0), 3) << "ran its action";
    }
}

// Where the person's device links lead: straight to the root-only image file, or to a loop device
// over it.
enum class Target { rootOnlyImage, loopDevice };

class DeviceLinks : public PersonsHost,
                    public ::testing::WithParamInterface<std::tuple<Identity, Target>> {};

TEST_P(DeviceLinks, ToWhatOnlyRootMayOpenAreNotOpened) {
    // The image is in root's folder, root-owned with mode 0600.
    const auto& [identity, target] = GetParam();
    fs::path image = roots_ / "disk.img";
    MakeRootOnlyImage(image);
    std::optional<LoopDevice> loop;
    if (target == Target::loopDevice) {
        // Attaching needs losetup and a free loop device. Without them the case is skipped, not
        // failed.
        loop.emplace(image, host_.scratch());
        if (!loop->attached())
            GTEST_SKIP() << "no loop device: " << loop->problem();
        LinkDevicesTo(loop->path());
    } else {
        LinkDevicesTo(image);
    }
    // Taken before either run, to show afterwards that nothing was written through the links.
    const uint64_t before = DiskHash(image);

    // Root alone opens it: what stops the person's run is the rights.
    ProgramRun root = RunAs(host_, kRootAlone, {"select 3"});
    ASSERT_TRUE(root.Alerts().empty()) << root.errors;
    // Root alone can open the same links and the push button becomes active. So the later refusal
    // comes from the person's rights, not from a broken link.
    ASSERT_TRUE(root.LastState()["push1"]["active"].get<bool>()) << root.errors;

    ProgramRun run = RunAs(host_, identity.environment, {"select 3", "click push 1"});
    ASSERT_FALSE(run.overran);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    ASSERT_EQ(run.Alerts().size(), 1u) << run.errors;
    // Kind 0 is the error alert. ExtensionTest's Alert titles kind 0 "Error".
    EXPECT_EQ(run.Alerts()[0]["kind"], 0);
    EXPECT_EQ(run.Alerts()[0]["message"], kCannotOpen);

    if (loop) {
        // Writes through the loop device may not reach the image file until it is detached, so it
        // is detached before the hash is taken.
        ASSERT_TRUE(loop->Detach()) << "the image may not yet hold what was written";
    }
    EXPECT_EQ(DiskHash(image), before);
    // A refused open also leaves no backup in the host's backup folder.
    EXPECT_TRUE(Listing(host_.path() / "var/backups").empty());
}

// Combine makes four cases. Their names join the launcher and the target, for example
// PkexecLoopDevice or SudoRootOnlyImage.
INSTANTIATE_TEST_SUITE_P(
    Targets, DeviceLinks,
    ::testing::Combine(::testing::ValuesIn(kIdentities),
                       ::testing::Values(Target::rootOnlyImage, Target::loopDevice)),
    [](const ::testing::TestParamInfo<std::tuple<Identity, Target>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Target::loopDevice ? "LoopDevice" : "RootOnlyImage");
    });

TEST_P(RootForThePerson, BackupsLinkedToAFolderOnlyRootMayWriteRefuseTheHandOff) {
    // Root's folder with mode 0700, which the person cannot enter or write.
    fs::path folder = roots_ / "backups";
    fs::create_directory(folder);
    SetOwner(folder, 0, fs::perms(0700));
    fs::create_directory(host_.path() / "var");
    // The host's var/backups is a link to root's folder. Giving var to the person also gives the
    // link itself, since the recursive walk does not follow it.
    fs::create_directory_symlink(folder, host_.path() / "var/backups");
    GiveToPerson(host_.path() / "var");
    // The disk image's hash before the press, to show the refusal wrote nothing.
    const uint64_t before = DiskHash(host_.ImagePath("disk1"));

    ProgramRun run = RunForPerson({"select 3", "click push 1"});

    ASSERT_FALSE(run.overran);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    ASSERT_EQ(run.Alerts().size(), 1u) << run.errors;
    // The whole alert is compared, including the secondary text that nothing was written.
    EXPECT_EQ(run.Alerts()[0],
              json({{"event", "alert"},
                    {"kind", 0},
                    {"title", "Error"},
                    {"message", "IORegistryEntrySetCFProperty Failed. Sorry, Unable to fix "
                                "Partition Map on the currently selected drive"},
                    {"secondary", "Nothing was written; the drive was left unchanged."}}));
    // Root's folder stays empty, so no backup was written through the person's link.
    EXPECT_EQ(Listing(folder), std::vector<fs::path>{}) << "root wrote where the link led";
    EXPECT_EQ(DiskHash(host_.ImagePath("disk1")), before);
}

// Everything on this host is root's: the host folder with mode 0755, the disk with 0600 and the
// backups folder with 0700. The person can neither read nor redirect any of it.
TEST_P(RootForThePerson, ExtendsADriveOfARootOwnedHostWithBackupsOnlyRootMayRead) {
    TestHost rootHost;
    rootHost.AddDrive(WorkedExampleDrive());
    rootHost.Write();
    LetPersonIn(rootHost);
    SetOwner(rootHost.path(), 0, fs::perms(0755));
    SetOwner(rootHost.ImagePath("disk1"), 0, fs::perms(0600));
    fs::path backups = rootHost.path() / "var/backups";
    fs::create_directories(backups);
    SetOwner(backups, 0, fs::perms(0700));
    // The same drive on a host run by root alone gives the disk bytes the person's run must match.
    TestHost reference;
    reference.AddDrive(WorkedExampleDrive());
    reference.Write();
    // The reference press must end in a single alert, as a successful extension does.
    ASSERT_EQ(RunAs(reference, kRootAlone, {"select 3", "click push 1"}).Alerts().size(), 1u);

    const uint64_t before = DiskHash(rootHost.ImagePath("disk1"));

    ProgramRun run = RunAs(rootHost, GetParam().environment, {"select 3", "click push 1"});

    ASSERT_FALSE(run.overran);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    ASSERT_EQ(run.Alerts().size(), 1u) << run.errors;
    EXPECT_EQ(run.Alerts()[0]["message"], kExtended);
    EXPECT_NE(DiskHash(rootHost.ImagePath("disk1")), before);
    // The disk changed, and it is byte for byte what root alone made of the same drive.
    EXPECT_EQ(DiskHash(rootHost.ImagePath("disk1")), DiskHash(reference.ImagePath("disk1")));

    std::vector<fs::path> names = Listing(backups);
    // Exactly two backups. Sorted by name, the .apm file comes before the .plist file.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].extension(), ".apm");
    EXPECT_EQ(names[1].extension(), ".plist");
    for (const fs::path& name : names) {
        struct stat info;
        // lstat does not follow links, so a link cannot pass as a regular file. Each backup must
        // be a regular file owned by root with mode 0600.
        ASSERT_EQ(::lstat((backups / name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
        EXPECT_EQ(info.st_uid, 0u) << name;
        EXPECT_EQ(info.st_mode & 07777, 0600u) << name;
    }
    const MapImage old = WorkedExampleMap().build();
    // names[0] is the .apm backup, which must hold the worked example's map as it was before the
    // press.
    std::ifstream copy(backups / names[0], std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(copy), {});
    EXPECT_EQ(bytes, std::string(old.bytes.begin(), old.bytes.end())) << "not the map replaced";
}

// Both RootForThePerson tests run once per launcher, named by IdentityName.
INSTANTIATE_TEST_SUITE_P(Launchers, RootForThePerson, ::testing::ValuesIn(kIdentities),
                         IdentityName);

} // namespace
} // namespace e2e
