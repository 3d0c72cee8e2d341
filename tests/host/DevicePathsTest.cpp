/*
 * Checks how device paths are mapped into a host root: which paths are moved under it, which are
 * refused, and which kinds of file may be opened as a device. TearDown clears the host root so no
 * test passes it on to the next.
 */
#include "platform/posix/DevicePaths.h"

#include "tests/support/SpecialFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

class DevicePathsTest : public ::testing::Test {
  protected:
    void TearDown() override { posix::SetHostRoot(""); }
};

TEST_F(DevicePathsTest, DevicePathsResolveInsideTheHostAndNothingElseChanges) {
    // Only absolute paths whose first component is dev are moved under the root, after doubled
    // slashes and dots are folded. A path that climbs out of dev answers an empty path. /devices,
    // other absolute paths and relative paths pass through unchanged.
    posix::SetHostRoot("/hosts/mac/");
    const struct {
        const char* path;
        const char* resolved;
    } cases[] = {
        {"/dev/rdisk2", "/hosts/mac/dev/rdisk2"},
        {"//dev//./disk2", "/hosts/mac/dev/disk2"},
        {"/dev", "/hosts/mac/dev"},
        {"/dev/../etc/passwd", ""}, // would leave the host's dev/
        {"/dev/x/../../y", ""},
        {"/devices/disk2", "/devices/disk2"},
        {"/etc/passwd", "/etc/passwd"},
        {"System/Library/Extensions/a.kext", "System/Library/Extensions/a.kext"},
        {"dev/rdisk2", "dev/rdisk2"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.resolved, posix::ResolveHostPath(c.path)) << c.path;
}

TEST_F(DevicePathsTest, WithoutAHostNoDevicePathCanBeOpened) {
    posix::SetHostRoot("");
    EXPECT_EQ("", posix::ResolveHostPath("/dev/null"));
    // With no root set, open answers -1 rather than reaching the real /dev.
    EXPECT_EQ(-1, posix::open("/dev/null", O_RDONLY, 0));
}

TEST_F(DevicePathsTest, OpenFollowsTheHostsOwnSymlinks) {
    TempFolder host;
    host.Write("disks/disk2.img", "MAP");
    std::filesystem::create_directories(host.path() / "dev");
    // The link is relative to the host's dev folder and leads to the image inside the host.
    std::filesystem::create_symlink("../disks/disk2.img", host.path() / "dev/rdisk2");
    posix::SetHostRoot(host.path().string());
    int fd = posix::open("/dev/rdisk2", O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    char text[4] = {};
    EXPECT_EQ(3, read(fd, text, 3));
    EXPECT_STREQ("MAP", text);
    close(fd);
}

TEST_F(DevicePathsTest, OnlyADiskImageOrABlockDeviceOpensAsADevice) {
    TempFolder host;
    host.Write("disks/disk2.img", "MAP");
    const auto dev = host.path() / "dev";
    std::filesystem::create_directories(dev / "rdisk5");
    std::filesystem::create_symlink("/dev/null", dev / "rdisk6");
    std::vector<std::unique_ptr<SpecialFileAt>> specials;
    // Nodes are named from rdisk3 upward in SpecialFiles order. The first one gets rdisk3 because
    // specials.size() is still 0 while its name is built.
    for (SpecialFile kind : SpecialFiles())
        specials.push_back(std::make_unique<SpecialFileAt>(
            kind, dev / ("rdisk" + std::to_string(3 + specials.size()))));
    posix::SetHostRoot(host.path().string());
    const struct {
        const char* device;
        int oflag;
        int error;
    } cases[] = {
        {"/dev/rdisk3", O_RDONLY, ENODEV}, // a FIFO nobody writes
        {"/dev/rdisk3", O_RDWR, ENODEV},
        {"/dev/rdisk4", O_RDONLY, ENODEV}, // a link to /dev/zero
        {"/dev/rdisk5", O_RDONLY, EISDIR},
        {"/dev/rdisk6", O_RDONLY, ENODEV}, // a link to /dev/null
        {"/dev/rdisk7", O_RDONLY, ENOENT},
        {"/dev/rdisk7", O_RDWR | O_CREAT, EINVAL}, // a device is never made
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        // errno is cleared so that an error left by an earlier case cannot match.
        errno = 0;
        int fd = 0;
        // The open must answer promptly, since opening a FIFO for reading with no writer would
        // otherwise block.
        auto took = TimeOf([&] { fd = posix::open(c.device, c.oflag, 0600); });
        EXPECT_LT(took, kPromptAnswer);
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(errno, c.error);
    }
    // O_CREAT on a missing device fails and makes no file.
    EXPECT_FALSE(std::filesystem::exists(dev / "rdisk7"));
}

TEST(PlainFileNameTest, OnlyASingleComponentPasses) {
    EXPECT_TRUE(posix::IsPlainFileName("disk2"));
    // Two dots followed by other text form a plain name. Only exactly . or .. are refused.
    EXPECT_TRUE(posix::IsPlainFileName("..disk"));
    // The last view is six bytes long, so the embedded NUL and the x after it are part of the
    // name.
    for (std::string_view bad :
         {std::string_view(""), std::string_view("."), std::string_view(".."),
          std::string_view("a/b"), std::string_view("/disk2"), std::string_view("disk\0x", 6)})
        EXPECT_FALSE(posix::IsPlainFileName(bad)) << bad;
}

} // namespace
