// The drive map control on the desktop: the drive drawn to scale as a bar
// of its extents as a partition editor draws it, a second bar for the drive
// as the window's action would leave it, a legend of the colours, the table
// of the extents and what the action would do. Colours are chosen to read
// on light and dark palettes alike, and every part has a name a screen
// reader can speak. Without content it shows nothing.
#pragma once

#include "views/qt/ControlWidgets.h"

namespace qtview {

// The control's widget; its parts are named "now" and "after" (the bars),
// "legend", "table", "outcome" and "detail".
ControlWidget* MakeDriveMapWidget(QWidget* parent);

} // namespace qtview
