// How the property-list reader and writer quote a document's text in their
// one-line messages.
#pragma once

#include <string>
#include <string_view>

namespace plist {

// The text on one line: its control characters, line ends among them,
// made spaces.
inline std::string OnOneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    }
    return line;
}

// The text as it is quoted in an error: on one line and not too long.
inline std::string Quoted(std::string_view text) {
    constexpr size_t kMaxShown = 40;
    std::string shown(text.substr(0, kMaxShown));
    if (text.size() > kMaxShown) {
        while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80)
            shown.pop_back(); // do not cut a UTF-8 character in two
        if (!shown.empty())
            shown.pop_back();
        shown += "...";
    }
    return "\"" + OnOneLine(shown) + "\"";
}

} // namespace plist
