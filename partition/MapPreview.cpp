#include "partition/MapPreview.h"

#include "partition/BlockReads.h"
#include "partition/MapBuffer.h"
#include "partition/MapExtension.h"

#include <cstring>

namespace {

// The copy the extension works on, laid out as the I/O buffer's start: the
// map image, then the zero block that ends every walk over the slots.
UInt8 gPreviewBuffer[kMapImageSize + kBlockSize];

} // namespace

void PreviewMapExtension(int fd, SInt64 driveSizeInBytes, MapPreview* preview) {
    preview->damage = MapDamage{};
    preview->driveBlocks = static_cast<UInt64>(driveSizeInBytes) >> 9;
    std::memset(gPreviewBuffer, 0, sizeof gPreviewBuffer);
    if (!ReadBytesFromBlock512DevFile(fd, 0, kMapImageSize, gPreviewBuffer)) {
        preview->outcome = MapOutcome::readFailed;
        std::memset(preview->asRead, 0, kMapImageSize);
        std::memset(preview->extended, 0, kMapImageSize);
        return;
    }
    std::memcpy(preview->asRead, gPreviewBuffer, kMapImageSize);

    // The very routine the button runs, on the copy; then the map pointers
    // go back to the buffer they were laid over.
    const Ptr previous = gFullPartMapPtr;
    LayMapPointersOver(reinterpret_cast<Ptr>(gPreviewBuffer));
    preview->outcome = ExtendMapImage(driveSizeInBytes, &preview->damage);
    LayMapPointersOver(previous);

    std::memcpy(preview->extended, gPreviewBuffer, kMapImageSize);
}
