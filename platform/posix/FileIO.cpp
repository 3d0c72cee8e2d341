/*
 * Builds whole-transfer helpers and an owning descriptor on pread, pwrite, fstat, lseek, fsync and
 * std::filesystem. ReadAll and WriteAll share one loop that resumes after short transfers and
 * EINTR. The other helpers report failure through errno or a returned message.
 */
#include "platform/posix/FileIO.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace posix {

namespace {

// offset advances with the span, so each retry continues where the last stopped.
template <class Byte, class Transfer>
bool TransferAll(Transfer transfer, int fd, std::span<Byte> bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t done = transfer(fd, bytes.data(), bytes.size(), offset);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            // A 0 return means the file ended before all bytes moved; looping on it would never
            // end, so it becomes EIO.
            if (done == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes = bytes.subspan(size_t(done));
        offset += done;
    }
    return true;
}

} // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this check, a self-move would close the descriptor and then keep it.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool WriteAll(int fd, std::span<const UInt8> bytes, off_t offset) {
    return TransferAll(::pwrite, fd, bytes, offset);
}

bool ReadAll(int fd, std::span<UInt8> bytes, off_t offset) {
    return TransferAll(::pread, fd, bytes, offset);
}

off_t FileSize(int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        return -1;
    }
    if (S_ISREG(info.st_mode)) {
        return info.st_size;
    }
    // A block device's fstat size is 0 on Linux, so seeking to the end gives its size. This moves
    // the descriptor's offset, which pread and pwrite ignore.
    return ::lseek(fd, 0, SEEK_END);
}

std::string NearestExistingPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path nearest = path;
    // With only "/a" existing, "/a/b/c" gives "/a". The error_code form keeps exists from
    // throwing.
    while (!nearest.empty() && nearest != nearest.root_path() &&
           !std::filesystem::exists(nearest, error)) {
        nearest = nearest.parent_path();
    }
    return nearest.string();
}

bool FlushFolder(const std::string& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.ok() && ::fsync(fd.get()) == 0;
}

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

} // namespace posix
