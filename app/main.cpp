// The program's entry: the simulated host and the view are set up first, then
// the application starts as on the Mac: version check, I/O buffer, interface
// file, and either the relaunch with root rights or the root process's run.
#include "app/ControlHelpers.h"
#include "app/LocalizedAlert.h"
#include "app/StartUp.h"
#include "app/Windows.h"
#include "drives/Discovery.h"
#include "drives/DriveTable.h"
#include "host/HostStartUp.h"
#include "partition/MapBuffer.h"
#include "platform/posix/FileRights.h"
#include "platform/security/Authorization.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/toolbox/IconServices.h"
#include "platform/toolbox/ProcessManager.h"
#include "platform/toolbox/StandardAlerts.h"
#include "views/ViewChoice.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

AuthorizationRef gAuthorizationRef = nullptr;

// Mac OS X 10.2.0 as Gestalt answers it.
constexpr SInt32 kTenTwo = 0x1020;

// Exit statuses of a first process that could not become root: the person
// did not give the rights, or there is no way to ask for them here.
constexpr int kExitRightsRefused = 77;
constexpr int kExitNoWayToRoot = 69;
// The exit status of a program whose host's drive list cannot be read.
constexpr int kExitRegistryUnreadable = 65;

// The ordinary user's process: runs this executable again with root rights
// and the single argument "-un", and ends with the status it ended with.
int RelaunchWithRootRights() {
    char path[kPathBufferSize];
    UInt32 size = 0;
    MyGetExecutablePath(path, &size); // answers -1 with the size the path needs
    // A path that needs more room than the buffer is a failed lookup.
    if (size > sizeof path || MyGetExecutablePath(path, &size) != 0)
        return -1;

    OSStatus status =
        AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &gAuthorizationRef);
    if (status != noErr)
        return status;
    char unArgument[] = "-un";
    char* arguments[] = {unArgument, nullptr};
    status = AuthorizationExecuteWithPrivileges(gAuthorizationRef, path, kAuthorizationFlagDefaults,
                                                arguments, nullptr);
    const int toolStatus = AuthorizationGetToolExitStatus(gAuthorizationRef);
    AuthorizationFree(gAuthorizationRef, kAuthorizationFlagDestroyRights);

    // A refusal or an impossible elevation is told once, in the view the
    // program would have shown.
    switch (status) {
    case errAuthorizationSuccess:
        return toolStatus;
    case errAuthorizationCanceled:
    case errAuthorizationDenied:
        DoStandardLocalizedAlert(CFSTR("Capacity Extender was not given administrator rights, "
                                       "which it needs for these drives. Nothing was changed."),
                                 nullptr, kAlertStopAlert);
        return kExitRightsRefused;
    default:
        DoStandardLocalizedAlert(
            CFSTR("Capacity Extender cannot ask for administrator rights here: no polkit "
                  "authority or authentication agent answers, and there is no terminal for "
                  "sudo. Nothing was changed."),
            nullptr, kAlertStopAlert);
        return kExitNoWayToRoot;
    }
}

// The process that may use the drives (root, or the person on a host whose
// devices they may use): the windows, the drives, the event loop and shutdown.
int RunAsRoot() {
    ProcessSerialNumber process;
    GetCurrentProcess(&process);
    SetFrontProcess(&process);

    if (!getPathForFile(CFSTR("AppIcon.icns"), gPathToAppIcon))
        return 0;
    // Both buffers have the same size, so the copy always fits.
    std::memcpy(gPathToAllIcons, gPathToAppIcon, sizeof gPathToAllIcons);
    if (char* name = std::strstr(gPathToAllIcons, "AppIcon.icns"))
        *name = '\0';

    CreateAllWindows();
    AddSeparatorToPopupRef(gMainWindow, 1);
    FindAllATADrives();
    RunApplicationEventLoop();

    if (gUnixReadFileRef > 0)
        close(gUnixReadFileRef);
    for (OSType slot : {kAppIconSlot, kAppLogoSlot, kDriveIconSlot, kVolumeIconSlot})
        UnregisterIconRef(kIconCreator, slot);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The relaunched process: its settings follow "-un", and it acts with the
    // file rights of the person it was started for.
    AdoptRelaunchSettings(argc, argv);
    if (!posix::ActForStartingUser()) {
        std::fprintf(stderr, "%s: cannot act with the rights of the user who started it\n",
                     program_invocation_short_name);
        return 1;
    }
    if (!host::EnterSimulatedHost())
        return 1; // it has said why
    toolbox::SetToolboxView(ChooseView());
    // A Mac whose drive list cannot be read is not shown as a Mac without
    // drives: the person is told why, and nothing else happens.
    if (const std::string& problem = host::RegistryProblem(); !problem.empty()) {
        const std::string params[] = {problem};
        DoStandardLocalizedAlertWithParams(
            CFSTR("The list of this Mac's drives cannot be read, so no drive can be extended."),
            CFSTR("The registry file cannot be used: ^0"), kAlertStopAlert, params);
        return kExitRegistryUnreadable;
    }

    SInt32 systemVersion = 0;
    if (Gestalt(gestaltSystemVersion, &systemVersion) != noErr) {
        std::fprintf(stderr,
                     "%s: cannot tell the system version (%s); going on as on Mac OS X 10.2 or "
                     "later\n",
                     program_invocation_short_name, GestaltProblem().c_str());
    } else if (systemVersion < kTenTwo) {
        DoStandardLocalizedAlert(CFSTR("TenTwoOrHigher"), nullptr, kAlertStopAlert);
        return 0;
    }

    if (SetUpIOBuffer() != IOBufferSetUp::ready)
        return 0;

    Initialize();
    // Root, or a person who may use this host's devices as they are.
    if (posix::geteuid() != 0)
        return RelaunchWithRootRights();
    return RunAsRoot();
}
