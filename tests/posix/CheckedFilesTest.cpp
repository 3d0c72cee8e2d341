// Checked opens and bounded reads: only a regular file (or, for a drive, a
// block device) is kept, nothing waits on a FIFO, and nothing reads beyond
// its bound.
#include "platform/posix/CheckedFiles.h"

#include "tests/support/SpecialFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

namespace fs = std::filesystem;
using posix::FileKind;

// Each test gets its own temporary folder; the special files and the socket made through the
// helpers below live until the fixture is torn down, so every path a case names stays in place
// while the cases run.
class CheckedFilesTest : public ::testing::Test {
  protected:
    // A guarded special file of the test's own.
    std::string Special(SpecialFile kind, const std::string& name) {
        // The vector keeps each SpecialFileAt alive, so the file at the returned path lasts until
        // the fixture is destroyed.
        specials_.push_back(std::make_unique<SpecialFileAt>(kind, folder_.path() / name));
        return specials_.back()->path().string();
    }

    // A listening UNIX socket, which open(2) cannot open at all.
    std::string Socket(const std::string& name) {
        std::string path = folder_ / name;
        socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path is a fixed array, and strcpy also writes the terminating NUL, so a path of
        // sun_path's size or longer is refused before the copy.
        if (socket_ < 0 || path.size() >= sizeof address.sun_path)
            throw std::runtime_error("cannot make a socket");
        std::strcpy(address.sun_path, path.c_str());
        // Binding is what puts the socket's node into the folder; the cases then name that node as
        // an ordinary path.
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot bind the socket " + path);
        return path;
    }

    // socket_ stays -1 unless Socket made one, so only a socket that exists is closed.
    void TearDown() override {
        if (socket_ >= 0)
            ::close(socket_);
    }

    TempFolder folder_;
    std::vector<std::unique_ptr<SpecialFileAt>> specials_;
    int socket_ = -1;
};

