// The bundle's strings table: every message the program can show is looked
// up in it and given its values, as the program's alerts do, and the alert
// text the headless view would write must be JSON.
#include "format/ParamText.h"
#include "platform/corefoundation/CFHelpers.h"
#include "platform/corefoundation/PropertyList.h"
#include "tests/fuzz/harness/Findings.h"
#include "tests/fuzz/harness/ScratchFiles.h"
#include "views/headless/Json.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::string kTablePath = "Fuzz.app/Contents/Resources/English.lproj/Localizable.strings";

// Values of the kinds the alerts put in: block numbers and a backup's path.
const std::string kParams[] = {"4294967295", "18446744073709551615",
                               "/var/backups/disk2-312581808-blocks-20240101T000000Z.apm"};

// The keys the program asks for: those of the table it ships, which holds
// exactly the program's messages.
std::vector<cf::Owned<CFStringRef>> ProgramKeys() {
    std::string error;
    cf::Owned<CFPropertyListRef> table(CreatePropertyListFromXMLFile(
        CAPEXT_SOURCE_DIR "/resources/English.lproj/Localizable.strings", &error));
    fuzz::Require(table && CFGetTypeID(table.get()) == CFDictionaryGetTypeID(),
                  "the program's strings table does not load", error);
    auto dict = static_cast<CFDictionaryRef>(table.get());
    std::vector<const void*> keys(size_t(CFDictionaryGetCount(dict)));
    CFDictionaryGetKeysAndValues(dict, keys.data(), nullptr);
    std::vector<cf::Owned<CFStringRef>> owned;
    for (const void* key : keys)
        owned.emplace_back(static_cast<CFStringRef>(CFRetain(key)));
    return owned;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<cf::Owned<CFStringRef>> keys = ProgramKeys();
    fuzz::WriteScratchFile(kTablePath, {data, size});
    const std::string folder = (fuzz::ScratchFolder() / "Fuzz.app").string();
    cf::Owned<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(folder.data()), CFIndex(folder.size()),
        true));
    cf::Owned<CFBundleRef> bundle(CFBundleCreate(kCFAllocatorDefault, url.get()));
    fuzz::Require(bool(bundle), "the scratch bundle does not open", folder);
    for (const auto& key : keys) {
        cf::Owned<CFStringRef> text(
            CFBundleCopyLocalizedString(bundle.get(), key.get(), key.get(), nullptr));
        if (!text)
            fuzz::ReportViolation("a message has no text", cf::ToUTF8(key.get()));
        const std::string shown = SubstituteParamText(cf::ToUTF8(text.get()), kParams);
        fuzz::RequireJson(headless::JsonString(shown), "a message is not a JSON string");
    }
    return 0;
}
