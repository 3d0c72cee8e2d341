// The registry file as the program takes it in: the loader, every registry
// reader on each driver entry, and a headless session in which discovery
// fills the drive popup and each drive listed is chosen in turn; every state
// line (and alert) the view writes must be JSON.
#include "drives/Discovery.h"
#include "drives/DriveTable.h"
#include "drives/DriverInterface.h"
#include "drives/RegistryReaders.h"
#include "host/RegistryFile.h"
#include "platform/iokit/Registry.h"
#include "tests/fuzz/harness/Findings.h"
#include "tests/fuzz/harness/ProgramUnderTest.h"
#include "tests/fuzz/harness/ScratchFiles.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Each reader on the driver entry; the texts stay inside their buffers.
void ReadEverything(io_service_t driver) {
    char text[kRegistryTextSize];
    char path[kRegistryPathSize];
    Str255 pascal = {};
    IOKitUtilsGetDeviceProductNameCStr(driver, text);
    fuzz::Require(strnlen(text, sizeof text) < sizeof text, "the product name is not terminated");
    IOKitUtilsGetDeviceProductNamePStr(driver, pascal);
    pascal[0] = 0;
    IOKitUtilsGetDeviceInterfaceInfo(driver, pascal);
    IOKitUtilsGetBDSName(driver, path);
    fuzz::Require(strnlen(path, sizeof path) < sizeof path, "the device path is not terminated");
    SInt64 size = 0;
    IOKitUtilsGetDeviceSizeInBytes(driver, &size);
    IOKitGetMediaIconFileName(driver, text);
    fuzz::Require(strnlen(text, sizeof text) < sizeof text, "the icon's name is not terminated");
    IOKitGetMediaIconBundleName(driver, text);
    fuzz::Require(strnlen(text, sizeof text) < sizeof text, "the icon's bundle is not terminated");
    IOKitGetMediaIconFullPath(driver, path);
    fuzz::Require(strnlen(path, sizeof path) < sizeof path, "the icon's path is not terminated");
}

void ReadEveryDriver() {
    io_iterator_t iterator = 0;
    if (IORegistryCreateIterator(kIOMasterPortDefault, kIOServicePlane,
                                 kIORegistryIterateRecursively, &iterator) != KERN_SUCCESS)
        return;
    while (io_object_t entry = IOIteratorNext(iterator)) {
        if (IOObjectConformsTo(entry, kDriverClassName))
            ReadEverything(entry);
        IOObjectRelease(entry);
    }
    IOObjectRelease(iterator);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterDemoHost(); // its icon files are where the registry's media icons lead
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto plane =
        host::LoadRegistryFile(fuzz::WriteScratchFile("registry.plist", {data, size}), &error);
    if (!plane) {
        fuzz::Require(!error.empty(), "a registry is refused without an error");
        fuzz::RequireOneLine(error, "an error of the registry loader is not one line");
        return 0;
    }
    iokit::SetRegistryPlane(plane);
    ReadEveryDriver();
    static const std::string chooseEveryDrive = [] {
        std::string script;
        for (int item = 3; item < 3 + kMaxSavedDrives; ++item)
            script += "select " + std::to_string(item) + "\n";
        return script;
    }();
    fuzz::Require(fuzz::RunHeadlessSession(fuzz::kProgramInterfaceFile, chooseEveryDrive),
                  "the program's interface file does not open");
    iokit::SetRegistryPlane(nullptr);
    return 0;
}
