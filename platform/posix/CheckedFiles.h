// Opening and reading files that someone else may have written or replaced:
// the open never waits (a FIFO with no writer, a device that is slow to
// answer), the file must be of the kind expected, and a read never takes in
// more than a bound that suits the file. A FIFO, a socket, a directory or a
// character device such as /dev/zero is refused instead of hanging the
// program or filling its memory.
#pragma once

#include "platform/MacTypes.h"

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace posix {

enum class FileKind {
    regularFile,             // property lists, icons, scripts, backups
    regularFileOrBlockDevice // a drive: a disk image or a real block device
};

// open(2) with oflag, kept only when the file is of the expected kind; the
// descriptor is in blocking mode (unless oflag asks for O_NONBLOCK) and closed
// on exec. A file of another kind is refused without being opened when it is
// already of that kind before the open. With O_CREAT a missing file is made
// with mode 0666 less the umask, as fopen(3) does. -1 with errno set
// otherwise: EISDIR for a folder, ENODEV for any other kind of file.
[[nodiscard]] int OpenChecked(const char* path, int oflag, FileKind kind);

// The whole content of a regular file of at most maxBytes bytes. False with
// *problem set to one line ("cannot read PATH: why") when the file cannot be
// opened, is not a regular file, holds more than maxBytes bytes, or fails
// while being read.
[[nodiscard]] bool ReadRegularFile(const std::string& path, size_t maxBytes,
                                   std::vector<UInt8>* bytes, std::string* problem);

// What kept ReadRegularFile from reading a file, for callers that word their
// own messages ("PATH: cannot be read: REASON") or answer by the error.
struct ReadFailure {
    // ENOENT, EACCES, ... from open(2) or read(2); EISDIR for a folder,
    // ENODEV for a file of any other kind, EFBIG for one beyond the bound.
    int error = 0;
    // The words for it: "No such file or directory", "not a regular file",
    // "larger than 4194304 bytes".
    std::string reason;
};

// As above, with the failure given apart from the path.
[[nodiscard]] bool ReadRegularFile(const std::string& path, size_t maxBytes,
                                   std::vector<UInt8>* bytes, ReadFailure* failure);

// A regular file mapped to be scanned once from start to end, then read again
// in small pieces: the registry file, which is read whole at start-up and
// whose values are read when they are asked for. Memory holds only the part
// being scanned, never the whole file.
class MappedFile {
  public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the regular file at path when it holds at most maxBytes bytes;
    // false with *failure set as ReadRegularFile sets it.
    bool Open(const std::string& path, size_t maxBytes, ReadFailure* failure);
    // The whole file while it is mapped; empty after Unmap.
    std::string_view Text() const;
    // Gives back the memory of the pages before offset once they add up to
    // a megabyte: a later look at them reads them from the file again. Each
    // release is a system call, so a scan that calls this often pays for
    // few.
    void ReleaseBefore(size_t offset);
    // Ends the mapping; the file stays open for ReadAt.
    void Unmap();
    // length bytes at offset, read from the file again; false when the file
    // has changed since it was opened, or cannot be read.
    bool ReadAt(size_t offset, size_t length, std::string* bytes) const;

  private:
    int fd_ = -1;
    const char* text_ = nullptr;
    size_t size_ = 0;
    size_t released_ = 0;
    struct timespec modified_ = {};
};

} // namespace posix
