/*
 * Helpers for the text fields of map records, for counting a map's entries and for recognising
 * free and HFS partitions by their type text.
 */
#include "partition/MapRecords.h"

#include <algorithm>
#include <cstring>

std::string_view GetTextField(const UInt8* field, std::size_t width) {
    const char* text = reinterpret_cast<const char*>(field);
    // strnlen stops at width, so a field with no NUL gives all width characters.
    return std::string_view(text, strnlen(text, width));
}

void SetTextField(UInt8* field, std::size_t width, std::string_view text) {
    // With width 32 and a 40-character text, 31 characters are copied and the NUL goes at offset
    // 31; bytes after the NUL stay as they were.
    const std::size_t length = std::min(text.size(), width - 1);
    std::memcpy(field, text.data(), length);
    field[length] = 0;
}

UInt32 CountSignedSlots(const Partition* firstSlot) {
    UInt32 count = 0;
    // Stops at the first slot without the signature, or after 63 slots.
    while (count < kMapSlotCount && IsPartitionEntry(firstSlot[count])) {
        ++count;
    }
    return count;
}

bool PartitionIsFree(const Partition& p) {
    return p.pmParType().find("Apple_Free") != std::string_view::npos;
}

bool PartitionIsHFS(const Partition& p) {
    return p.pmParType().find("Apple_HFS") != std::string_view::npos;
}
