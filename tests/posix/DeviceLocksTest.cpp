// The whole-disk lock: this process's lock is known through any of its
// descriptors of the disk, another process's lock is waited for a few seconds
// and then reported, never broken.
#include "platform/posix/DeviceLocks.h"
#include "platform/posix/FileIO.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Another process that holds the lock on path until it is let go, or for
// holdFor at most.
class OtherHolder {
  public:
    OtherHolder(const std::string& path, std::chrono::milliseconds holdFor) {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(path.c_str(), O_RDONLY);
            const char done = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!write(ready[1], &done, 1);
            usleep(useconds_t(holdFor.count() * 1000));
            _exit(0);
        }
        close(ready[1]);
        char done = 'n';
        locked_ = read(ready[0], &done, 1) == 1 && done == 'y';
        close(ready[0]);
    }
    ~OtherHolder() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool locked() const { return locked_; }

  private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

class DeviceLocks : public ::testing::Test {
  protected:
    void SetUp() override {
        disk_ = folder_.Write("disk.img", std::string(4096, '\0'));
        std::filesystem::create_symlink(disk_, folder_ / "rdisk");
    }

    TempFolder folder_;
    std::string disk_;
};

TEST_F(DeviceLocks, TheProcesssLockIsKnownThroughEveryDescriptorOfTheDiskAndOnlyThatDisk) {
    posix::FileDescriptor reader(open((folder_ / "rdisk").c_str(), O_RDONLY));
    posix::FileDescriptor writer(open(disk_.c_str(), O_RDWR));
    const std::string otherPath = folder_.Write("other.img", "x");
    posix::FileDescriptor other(open(otherPath.c_str(), O_RDWR));
    ASSERT_TRUE(reader.ok() && writer.ok() && other.ok());

    EXPECT_FALSE(posix::ProcessHoldsDeviceLock(writer.get()));
    ASSERT_EQ(0, posix::LockDevice(reader.get()));
    EXPECT_TRUE(posix::ProcessHoldsDeviceLock(writer.get()));
    EXPECT_FALSE(posix::ProcessHoldsDeviceLock(other.get()));
    // It is a real lock: a tool that follows the convention cannot take it.
    {
        posix::FileDescriptor tool(open(disk_.c_str(), O_RDONLY));
        EXPECT_NE(0, flock(tool.get(), LOCK_EX | LOCK_NB));
    }
    posix::UnlockDevice(reader.get());
    EXPECT_FALSE(posix::ProcessHoldsDeviceLock(writer.get()));
    EXPECT_EQ(0, flock(writer.get(), LOCK_EX | LOCK_NB));
}

TEST_F(DeviceLocks, AnotherHolderIsWaitedForAFewSecondsAndThenReportedAsBusy) {
    posix::FileDescriptor fd(open(disk_.c_str(), O_RDONLY));
    ASSERT_TRUE(fd.ok());
    {
        OtherHolder holder(disk_, std::chrono::seconds(30));
        ASSERT_TRUE(holder.locked());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(EWOULDBLOCK, posix::LockDevice(fd.get()));
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, std::chrono::seconds(2));
        EXPECT_LT(waited, std::chrono::seconds(10));
        EXPECT_FALSE(posix::ProcessHoldsDeviceLock(fd.get()));
    }
    // A short holder, such as udev probing the disk, is waited out.
    OtherHolder brief(disk_, std::chrono::milliseconds(300));
    ASSERT_TRUE(brief.locked());
    EXPECT_EQ(0, posix::LockDevice(fd.get()));
    posix::UnlockDevice(fd.get());
}

TEST_F(DeviceLocks, ADescriptorThatIsNotOpenIsAnErrorNotALock) {
    EXPECT_EQ(EBADF, posix::LockDevice(-1));
    EXPECT_FALSE(posix::ProcessHoldsDeviceLock(-1));
}

} // namespace
