// The alert that tells the user how an attempt to extend a drive's map ended.
// This table is the one place the messages live.
#pragma once

#include "drives/MapHandOff.h"
#include "partition/MapOutcomes.h"
#include "platform/toolbox/ToolboxTypes.h"

#include <span>

struct OutcomeAlert {
    MapOutcome outcome;
    const char* message;   // localization key, the English text itself
    const char* secondary; // localization key of the secondary text, or null
    AlertType kind;        // kAlertStopAlert or kAlertNoteAlert
};

// One alert for every outcome but readyToHandOver, which the hand-off decides.
std::span<const OutcomeAlert> MapOutcomeAlerts();
// The alert for an outcome, or null for readyToHandOver. The secondary text of
// damagedMap names the damage and that of refused the aftermath; neither is
// in this table.
const OutcomeAlert* FindOutcomeAlert(MapOutcome outcome);

struct RefusalText {
    RefusalAftermath aftermath;
    // Localization key; "^0" stands for the backup's path, "^1" for the
    // driver's reason.
    const char* secondary;
};
std::span<const RefusalText> RefusalTexts();
const char* RefusalSecondary(RefusalAftermath aftermath);
