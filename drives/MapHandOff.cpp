/*
 * Passes a finished map image to the drive's driver as two registry properties, the expected map
 * and then the replacement, stopping at the first one refused. Only a refused replacement leads to
 * reading the driver's result dictionary, which ReadAftermath turns into a RefusalAftermath,
 * backup path and reason.
 */
#include "drives/MapHandOff.h"

#include "partition/MapBuffer.h"

#include <cstring>

namespace {

// Wraps kMapImageSize bytes in a CFData and sets it on the entry, releasing the local data
// whatever the setter answers; kIOReturnNoMemory when the data cannot be made.
kern_return_t SetMapAreaProperty(io_service_t driverService, CFStringRef key, const UInt8* bytes) {
    CFDataRef data = CFDataCreate(kCFAllocatorDefault, bytes, kMapImageSize);
    if (data == nullptr) {
        return kIOReturnNoMemory;
    }
    const kern_return_t result = IORegistryEntrySetCFProperty(driverService, key, data);
    CFRelease(data);
    return result;
}

// What the driver's result dictionary says became of the drive; the backup's
// path goes into report.
RefusalAftermath ReadAftermath(CFDictionaryRef result, HandOffReport* report) {
    CFTypeRef backup = CFDictionaryGetValue(result, CFSTR(kResultBackupPathKey));
    if (backup != nullptr && CFGetTypeID(backup) == CFStringGetTypeID()) {
        CFStringGetCString(static_cast<CFStringRef>(backup), report->backupPath,
                           sizeof report->backupPath, kCFStringEncodingUTF8);
    }
    // Taken before the state checks because several outcomes below depend on whether a copy was
    // reported.
    const bool hasBackup = report->backupPath[0] != '\0';
    CFTypeRef state = CFDictionaryGetValue(result, CFSTR(kResultDiskStateKey));
    CFTypeRef changed = CFDictionaryGetValue(result, CFSTR(kResultMapChangedKey));
    // Without a string state nothing counts as reported, even when a backup path was found.
    if (state == nullptr || CFGetTypeID(state) != CFStringGetTypeID()) {
        return RefusalAftermath::notReported;
    }
    // For an unchanged disk a true "Map Changed" wins, then a non-empty reason, then the backup
    // path: no flag, no reason and a backup path give unchangedWithBackup.
    if (CFEqual(state, CFSTR(kDiskStateUnchanged))) {
        if (changed != nullptr && CFGetTypeID(changed) == CFBooleanGetTypeID() &&
            CFBooleanGetValue(static_cast<CFBooleanRef>(changed))) {
            return RefusalAftermath::mapChanged;
        }
        CFTypeRef reason = CFDictionaryGetValue(result, CFSTR(kResultReasonKey));
        if (reason != nullptr && CFGetTypeID(reason) == CFStringGetTypeID() &&
            CFStringGetCString(static_cast<CFStringRef>(reason), report->reason,
                               sizeof report->reason, kCFStringEncodingUTF8) &&
            report->reason[0] != '\0') {
            return RefusalAftermath::diskNotReady;
        }
        // Clears whatever a failed or empty copy left, so reason is non-empty only with
        // diskNotReady.
        report->reason[0] = '\0';
        return hasBackup ? RefusalAftermath::unchangedWithBackup : RefusalAftermath::unchanged;
    }
    // A restored or unknown drive is only told with the path of its copy.
    if (CFEqual(state, CFSTR(kDiskStateRestored)) && hasBackup) {
        return RefusalAftermath::restored;
    }
    if (CFEqual(state, CFSTR(kDiskStateUnknown)) && hasBackup) {
        return RefusalAftermath::unknown;
    }
    return RefusalAftermath::notReported;
}

} // namespace

void HandOverMapImage(io_service_t driverService, const UInt8* mapAsRead, HandOffReport* report) {
    report->backupPath[0] = '\0';
    report->reason[0] = '\0';
    // Defaults for the early return: a refused ExpectedPartitionMap keeps aftermath unchanged with
    // its failing status.
    report->aftermath = RefusalAftermath::unchanged;
    report->status = SetMapAreaProperty(driverService, CFSTR(kExpectedPartitionMapKey), mapAsRead);
    if (report->status != KERN_SUCCESS) {
        // Nothing was asked to be written yet.
        return;
    }
    report->status = SetMapAreaProperty(driverService, CFSTR(kReplacePartitionMapKey),
                                        reinterpret_cast<const UInt8*>(gFullPartMapPtr));
    // A taken map needs no result dictionary; it is read only after a refusal.
    if (report->status == KERN_SUCCESS) {
        return;
    }
    CFTypeRef result = IORegistryEntrySearchCFProperty(driverService, kIOServicePlane,
                                                       CFSTR(kReplacePartitionMapResultKey),
                                                       kCFAllocatorDefault, 0);
    if (result != nullptr && CFGetTypeID(result) == CFDictionaryGetTypeID()) {
        report->aftermath = ReadAftermath(static_cast<CFDictionaryRef>(result), report);
    } else {
        report->aftermath = RefusalAftermath::notReported;
    }
    if (result != nullptr) {
        CFRelease(result);
    }
}
