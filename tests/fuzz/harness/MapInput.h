// The input of the map targets: a drive's size in bytes (8 bytes, big-endian,
// signed as the registry's "Size" is) and then the map area's bytes.
#pragma once

#include "platform/MacTypes.h"

#include <cstdint>
#include <optional>
#include <span>

namespace fuzz {

struct MapInput {
    SInt64 driveBytes;
    std::span<const UInt8> mapArea; // as long as the rest of the input
};

// Nothing when the input is too short to hold the size.
std::optional<MapInput> ReadMapInput(const uint8_t* data, size_t size);

} // namespace fuzz
