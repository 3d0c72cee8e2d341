// The application's texts, looked up by key in the bundle's strings table.
#pragma once

#include "platform/corefoundation/CoreFoundation.h"

#include <span>
#include <string>

// The text for key in the bundle's default strings table, or the key itself,
// with "^0" to "^9" replaced by params: values such as a path or a block
// number that no strings table can hold. The caller releases it.
CFStringRef CopyLocalizedText(CFStringRef key, std::span<const std::string> params = {});
// The same for a key written as a C string.
CFStringRef CopyLocalizedText(const char* key, std::span<const std::string> params = {});
