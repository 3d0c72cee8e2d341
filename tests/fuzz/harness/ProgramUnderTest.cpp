#include "tests/fuzz/harness/ProgramUnderTest.h"

#include "app/ControlHelpers.h"
#include "app/StartUp.h"
#include "app/Windows.h"
#include "drives/Discovery.h"
#include "drives/DriveTable.h"
#include "host/DemoHost.h"
#include "host/DriveIcons.h"
#include "host/DriverStandIn.h"
#include "host/MapBackups.h"
#include "host/RegistryFile.h"
#include "partition/MapBuffer.h"
#include "platform/corefoundation/CFHelpers.h"
#include "platform/iokit/Registry.h"
#include "platform/posix/DevicePaths.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Nibs.h"
#include "platform/toolbox/ToolboxModel.h"
#include "tests/fuzz/harness/Findings.h"
#include "tests/fuzz/harness/ScratchFiles.h"
#include "views/headless/HeadlessView.h"

#include <cstring>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace fuzz {

namespace {

// The bundle's three icon files, drawn by the host's icon maker: the program
// needs only files it can register under their names.
void MakeBundleIcons() {
    // The trailing slash lets each icon name be appended directly, both here and in the icon paths
    // set below.
    const std::string resources = (ScratchFolder() / "Resources").string() + "/";
    std::filesystem::create_directories(resources);
    for (const char* name : {"AppIcon.icns", "AppLogo.icns", "unknownDevice.icns"}) {
        std::string error;
        Require(host::WriteDriveIconFile(host::DriveIconKind::SCSI, resources + name, &error),
                "the bundle's icons cannot be made", error);
    }
    // The strict < leaves room for the terminator after the folder and the longest of the three
    // names, so the copy into gPathToAllIcons cannot overrun it.
    Require(resources.size() + std::strlen("unknownDevice.icns") < sizeof gPathToAllIcons,
            "the scratch folder's path is too long", resources);
    std::strcpy(gPathToAllIcons, resources.c_str());
    std::strcpy(gPathToAppIcon, (resources + "AppIcon.icns").c_str());
}

} // namespace

void EnterDemoHost() {
    // The static is initialised by the lambda only on the first call; later calls do nothing, and
    // any failed Require aborts the run.
    static const bool entered = [] {
        const std::string folder = (ScratchFolder() / "host").string();
        std::string error;
        Require(host::MakeDemoHost(folder, &error), "the demo host cannot be made", error);
        // This changes the current directory for the whole process, not just for this setup.
        Require(::chdir(folder.c_str()) == 0, "the demo host cannot be entered", folder);
        posix::SetHostRoot(folder);
        auto plane = host::LoadRegistryFile(folder + "/registry.plist", &error);
        Require(plane != nullptr, "the demo host's registry does not load", error);
        SInt32 refusal = kIOReturnNotPermitted;
        cf::Owned<CFNumberRef> status(
            CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &refusal));
        for (const auto& entry : iokit::DepthFirst(plane->Root())) {
            if (entry.ConformsTo(kDriverClassName))
                entry.SetProperty(CFSTR("ReplacePartitionMapRefusal"), status.get());
        }
        iokit::SetRegistryPlane(plane);
        host::InstallDriverStandIn(host::BackupFolderFor(folder + "/dev/disk"));
        Require(SetUpIOBuffer() == IOBufferSetUp::ready, "the I/O buffer cannot be set up");
        MakeBundleIcons();
        return true;
    }();
    (void)entered;
}

bool OpenProgram(const std::string& nibPath, std::unique_ptr<toolbox::View> view) {
    // The reset comes first, so nothing left by an earlier input or a failed open carries over
    // into this one.
    toolbox::ResetToolbox();
    toolbox::SetToolboxView(std::move(view));
    if (CreateNibReferenceFromFile(nibPath.c_str(), &gMainNibRef) != noErr) {
        // The reference is cleared on failure, so no half-made reference is left behind.
        gMainNibRef = nullptr;
        return false;
    }
    SetMenuBarFromNib(gMainNibRef, CFSTR("MainMenu"));
    DrawMenuBar();
    // What the program's root process does before its event loop.
    CreateAllWindows();
    AddSeparatorToPopupRef(gMainWindow, 1);
    FindAllATADrives();
    return true;
}

bool RunHeadlessSession(const std::string& nibPath, const std::string& script) {
    // The script feeds the view's actions; out collects its state lines, and err is not checked.
    std::istringstream actions(script);
    std::ostringstream out, err;
    if (!OpenProgram(nibPath, std::make_unique<headless::HeadlessView>(actions, out, err))) {
        // The toolbox and view were already replaced, so a failed open is still closed.
        CloseProgram();
        return false;
    }
    RunApplicationEventLoop();
    CloseProgram();
    // The lines are checked after CloseProgram, once the output is complete. An empty line fails
    // too, since nlohmann::json::accept rejects "".
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        RequireJson(line, "a line of the headless view is not JSON");
    return true;
}

void CloseProgram() {
    // Zero marks "no descriptor open", the value it is reset to below.
    if (gUnixReadFileRef > 0)
        ::close(gUnixReadFileRef);
    gUnixReadFileRef = 0;
    gActiveDrive = nullptr;
    // The registry handles are released before the memset wipes them; once zeroed, they could
    // never be released.
    for (SavedDriveInfo& drive : gSavedDriveInfoArray) {
        if (drive.driverService != 0)
            IOObjectRelease(drive.driverService);
    }
    std::memset(gSavedDriveInfoArray, 0, sizeof gSavedDriveInfoArray);
    gUnknownDriveIconRef = gCurrentDriveIconRef = gUnknownVolumeIconRef = nullptr;
    gMainWindow = gAboutWindow = nullptr;
    gMainNibRef = nullptr;
    toolbox::ResetToolbox();
}

} // namespace fuzz
