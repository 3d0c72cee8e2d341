// What the push button does: extends the chosen drive's map and tells the
// user how that ended.
#pragma once

// The whole operation for the chosen drive: locks its device against other
// partitioning tools, reads blocks 0 to 63 into the buffer, extends the map,
// hands it to the driver, lets go of the lock and tells the user the outcome
// in an alert. After the driver has accepted the map and the user has
// dismissed the alert, the process ends.
void FixPartitionMap();
