/*
 * Checks the outcome alert table against each MapOutcome listed below. Every outcome except
 * readyToHandOver has an alert that FindOutcomeAlert finds. Only alreadyUpdated and accepted are
 * kind 1, the rest are kind 0, and only accepted has a secondary text.
 */
#include "app/OutcomeAlerts.h"

#include <gtest/gtest.h>

#include <iterator>

TEST(MapOutcomes, EveryOutcomeButTheHandOverHasOneAlert) {
    const MapOutcome all[] = {
        MapOutcome::readFailed,
        MapOutcome::driveBusy,
        MapOutcome::noValidMap,
        MapOutcome::damagedMap,
        MapOutcome::lastPartitionNotFree,
        MapOutcome::alreadyUpdated,
        MapOutcome::driveTooLarge,
        MapOutcome::noRoomForEntry,
        MapOutcome::notEnoughFreeSpace,
        MapOutcome::freeOverlapsPartition,
        MapOutcome::readyToHandOver,
        MapOutcome::accepted,
        MapOutcome::refused,
    };
    // With one alert found for each listed outcome but readyToHandOver, this equal count leaves no
    // room for entries beyond those twelve.
    EXPECT_EQ(MapOutcomeAlerts().size(), std::size(all) - 1);
    for (MapOutcome outcome : all) {
        const OutcomeAlert* alert = FindOutcomeAlert(outcome);
        if (outcome == MapOutcome::readyToHandOver) {
            EXPECT_EQ(alert, nullptr);
            continue;
        }
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->outcome, outcome);
        const bool note = outcome == MapOutcome::alreadyUpdated || outcome == MapOutcome::accepted;
        EXPECT_EQ(alert->kind, note ? 1 : 0);
        EXPECT_EQ(alert->secondary != nullptr, outcome == MapOutcome::accepted);
    }
}
