/*
 * Builds whole map-area images in memory and moves them to and from offset 0 of a file or device.
 * A MapImageBuilder always starts with the map's own entry, collects further entries in call
 * order, and build() lays them into slots 1, 2, … behind a driver descriptor covering driveBlocks
 * blocks. CreateDiskImage, WriteMapImage and ReadMapImage report every failure as a
 * std::system_error naming the path.
 */
#include "partition/MapImageBuilder.h"

#include "platform/posix/FileIO.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace {

// Uses the errno left by the system call that just failed, so it must be called straight after
// that call.
[[noreturn]] void ThrowIOError(const std::string& what, const std::string& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path);
}

void WriteImageAt0(int fd, const MapImage& image, const std::string& path) {
    const ssize_t written = pwrite(fd, image.bytes.data(), image.bytes.size(), 0);
    if (written < 0) {
        ThrowIOError("cannot write", path);
    }
    // A short write sets no errno, so it is reported as EIO.
    if (static_cast<size_t>(written) != image.bytes.size()) {
        throw std::system_error(EIO, std::generic_category(), "short write to " + path);
    }
}

} // namespace

// Slot k lies at byte k * 512, in block k. Slot 0 would be the driver descriptor, so it is
// rejected like any index above 63.
Partition& MapImage::slot(UInt32 k) {
    if (k < 1 || k > kMapSlotCount) {
        throw std::out_of_range("map slot out of range");
    }
    return *reinterpret_cast<Partition*>(bytes.data() + k * kBlockSize);
}

// Reuses the non-const range check; nothing is modified through the cast.
const Partition& MapImage::slot(UInt32 k) const {
    return const_cast<MapImage*>(this)->slot(k);
}

MapImageBuilder::MapImageBuilder(UInt32 driveBlocks, UInt32 mapPartitionBlocks)
    : driveBlocks_(driveBlocks) {
    // The map's own entry starts at block 1 and, being added first, always lands in slot 1.
    add({"Apple", "Apple_partition_map", 1, mapPartitionBlocks, kMapPartitionStatus});
}

MapImageBuilder& MapImageBuilder::add(MapEntrySpec entry) {
    entries_.push_back(std::move(entry));
    return *this;
}

MapImageBuilder& MapImageBuilder::addFree(UInt32 start, UInt32 count) {
    return add({"Extra", "Apple_Free", start, count, 0});
}

MapImageBuilder& MapImageBuilder::addHFS(std::string name, UInt32 start, UInt32 count) {
    return add({std::move(name), "Apple_HFS", start, count, kHFSPartitionStatus});
}

MapImage MapImageBuilder::build() const {
    if (entries_.size() > kMapSlotCount) {
        // The 63 counts the map's own entry too, so at most 62 further entries can be added.
        throw std::length_error("a partition map holds at most 63 entries");
    }
    MapImage image;
    Block0& descriptor = image.descriptor();
    descriptor.setSbSig(kDriverDescriptorSignature);
    descriptor.setSbBlkSize(kBlockSize);
    descriptor.setSbBlkCount(driveBlocks_);

    UInt32 k = 1;
    for (const MapEntrySpec& entry : entries_) {
        Partition& p = image.slot(k++);
        p.setPmSig(kPartitionEntrySignature);
        // Every entry carries the same total, e.g. 3 for the map entry plus two added ones. The
        // data count mirrors the partition's block count.
        p.setPmMapBlkCnt(static_cast<UInt32>(entries_.size()));
        p.setPmPyPartStart(entry.start);
        p.setPmPartBlkCnt(entry.count);
        p.setPmPartName(entry.name);
        p.setPmParType(entry.type);
        p.setPmDataCnt(entry.count);
        p.setPmPartStatus(entry.status);
    }
    return image;
}

void CreateDiskImage(const std::string& path, UInt64 sizeInBytes, const MapImage& image) {
    if (sizeInBytes < image.bytes.size()) {
        throw std::invalid_argument("a disk image must hold at least the map area");
    }
    posix::FileDescriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.ok()) {
        ThrowIOError("cannot create", path);
    }
    WriteImageAt0(file.get(), image, path);
    // Runs after the write, so the file ends at exactly sizeInBytes; the part past the map area
    // reads as zeros.
    if (ftruncate(file.get(), static_cast<off_t>(sizeInBytes)) != 0) {
        ThrowIOError("cannot set the size of", path);
    }
}

void WriteMapImage(const std::string& path, const MapImage& image) {
    // Without O_CREAT or O_TRUNC the file must already exist and keeps its size and everything
    // past the map area.
    posix::FileDescriptor file(open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (!file.ok()) {
        ThrowIOError("cannot open", path);
    }
    WriteImageAt0(file.get(), image, path);
}

MapImage ReadMapImage(const std::string& path) {
    posix::FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.ok()) {
        ThrowIOError("cannot open", path);
    }
    MapImage image;
    const ssize_t got = pread(file.get(), image.bytes.data(), image.bytes.size(), 0);
    if (got < 0) {
        ThrowIOError("cannot read", path);
    }
    // Anything less than the whole map area, as from a smaller file, counts as EIO.
    if (static_cast<size_t>(got) != image.bytes.size()) {
        throw std::system_error(EIO, std::generic_category(), "short read from " + path);
    }
    return image;
}
