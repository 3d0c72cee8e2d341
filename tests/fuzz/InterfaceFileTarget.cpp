// The interface file: the program's menu bar, its two windows and the drive
// popup built from it over the demo host's drives, then a person's short
// visit (choose a drive, extend it, the About window and back) in the
// headless view, whose every line must be JSON.
#include "tests/fuzz/harness/Findings.h"
#include "tests/fuzz/harness/ProgramUnderTest.h"
#include "tests/fuzz/harness/ScratchFiles.h"

#include <cstdint>

namespace {

constexpr const char* kVisit = "select 3\n"
                               "click push 1\n"
                               "command abou\n"
                               "close AboutWindow\n"
                               "select 1\n";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterDemoHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RunHeadlessSession(fuzz::WriteScratchFile("main.nib", {data, size}), kVisit);
    return 0;
}
