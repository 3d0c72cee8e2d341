#include "platform/posix/CheckedFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace posix {

namespace {

bool IsExpectedKind(mode_t mode, FileKind kind) {
    return S_ISREG(mode) || (kind == FileKind::regularFileOrBlockDevice && S_ISBLK(mode));
}

// The errno for a file that is not of the expected kind.
int WrongKindError(mode_t mode) {
    return S_ISDIR(mode) ? EISDIR : ENODEV;
}

// OpenChecked, telling a file of the wrong kind (*wrongKind) from an open
// that failed on its own, which may answer ENODEV or EISDIR too.
int OpenOfKind(const char* path, int oflag, FileKind kind, bool* wrongKind) {
    *wrongKind = false;
    // A file already of another kind is not opened at all: opening a device
    // may have effects of its own (a tape rewinds, a watchdog starts).
    struct stat info;
    if (::stat(path, &info) == 0) {
        if (!IsExpectedKind(info.st_mode, kind)) {
            *wrongKind = true;
            errno = WrongKindError(info.st_mode);
            return -1;
        }
    } else if (errno != ENOENT || !(oflag & O_CREAT)) {
        return -1;
    }
    // The file may have been replaced since: O_NONBLOCK keeps open(2) itself
    // from waiting on a FIFO, and the kind is checked again on what was
    // opened. The flag is taken off once the file is known to be one that
    // never blocks.
    const int fd = ::open(path, oflag | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        return -1;
    }
    int problem = 0;
    if (::fstat(fd, &info) != 0) {
        problem = errno;
    } else if (!IsExpectedKind(info.st_mode, kind)) {
        *wrongKind = true;
        problem = WrongKindError(info.st_mode);
    } else if (!(oflag & O_NONBLOCK)) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            problem = errno;
        }
    }
    if (problem != 0) {
        ::close(fd);
        errno = problem;
        return -1;
    }
    return fd;
}

std::string TooLarge(size_t maxBytes) {
    return "larger than " + std::to_string(maxBytes) + " bytes";
}

bool Fail(ReadFailure* failure, int error, std::string reason) {
    failure->error = error;
    failure->reason = std::move(reason);
    return false;
}

// A descriptor open for reading on the regular file at path, whose size now
// (in *info) is at most maxBytes; -1 with *failure set otherwise.
int OpenRegularFileWithin(const std::string& path, size_t maxBytes, struct stat* info,
                          ReadFailure* failure) {
    bool wrongKind = false;
    const int fd = OpenOfKind(path.c_str(), O_RDONLY, FileKind::regularFile, &wrongKind);
    if (fd < 0) {
        const int error = errno;
        Fail(failure, error,
             wrongKind && error == ENODEV ? "not a regular file" : std::strerror(error));
        return -1;
    }
    if (::fstat(fd, info) != 0) {
        const int error = errno;
        ::close(fd);
        Fail(failure, error, std::strerror(error));
        return -1;
    }
    if (info->st_size < 0 || uintmax_t(info->st_size) > maxBytes) {
        ::close(fd);
        Fail(failure, EFBIG, TooLarge(maxBytes));
        return -1;
    }
    return fd;
}

} // namespace

int OpenChecked(const char* path, int oflag, FileKind kind) {
    bool wrongKind = false;
    return OpenOfKind(path, oflag, kind, &wrongKind);
}

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::vector<UInt8>* bytes,
                     ReadFailure* failure) {
    auto fail = [&](int error, std::string reason) {
        bytes->clear();
        return Fail(failure, error, std::move(reason));
    };
    struct stat info;
    const int fd = OpenRegularFileWithin(path, maxBytes, &info, failure);
    if (fd < 0) {
        bytes->clear();
        return false;
    }
    // The file may grow while it is read, or tell no size at all (files of
    // /proc): the buffer grows up to one byte beyond the bound, which tells
    // a file that is too large.
    const size_t limit = maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1;
    bytes->resize(std::min(std::max(size_t(info.st_size) + 1, size_t(4096)), limit));
    size_t filled = 0;
    while (filled < bytes->size()) {
        const ssize_t done = ::read(fd, bytes->data() + filled, bytes->size() - filled);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done < 0) {
            const int error = errno;
            ::close(fd);
            return fail(error, std::strerror(error));
        }
        if (done == 0) {
            break;
        }
        filled += size_t(done);
        if (filled > maxBytes) {
            ::close(fd);
            return fail(EFBIG, TooLarge(maxBytes));
        }
        if (filled == bytes->size()) {
            bytes->resize(bytes->size() > limit / 2 ? limit : bytes->size() * 2);
        }
    }
    ::close(fd);
    bytes->resize(filled);
    failure->error = 0;
    failure->reason.clear();
    return true;
}

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::vector<UInt8>* bytes,
                     std::string* problem) {
    ReadFailure failure;
    if (ReadRegularFile(path, maxBytes, bytes, &failure)) {
        return true;
    }
    *problem = "cannot read " + path + ": " + failure.reason;
    return false;
}

MappedFile::~MappedFile() {
    Unmap();
    if (fd_ >= 0)
        ::close(fd_);
}

bool MappedFile::Open(const std::string& path, size_t maxBytes, ReadFailure* failure) {
    struct stat info;
    fd_ = OpenRegularFileWithin(path, maxBytes, &info, failure);
    if (fd_ < 0)
        return false;
    size_ = size_t(info.st_size);
    modified_ = info.st_mtim;
    if (size_ > 0) {
        void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (mapped == MAP_FAILED) {
            const int error = errno;
            return Fail(failure, error, std::strerror(error));
        }
        text_ = static_cast<const char*>(mapped);
        ::madvise(mapped, size_, MADV_SEQUENTIAL);
    }
    failure->error = 0;
    failure->reason.clear();
    return true;
}

std::string_view MappedFile::Text() const {
    return text_ ? std::string_view(text_, size_) : std::string_view();
}

void MappedFile::ReleaseBefore(size_t offset) {
    // A multiple of every page size in use.
    constexpr size_t kStep = size_t{1} << 20;
    const size_t end = std::min(offset, size_) / kStep * kStep;
    if (text_ && end > released_) {
        ::madvise(const_cast<char*>(text_) + released_, end - released_, MADV_DONTNEED);
        released_ = end;
    }
}

void MappedFile::Unmap() {
    if (text_)
        ::munmap(const_cast<char*>(text_), size_);
    text_ = nullptr;
}

bool MappedFile::ReadAt(size_t offset, size_t length, std::string* bytes) const {
    struct stat info;
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || size_t(info.st_size) != size_ ||
        info.st_mtim.tv_sec != modified_.tv_sec || info.st_mtim.tv_nsec != modified_.tv_nsec ||
        offset > size_ || length > size_ - offset)
        return false;
    bytes->resize(length);
    size_t filled = 0;
    while (filled < length) {
        const ssize_t done =
            ::pread(fd_, bytes->data() + filled, length - filled, off_t(offset + filled));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        filled += size_t(done);
    }
    return true;
}

} // namespace posix
