// An icon family file: the check that registers it and the read that makes
// its handle and suite must agree on whether it is one.
#include "platform/toolbox/IconServices.h"
#include "platform/toolbox/ToolboxModel.h"
#include "tests/fuzz/harness/Findings.h"
#include "tests/fuzz/harness/ScratchFiles.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FSRef file{};
    const std::string path = fuzz::WriteScratchFile("icon.icns", {data, size});
    std::strncpy(file.path, path.c_str(), sizeof file.path - 1);

    IconRef icon = nullptr;
    const OSStatus registered = RegisterIconRefFromFSRef('BETA', 'icn3', &file, &icon);
    IconFamilyHandle family = nullptr;
    const OSStatus read = ReadIconFromFSRef(&file, &family);
    fuzz::Require(registered == read, "registering and reading the icon file disagree");
    fuzz::Require((registered == noErr) == (icon != nullptr) &&
                      (read == noErr) == (family != nullptr),
                  "an icon call's answer and its result disagree");
    if (read == noErr) {
        IconSuiteRef suite = nullptr;
        fuzz::Require(IconFamilyToIconSuite(family, kSelectorAllAvailableData, &suite) == noErr &&
                          suite != nullptr,
                      "an icon family read makes no suite");
    }
    toolbox::ResetToolbox(); // registrations and handles stay for the run otherwise
    return 0;
}
