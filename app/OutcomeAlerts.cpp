/*
 * Holds the two message tables behind the outcome alerts. The first gives each map outcome a
 * message key, an optional secondary key and an alert kind. The second gives each refusal
 * aftermath a secondary text. Both lookups scan their table and return the first match, or null
 * when there is none. readyToHandOver has no entry, so looking it up yields null.
 */
#include "app/OutcomeAlerts.h"

#include "platform/toolbox/StandardAlerts.h"

namespace {

// Each message is both the strings-table key and the English text shown when no translation
// exists, so editing the wording changes the key. Only accepted carries its own secondary; the
// damage and refusal secondaries are supplied by the caller.
constexpr OutcomeAlert kAlerts[] = {
    {MapOutcome::readFailed,
     "ReadBytesFromBlock512 Failed. Sorry, unable to fix Partition Map on the currently "
     "selected drive.",
     nullptr, kAlertStopAlert},
    {MapOutcome::driveBusy,
     "The drive is in use by another program. Nothing was changed; try again when it has "
     "finished.",
     nullptr, kAlertStopAlert},
    {MapOutcome::noValidMap, "No valid partition map found.", nullptr, kAlertStopAlert},
    {MapOutcome::damagedMap, "The partition map on this drive is damaged, so nothing was changed.",
     nullptr, kAlertStopAlert},
    {MapOutcome::lastPartitionNotFree,
     "Last Partition is not Free! Sorry, Unable to fix Partition Map on the currently selected "
     "drive",
     nullptr, kAlertStopAlert},
    {MapOutcome::alreadyUpdated, "This drive has already been updated.", nullptr, kAlertNoteAlert},
    {MapOutcome::driveTooLarge,
     "This drive is too large for an Apple Partition Map. Sorry, unable to fix Partition Map on "
     "the currently selected drive.",
     nullptr, kAlertStopAlert},
    {MapOutcome::noRoomForEntry,
     "The partition map has no room for another entry. Sorry, unable to fix Partition Map on "
     "the currently selected drive.",
     nullptr, kAlertStopAlert},
    {MapOutcome::notEnoughFreeSpace,
     "There is not enough free space at the end of the drive for a new volume.", nullptr,
     kAlertStopAlert},
    {MapOutcome::freeOverlapsPartition,
     "The free partition at the end of the map overlaps another partition. Sorry, unable to fix "
     "Partition Map on the currently selected drive.",
     nullptr, kAlertStopAlert},
    {MapOutcome::accepted,
     "A new drive volume has been created with the extra capacity of the drive.",
     "Please restart your Macintosh, run Disk Utility and initialize the new volume.",
     kAlertNoteAlert},
    {MapOutcome::refused,
     "IORegistryEntrySetCFProperty Failed. Sorry, Unable to fix Partition Map on the currently "
     "selected drive",
     nullptr, kAlertStopAlert},
};

// ^0 is filled with the backup path and ^1 with the driver's reason, in the order FixPartitionMap
// passes them; a text may use either, both or neither.
constexpr RefusalText kRefusalTexts[] = {
    {RefusalAftermath::unchanged, "Nothing was written; the drive was left unchanged."},
    {RefusalAftermath::unchangedWithBackup,
     "Nothing was written; the drive was left unchanged. A copy of its map is kept in ^0."},
    {RefusalAftermath::diskNotReady,
     "The drive cannot take a new map now: ^1. Nothing was written; the drive was left "
     "unchanged."},
    {RefusalAftermath::mapChanged,
     "The drive's map was changed by another program after it was read, so nothing was "
     "written; the drive was left unchanged."},
    {RefusalAftermath::restored,
     "Writing the new map failed, so the drive's previous map was put back; the drive is as it "
     "was. A copy of that map is kept in ^0."},
    {RefusalAftermath::unknown,
     "Writing the new map failed and the drive's previous map could not be put back, so its "
     "partition map is unknown. Do not use the drive until that map is restored with "
     "restore-map from the copy kept in ^0."},
    {RefusalAftermath::notReported,
     "The drive's driver did not say what became of the drive, so its partition map is "
     "unknown. Check the map before using the drive."},
};

} // namespace

// The table itself, twelve entries in declaration order.
std::span<const OutcomeAlert> MapOutcomeAlerts() {
    return kAlerts;
}

const OutcomeAlert* FindOutcomeAlert(MapOutcome outcome) {
    // Linear scan: with a duplicated outcome, the later entry would never be found.
    for (const OutcomeAlert& alert : kAlerts) {
        if (alert.outcome == outcome) {
            return &alert;
        }
    }
    return nullptr;
}

std::span<const RefusalText> RefusalTexts() {
    return kRefusalTexts;
}

// Null for an aftermath without a text; ShowOutcome then falls back to the outcome's own
// secondary, which is null for refused, so the alert gets no secondary text.
const char* RefusalSecondary(RefusalAftermath aftermath) {
    for (const RefusalText& text : kRefusalTexts) {
        if (text.aftermath == aftermath) {
            return text.secondary;
        }
    }
    return nullptr;
}
