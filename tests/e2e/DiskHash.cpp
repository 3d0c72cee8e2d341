/*
 * Hashes a disk image so tests can tell whether a run left it unchanged or made it equal to
 * another. DiskHash opens the image read-only through File, whose destructor closes the
 * descriptor, and feeds Hash, a 64-bit FNV-1a: first the image's size, then every 512-byte block
 * that holds a nonzero byte, each preceded by its offset. It reads only the data areas that
 * SEEK_DATA and SEEK_HOLE report, using pread in pieces of up to 1 MiB. As a result, a block of
 * zeros counts the same whether it was written or is a hole.
 */
#include "tests/e2e/DiskHash.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace e2e {

namespace {

constexpr size_t kBlock = 512;

// FNV-1a, 64 bits.
class Hash {
  public:
    void Add(const void* data, size_t size) {
        for (const auto* byte = static_cast<const unsigned char*>(data); size > 0; --size) {
            value_ ^= *byte++;
            // FNV-1a xors in each byte first and then multiplies by the 64-bit FNV prime.
            value_ *= 0x100000001b3ull;
        }
    }
    uint64_t value() const { return value_; }

  private:
    // The FNV-1a 64-bit offset basis, which is the hash of no bytes.
    uint64_t value_ = 0xcbf29ce484222325ull;
};

struct File {
    explicit File(const std::filesystem::path& path) : fd(::open(path.c_str(), O_RDONLY)) {
        if (fd < 0)
            throw std::runtime_error("cannot open " + path.string() + ": " + std::strerror(errno));
    }
    ~File() { ::close(fd); }
    int fd;
};

} // namespace

uint64_t DiskHash(const std::filesystem::path& image) {
    File file(image);
    const off_t size = ::lseek(file.fd, 0, SEEK_END);
    Hash hash;
    // The size goes in first, so two images that differ only in how many zero bytes they end with
    // hash differently.
    hash.Add(&size, sizeof size);
    std::vector<char> buffer(1 << 20);
    const std::vector<char> zeros(kBlock);
    off_t at = 0;
    while (at < size) {
        // A data area starts and ends on a block of the file system, a
        // multiple of 512 bytes.
        off_t data = ::lseek(file.fd, at, SEEK_DATA);
        // lseek fails with ENXIO when no data lies at or after at. Any other failure also ends the
        // walk here.
        if (data < 0)
            break; // ENXIO: only a hole follows
        off_t hole = ::lseek(file.fd, data, SEEK_HOLE);
        // Reads one data area from its start up to the hole that ends it, in buffer-sized pieces.
        // at ends up at the hole, where the next SEEK_DATA search begins.
        for (at = data; at < hole;) {
            size_t want = size_t(std::min<off_t>(hole - at, off_t(buffer.size())));
            ssize_t got = ::pread(file.fd, buffer.data(), want, at);
            if (got <= 0)
                throw std::runtime_error("cannot read " + image.string());
            for (size_t block = 0; block < size_t(got); block += kBlock) {
                // The last block of a read is shorter than 512 bytes when got is not a multiple of
                // it. Only that many bytes are compared and hashed.
                size_t length = std::min(kBlock, size_t(got) - block);
                if (std::memcmp(buffer.data() + block, zeros.data(), length) == 0)
                    continue;
                // The offset keeps a moved block from hashing like the same block in its old
                // place.
                off_t place = at + off_t(block);
                hash.Add(&place, sizeof place);
                hash.Add(buffer.data() + block, length);
            }
            at += got;
        }
    }
    return hash.value();
}

} // namespace e2e
