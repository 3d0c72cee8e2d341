/*
 * Reads the first 8 bytes as a big-endian drive size, and the rest, possibly empty, becomes the
 * map area.
 */
#include "tests/fuzz/harness/MapInput.h"

namespace fuzz {

std::optional<MapInput> ReadMapInput(const uint8_t* data, size_t size) {
    if (size < 8)
        return std::nullopt;
    UInt64 bytes = 0;
    for (size_t i = 0; i < 8; ++i)
        bytes = bytes << 8 | data[i];
    return MapInput{SInt64(bytes), {data + 8, size - 8}};
}

} // namespace fuzz
