/*
 * Looks a key up in the main bundle's strings table, falling back to the key itself, and
 * substitutes "^0" to "^9" only when params are given.
 */
#include "app/LocalizedText.h"

#include "format/ParamText.h"

CFStringRef CopyLocalizedText(CFStringRef key, std::span<const std::string> params) {
    CFStringRef text = CFBundleCopyLocalizedString(CFBundleGetMainBundle(), key, key, nullptr);
    if (params.empty() || text == nullptr) {
        return text;
    }
    char buffer[4096];
    // A text that does not fit 4096 bytes as UTF-8 is returned unsubstituted, as is one whose
    // substituted form cannot become a CFString.
    if (!CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8)) {
        return text;
    }
    const std::string substituted = SubstituteParamText(buffer, params);
    CFStringRef result =
        CFStringCreateWithCString(kCFAllocatorDefault, substituted.c_str(), kCFStringEncodingUTF8);
    if (result == nullptr) {
        return text;
    }
    // Only a successful substitution releases the looked-up text; every other path hands that text
    // to the caller.
    CFRelease(text);
    return result;
}

CFStringRef CopyLocalizedText(const char* key, std::span<const std::string> params) {
    CFStringRef keyString =
        CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8);
    CFStringRef text = CopyLocalizedText(keyString, params);
    CFRelease(keyString);
    return text;
}