// Turns the bytes into a string, so a failed comparison prints readable text.
std::string Text(const std::vector<UInt8>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Every case starts from bytes "old" and a failure of {-1, "old"}, so the checks prove the read
// overwrites both. EFBIG and ENODEV carry the code's own reason, other errors their strerror text.
// For example, "over" holds 101 bytes against a bound of 100, which gives EFBIG, "larger than 100
// bytes" and no bytes.
TEST_F(CheckedFilesTest, OnlyARegularFileWithinTheBoundIsRead) {
    const std::string hundred(100, 'x');
    const std::string plain = folder_.Write("plain", "hello");
    fs::create_symlink(plain, folder_.path() / "link");
    fs::create_directory(folder_.path() / "folder");
    const struct Case {
        const char* what;
        std::string path;
        size_t maxBytes;
        int error; // 0: read
        std::string reason;
        std::string content;
    } cases[] = {
        {"a regular file", plain, 100, 0, "", "hello"},
        {"a link to a regular file", folder_ / "link", 100, 0, "", "hello"},
        {"an empty file", folder_.Write("empty", ""), 100, 0, "", ""},
        {"an empty file, bound 0", folder_ / "empty", 0, 0, "", ""},
        {"a file of exactly the bound", folder_.Write("exact", hundred), 100, 0, "", hundred},
        {"a file one byte beyond the bound", folder_.Write("over", hundred + "y"), 100, EFBIG,
         "larger than 100 bytes", ""},
        {"a file far beyond the bound", folder_.Write("large", std::string(3 << 20, 'z')), 1 << 20,
         EFBIG, "larger than 1048576 bytes", ""},
        {"a one-byte file, bound 0", plain, 0, EFBIG, "larger than 0 bytes", ""},
        {"a FIFO", Special(SpecialFile::fifo, "fifo"), 100, ENODEV, "not a regular file", ""},
        {"a link to /dev/zero", Special(SpecialFile::zeroLink, "zero"), 1 << 20, ENODEV,
         "not a regular file", ""},
        {"a socket", Socket("socket"), 100, ENODEV, "not a regular file", ""},
        {"a folder", folder_ / "folder", 100, EISDIR, std::strerror(EISDIR), ""},
        {"a missing file", folder_ / "missing", 100, ENOENT, std::strerror(ENOENT), ""},
        {"below a regular file", plain + "/x", 100, ENOTDIR, std::strerror(ENOTDIR), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<UInt8> bytes = {'o', 'l', 'd'};
        posix::ReadFailure failure{-1, "old"};
        bool read = false;
        // The time bound shows that nothing waits, for instance for a writer on the FIFO.
        auto took =
            TimeOf([&] { read = posix::ReadRegularFile(c.path, c.maxBytes, &bytes, &failure); });
        EXPECT_LT(took, kPromptAnswer);
        EXPECT_EQ(read, c.error == 0);
        EXPECT_EQ(failure.error, c.error);
        EXPECT_EQ(failure.reason, c.reason);
        EXPECT_EQ(Text(bytes), c.content) << "nothing is kept from a file that is refused";
    }
}

// The overload taking a string gives a single line, "cannot read <path>: <reason>". The five-byte
// file is refused at a bound of 4 and read at a bound of 5, so a file exactly the size of the
// bound is accepted.
TEST_F(CheckedFilesTest, TheOneLineProblemNamesTheFileAndWhy) {
    const struct {
        std::string path;
        size_t maxBytes;
        std::string problem;
    } cases[] = {
        {Special(SpecialFile::fifo, "fifo"), 100,
         "cannot read " + folder_ / "fifo" + ": not a regular file"},
        {folder_.Write("five", "12345"), 4,
         "cannot read " + folder_ / "five" + ": larger than 4 bytes"},
        {folder_ / "missing", 4,
         "cannot read " + folder_ / "missing" + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        std::vector<UInt8> bytes;
        std::string problem;
        EXPECT_FALSE(posix::ReadRegularFile(c.path, c.maxBytes, &bytes, &problem));
        EXPECT_EQ(problem, c.problem);
    }
    std::vector<UInt8> bytes;
    std::string problem = "untouched";
    EXPECT_TRUE(posix::ReadRegularFile(folder_ / "five", 5, &bytes, &problem));
    EXPECT_EQ(Text(bytes), "12345");
}

TEST_F(CheckedFilesTest, AFileThatTellsNoSizeIsReadToItsEndWithinTheBound) {
    // Files of /proc are regular files of size 0 that hold text all the same.
    ASSERT_EQ(fs::file_size("/proc/self/smaps"), 0u);
    std::vector<UInt8> bytes;
    posix::ReadFailure failure;
    ASSERT_TRUE(posix::ReadRegularFile("/proc/self/smaps", 64 << 20, &bytes, &failure))
        << failure.reason;
    // Holding more than 4096 bytes shows the read went on past its first buffer even though stat
    // reported size 0.
    EXPECT_GT(bytes.size(), 4096u) << "more than the first buffer";
    EXPECT_EQ(bytes.back(), '\n');
    // The same vector still holds the whole text from the read above; after the refusal it must
    // come back empty.
    EXPECT_FALSE(posix::ReadRegularFile("/proc/self/smaps", 5000, &bytes, &failure));
    EXPECT_EQ(failure.error, EFBIG);
    EXPECT_TRUE(bytes.empty());
}

TEST_F(CheckedFilesTest, OpenKeepsOnlyTheKindOfFileAsked) {
    const std::string plain = folder_.Write("plain", "hello");
    fs::create_directory(folder_.path() / "folder");
    const std::string fifo = Special(SpecialFile::fifo, "fifo");
    const std::string zero = Special(SpecialFile::zeroLink, "zero");
    const struct Case {
        const char* what;
        std::string path;
        int oflag;
        int error; // 0: opened
    } cases[] = {
        {"a regular file", plain, O_RDONLY, 0},
        {"a regular file to write", plain, O_RDWR, 0},
        {"a FIFO", fifo, O_RDONLY, ENODEV},
        // Without a reader, a FIFO opened for writing would be ENXIO (or wait).
        {"a FIFO to write", fifo, O_WRONLY, ENODEV},
        {"a link to /dev/zero", zero, O_RDONLY, ENODEV},
        {"/dev/null", "/dev/null", O_RDONLY, ENODEV},
        {"a socket", Socket("socket"), O_RDONLY, ENODEV},
        {"a folder", folder_ / "folder", O_RDONLY, EISDIR},
        {"a missing file", folder_ / "missing", O_RDONLY, ENOENT},
    };
    // None of these cases is a block device, so both kinds must give the same results.
    for (FileKind kind : {FileKind::regularFile, FileKind::regularFileOrBlockDevice}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Reset so that an errno left by an earlier call cannot satisfy the check.
            errno = 0;
            int fd = -1;
            auto took = TimeOf([&] { fd = posix::OpenChecked(c.path.c_str(), c.oflag, kind); });
            EXPECT_LT(took, kPromptAnswer);
            if (c.error != 0) {
                EXPECT_EQ(fd, -1);
                EXPECT_EQ(errno, c.error) << std::strerror(errno);
                continue;
            }
            ASSERT_GE(fd, 0) << std::strerror(errno);
            // The cases ask for neither O_NONBLOCK nor close-on-exec, yet the descriptor handed
            // back must be blocking and closed on exec.
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "back in blocking mode";
            EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "closed on exec";
            char text[6] = {};
            EXPECT_EQ(::read(fd, text, 5), 5);
            EXPECT_STREQ(text, "hello");
            ::close(fd);
        }
    }
}

TEST_F(CheckedFilesTest, OpenKeepsWhatTheCallerAsksBeyondTheChecks) {
    const std::string plain = folder_.Write("plain", "hello");
    // Here the caller asks for O_NONBLOCK itself, so it must stay set.
    int fd = posix::OpenChecked(plain.c_str(), O_RDONLY | O_NONBLOCK, FileKind::regularFile);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, O_NONBLOCK) << "asked for";
    ::close(fd);

    // A missing file is made as fopen(3) makes one.
    const mode_t mask = ::umask(022);
    const std::string made = folder_ / "made";
    // With umask 022, fopen's mode of 0666 comes out as 0666 & ~022 = 0644, which the permissions
    // check below expects; the old umask is restored right after the call.
    fd = posix::OpenChecked(made.c_str(), O_WRONLY | O_CREAT | O_EXCL, FileKind::regularFile);
    ::umask(mask);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ::close(fd);
    EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read | fs::perms::others_read);
    // O_EXCL still refuses a file that is there.
    EXPECT_EQ(posix::OpenChecked(made.c_str(), O_WRONLY | O_CREAT | O_EXCL, FileKind::regularFile),
              -1);
    EXPECT_EQ(errno, EEXIST);
    // O_CREAT makes no regular file in place of a FIFO.
    const std::string fifo = Special(SpecialFile::fifo, "fifo");
    // O_CREAT does not replace the FIFO with a new regular file; the FIFO is refused like any
    // other special file.
    EXPECT_EQ(posix::OpenChecked(fifo.c_str(), O_WRONLY | O_CREAT, FileKind::regularFile), -1);
    EXPECT_EQ(errno, ENODEV);
}

