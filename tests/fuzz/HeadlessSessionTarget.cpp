// A whole headless session on the demo host, the script being the input:
// every line the view writes must be JSON.
#include "tests/fuzz/harness/ProgramUnderTest.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterDemoHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RunHeadlessSession(fuzz::kProgramInterfaceFile,
                             std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
