// Whole transfers and flushes on files and devices, for the code that writes
// disks and their backups: short transfers and interruptions are carried on,
// a device that ends early is an error.
#pragma once

#include "platform/MacTypes.h"

#include <span>
#include <string>
#include <sys/types.h>

namespace posix {

// Closes the descriptor it holds; a move hands it on.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    ~FileDescriptor();

    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_;
};

// All of bytes at offset; false with errno set (EIO when the file ends).
[[nodiscard]] bool WriteAll(int fd, std::span<const UInt8> bytes, off_t offset);
[[nodiscard]] bool ReadAll(int fd, std::span<UInt8> bytes, off_t offset);

// Size in bytes of the regular file or block device open in fd; -1 with
// errno set on failure.
off_t FileSize(int fd);

// path itself when it exists (links followed), otherwise the nearest folder
// above it that does: where something not made yet would be made.
std::string NearestExistingPath(const std::string& path);

// Flushes the folder's entries (new names, renames) to stable storage.
[[nodiscard]] bool FlushFolder(const std::string& folder);

// "what: <errno text>".
std::string SystemError(const std::string& what);

} // namespace posix
