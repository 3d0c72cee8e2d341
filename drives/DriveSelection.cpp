#include "drives/DriveSelection.h"

#include "app/ControlHelpers.h"
#include "app/LocalizedAlert.h"
#include "app/MapPreviewControl.h"
#include "app/Windows.h"
#include "platform/posix/DevicePaths.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/StandardAlerts.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// Popup item of record 0: the popup's own first item and a separator come first.
constexpr SInt32 kFirstDriveItem = 3;

constexpr SInt32 kResetItem = 1;

// No drive active: the chosen drive's descriptor closed, and the main window
// as start-up shows it, push button inactive.
void ForgetActiveDrive() {
    gActiveDrive = nullptr;
    if (gUnixReadFileRef > 0) {
        close(gUnixReadFileRef);
    }
    gUnixReadFileRef = 0;
    ShowNoDriveChosen();
}

// A pick that leaves no drive active: told with a stop alert, after which the
// popup goes back to its first item.
void RefuseDrive(ControlRef popup, CFStringRef message) {
    ForgetActiveDrive();
    DoStandardLocalizedAlert(message, nullptr, kAlertStopAlert);
    SetControlValue(popup, kResetItem);
}

} // namespace

SavedDriveInfo* DriveRecordForPopupItem(SInt32 item) {
    const SInt32 index = item - kFirstDriveItem;
    if (index < 0 || index >= kMaxSavedDrives) {
        return nullptr;
    }
    // Discovery stores the driver entry (never 0) in every record it lists.
    SavedDriveInfo* drive = &gSavedDriveInfoArray[index];
    return drive->driverService != 0 ? drive : nullptr;
}

Boolean DriveIsLargeEnough(SInt64 sizeInBytes) {
    return (sizeInBytes >> 9) >= kMinimumDriveBlocks;
}

void DoPopupMenuSelection(ControlRef popup) {
    SavedDriveInfo* drive = DriveRecordForPopupItem(GetControlValue(popup));
    if (drive == nullptr) {
        // The popup names no drive now, so none may stay active.
        if (gActiveDrive != nullptr) {
            ForgetActiveDrive();
        }
        return;
    }
    if (!DriveIsLargeEnough(drive->sizeInBytes)) {
        RefuseDrive(popup, CFSTR("Please select a drive greater than 128 Gigabytes in size."));
        return;
    }
    // Opened before the previous descriptor is closed, so that choosing the
    // same drive again gives it a new descriptor.
    const int descriptor = posix::open(drive->rawDevicePath, O_RDONLY, 0);
    if (descriptor < 0) {
        RefuseDrive(popup,
                    CFSTR("The chosen drive could not be opened, so it cannot be extended."));
        return;
    }
    if (gUnixReadFileRef > 0) {
        close(gUnixReadFileRef);
    }
    gActiveDrive = drive;
    gUnixReadFileRef = descriptor;
    UpdateSelectedDriveInfo();
    ShowChosenDrivePreview(gMainWindow);
    TurnOnControl('push', 1);
}

void UpdateSelectedDriveInfo() {
    if (gActiveDrive == nullptr) {
        return;
    }
    SetStatTextControlWPStr(gMainWindow, 1, gActiveDrive->interfaceInfo);
    SetStatTextControlWCStr(gMainWindow, 2, gActiveDrive->sizeText);
    // The drive icon slot is shared: release what it holds before registering
    // this drive's icon in it.
    UnregisterDriveIcons();
    RegisterThisIconID(gActiveDrive->mediaIconPath, 'icn3', 'BETA', &gCurrentDriveIconRef);
    SetNewIconRef(gMainWindow, gCurrentDriveIconRef, 3);
}
