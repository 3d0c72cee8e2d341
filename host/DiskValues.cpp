/*
 * Two stateless helpers: one packs a USB bus and port path into a 32-bit location ID, the other
 * cleans raw text into a printable product name.
 */
#include "host/DiskValues.h"

#include <cctype>

namespace host {

std::optional<UInt32> USBLocationID(unsigned bus, const std::vector<unsigned>& ports) {
    if (bus > 0xFF || ports.size() > 6)
        return std::nullopt;
    // Example: bus 2, ports {1, 3} gives 0x02000000 | 0x00100000 | 0x00030000 = 0x02130000.
    UInt32 location = UInt32(bus) << 24;
    int shift = 20;
    for (unsigned port : ports) {
        if (port == 0 || port > 0xF)
            return std::nullopt;
        location |= UInt32(port) << shift;
        shift -= 4;
    }
    return location;
}

std::string PlainProductName(const std::string& text) {
    std::string name;
    bool space = false;
    for (unsigned char c : text) {
        if (std::isspace(c)) {
            // White space only marks that a space is due. It is written before the next printable
            // character, so leading and trailing runs vanish.
            space = !name.empty();
            continue;
        }
        if (space)
            name += ' ';
        space = false;
        name += c >= 0x21 && c < 0x7F ? char(c) : '?';
    }
    return name;
}

} // namespace host
