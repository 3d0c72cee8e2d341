// C++ helpers for code behind the facade (the stand-ins, the host, the tools):
// UTF-8 text in and out of CFString, the path of a URL, and the holder of
// CFOwned.h.
#pragma once

#include "platform/corefoundation/CFOwned.h"
#include "platform/corefoundation/CoreFoundation.h"

#include <string>
#include <string_view>

namespace cf {

// The text of str in UTF-8; empty for null or for an object that is not a string.
std::string ToUTF8(CFStringRef str);

// A new string holding the UTF-8 text; null when the text is not valid UTF-8.
CFStringRef CreateString(std::string_view utf8);

// The absolute file-system path of a file URL; empty for null or for an
// object that is not a URL.
std::string PathOf(CFURLRef url);

} // namespace cf
