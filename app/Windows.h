// The application's two windows and the handlers through which every user
// action reaches the rest of the program.
#pragma once

#include "app/StartUp.h"
#include "platform/toolbox/ToolboxTypes.h"

extern WindowRef gMainWindow;
extern WindowRef gAboutWindow;
// "unknownDevice.icns" in the Resources folder; empty when it does not fit.
extern char gPathToUnknownIcon[kPathBufferSize];

// Creates both windows from the interface file, fills their icons, shows the
// main window with no drive chosen (ShowNoDriveChosen) and installs the three
// handlers below. Answers the status of the last handler installation.
OSStatus CreateAllWindows();

// Keeps the texts that static texts 1 and 2 of the main window have now, just
// made from the interface file, for ShowNoDriveChosen. CreateAllWindows calls it.
void SaveStartUpDriveTexts();
// Shows the main window as start-up leaves it, with no drive chosen: static
// texts 1 and 2 back to the texts SaveStartUpDriveTexts kept, the drive icon
// slot ('icn3') released and the unknown-device icon (gPathToUnknownIcon)
// registered in it and shown in icon control 3 (no icon when that fails), the
// drive map ('dmap', 1) empty and push button 1 inactive.
void ShowNoDriveChosen();

// The About command shows the About window; application (de)activation is
// taken; everything else goes on to standard handling.
OSStatus DoAppCommandProcess(EventHandlerCallRef nextHandler, EventRef event, void* userData);
// Closing the main window ends the event loop; a hit on push button 1 extends
// the chosen drive's map (and, when the program goes on, previews the drive
// anew), a hit on the popup chooses a drive.
OSStatus MainWindowEventHandler(EventHandlerCallRef nextHandler, EventRef event, void* userData);
// Closing the About window (given as userData) hides it.
OSStatus AboutWindowEventHandler(EventHandlerCallRef nextHandler, EventRef event, void* userData);
