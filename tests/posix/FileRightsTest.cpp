// Which paths an ordinary user controls: what root, acting for that person,
// must then open with the person's rights only.
#include "platform/posix/FileRights.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t kPerson = 65534;

TEST(FileRights, APathIsThePersonsWhenAnythingOnTheWayIsTheirsOrOpenToThem) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "making files of another user needs root";
    TempFolder base;
    // base is root's own, 0700: nothing below it is reachable for others.
    ASSERT_EQ(0, chmod(base.path().c_str(), 0755));
    const auto make = [&](const std::string& relative, uid_t owner, mode_t mode) {
        const fs::path path = base.path() / relative;
        fs::create_directories(path);
        EXPECT_EQ(0, lchown(path.c_str(), owner, owner));
        EXPECT_EQ(0, chmod(path.c_str(), mode));
        return path.string();
    };
    const std::string rootHost = make("root-host", 0, 0755);
    const std::string theirHost = make("their-host", kPerson, 0755);
    const std::string openFolder = make("open", 0, 0777);
    const std::string stickyFolder = make("sticky", 0, 01777);
    const std::string rootInSticky = make("sticky/root-host", 0, 0755);
    const std::string rootDisk = base.Write("root-host/disk.img", "x");
    fs::create_symlink(rootDisk, base.path() / "their-host/dev-link");
    fs::create_symlink(base.path() / "their-host", base.path() / "root-host/link-to-theirs");

    const struct {
        std::string path;
        bool controlled;
    } cases[] = {
        {rootHost, false},
        {rootDisk, false},
        {rootHost + "/var/backups", false}, // not made yet: its folder counts
        {theirHost, true},
        {theirHost + "/var/backups", true},
        // A link in the person's folder to root's file: they chose where it leads.
        {theirHost + "/dev-link", true},
        // Root's link into the person's folder: they hold what it leads to.
        {rootHost + "/link-to-theirs", true},
        {openFolder, true},
        {stickyFolder, true},  // anyone may put things in it
        {rootInSticky, false}, // but not rename or remove root's folder in it
    };
    for (const auto& c : cases)
        EXPECT_EQ(posix::PathControlledBy(c.path, kPerson), c.controlled) << c.path;
}

TEST(FileRights, AProcessThatActsForNobodyElseKeepsItsRightsAndCountsAsRootOnlyWhereItMay) {
    // Not started for anyone: the identity stays, and the guard changes
    // nothing.
    ScopedEnvironment environment;
    for (const char* name : {"PKEXEC_UID", "SUDO_UID", "SUDO_GID"})
        environment.Set(name, std::nullopt);
    ASSERT_TRUE(posix::ActForStartingUser());
    EXPECT_EQ(posix::StartingUser(), uid_t(-1));
    { const posix::RootFileRights rights("/"); }

    posix::SetHostNeedsRoot(true);
    EXPECT_EQ(posix::geteuid(), ::geteuid());
    posix::SetHostNeedsRoot(false);
    EXPECT_EQ(posix::geteuid(), 0u);
    posix::SetHostNeedsRoot(true);
}

} // namespace
