// Every message the application shows goes through one modal standard alert
// whose texts are looked up in the bundle's strings table by key.
#pragma once

#include "platform/corefoundation/CoreFoundation.h"

#include <span>
#include <string>

// Alert kinds: 0 stop ("Error"), 1 note ("Note"), 2 caution ("Caution"),
// any other value plain ("Message"). Returns when the user has dismissed it.
void DoStandardLocalizedAlert(CFStringRef message, CFStringRef secondary, SInt16 kind);

// The text for key in the bundle's default strings table, or the key itself,
// with "^0" to "^9" replaced by params. The caller releases it.
CFStringRef CopyLocalizedText(CFStringRef key, std::span<const std::string> params = {});
CFStringRef CopyLocalizedText(const char* key, std::span<const std::string> params = {});

// The same, with "^0" to "^9" in the texts found replaced by params: values
// such as a path or a block number that no strings table can hold.
void DoStandardLocalizedAlertWithParams(CFStringRef message, CFStringRef secondary, SInt16 kind,
                                        std::span<const std::string> params);