// OpenChecked accepts a block device only for FileKind::regularFileOrBlockDevice, and
// ReadRegularFile never accepts one. The device is reached through a symlink, so the checks must
// follow the link.
TEST_F(CheckedFilesTest, ABlockDeviceIsKeptOnlyForADrive) {
    // A block device of this machine that this test may open (a loop device
    // when there is one), through a link of the test's own.
    std::string device;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/dev", error)) {
        if (!entry.is_block_file(error))
            continue;
        // O_NONBLOCK keeps this probe from waiting; it only tests whether the test may open the
        // device and is closed at once. The loop stops at the first openable loop device; when
        // there is none, the last openable block device found is used.
        const int probe = ::open(entry.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0)
            continue;
        ::close(probe);
        device = entry.path().string();
        if (device.find("loop") != std::string::npos)
            break;
    }
    if (device.empty())
        GTEST_SKIP() << "this machine has no block device this test may open";
    const std::string link = folder_ / "rdisk2";
    fs::create_symlink(device, link);

    EXPECT_EQ(posix::OpenChecked(link.c_str(), O_RDONLY, FileKind::regularFile), -1);
    EXPECT_EQ(errno, ENODEV);
    const int fd = posix::OpenChecked(link.c_str(), O_RDONLY, FileKind::regularFileOrBlockDevice);
    ASSERT_GE(fd, 0) << device << ": " << std::strerror(errno);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(fd);

    std::vector<UInt8> bytes;
    posix::ReadFailure failure;
    // ReadRegularFile refuses the block device that OpenChecked accepted above.
    EXPECT_FALSE(posix::ReadRegularFile(link, 1 << 20, &bytes, &failure));
    EXPECT_EQ(failure.reason, "not a regular file");
}

} // namespace
