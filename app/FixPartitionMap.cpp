#include "app/FixPartitionMap.h"

#include "app/LocalizedAlert.h"
#include "app/OutcomeAlerts.h"
#include "drives/DriveTable.h"
#include "drives/MapHandOff.h"
#include "partition/MapBuffer.h"
#include "partition/MapExtension.h"
#include "platform/posix/DeviceLocks.h"
#include "platform/toolbox/ProcessManager.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The map area as it was read, before the extension edits the buffer: the
// driver writes only while the drive still holds it.
UInt8 gMapAsRead[kMapImageSize];

CFStringRef CreateText(const char* text) {
    return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}

// The outcome's alert; a secondary key given here takes the place of the
// table's, with params for its "^0" to "^9".
void ShowOutcome(MapOutcome outcome, const char* secondaryKey = nullptr,
                 const std::vector<std::string>& params = {}) {
    const OutcomeAlert* alert = FindOutcomeAlert(outcome);
    if (secondaryKey == nullptr) {
        secondaryKey = alert->secondary;
    }
    CFStringRef message = CreateText(alert->message);
    CFStringRef secondary = secondaryKey != nullptr ? CreateText(secondaryKey) : nullptr;
    DoStandardLocalizedAlertWithParams(message, secondary, alert->kind, params);
    CFRelease(message);
    if (secondary != nullptr) {
        CFRelease(secondary);
    }
}

// Reads, extends and hands over the chosen drive's map while the caller holds
// the drive's lock. Answers the outcome, with what the alert must add to it.
MapOutcome ExtendChosenDrive(MapDamage* damage, HandOffReport* report) {
    if (!ReadBytesFromBlock512(0, kMapImageSize, myIOBuffer)) {
        return MapOutcome::readFailed;
    }
    std::memcpy(gMapAsRead, gFullPartMapPtr, kMapImageSize);
    const MapOutcome outcome = ExtendMapImage(gActiveDrive->sizeInBytes, damage);
    if (outcome != MapOutcome::readyToHandOver) {
        return outcome;
    }
    HandOverMapImage(gActiveDrive->driverService, gMapAsRead, report);
    return report->status == KERN_SUCCESS ? MapOutcome::accepted : MapOutcome::refused;
}

} // namespace

void FixPartitionMap() {
    // The push button is inactive until a drive has been chosen.
    if (gActiveDrive == nullptr) {
        return;
    }
    // From the read until the driver is done, no other partitioning tool may
    // write the drive: what it wrote in between would be lost.
    const int lockResult = posix::LockDevice(gUnixReadFileRef);
    if (lockResult != 0) {
        ShowOutcome(lockResult == EWOULDBLOCK ? MapOutcome::driveBusy : MapOutcome::readFailed);
        return;
    }
    MapDamage damage;
    HandOffReport report{};
    const MapOutcome outcome = ExtendChosenDrive(&damage, &report);
    posix::UnlockDevice(gUnixReadFileRef);

    switch (outcome) {
    case MapOutcome::damagedMap:
        ShowOutcome(outcome, MapDamageText(damage.kind), MapDamageParams(damage));
        break;
    case MapOutcome::refused:
        ShowOutcome(outcome, RefusalSecondary(report.aftermath),
                    {report.backupPath, report.reason});
        break;
    case MapOutcome::accepted:
        ShowOutcome(outcome);
        ExitToShell();
        break;
    default:
        ShowOutcome(outcome);
        break;
    }
}
