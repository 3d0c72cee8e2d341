// The preview of what the push button would do, shown in the main window's
// drive map control ('dmap', 1): the chosen drive's map with the capacity
// beyond its end, and the new volume the button would make or the message
// it would give.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

#include <span>

// Reads the map area of the chosen drive (gActiveDrive, open on
// gUnixReadFileRef), works out what the button would do and shows it in the
// window's drive map control. Does nothing while no drive is chosen.
void ShowChosenDrivePreview(WindowRef window);

// Empties the window's drive map control.
void ClearDrivePreview(WindowRef window);

// The keys of every text the preview looks up in the strings table, besides
// the messages of the outcomes and the damage texts.
std::span<const char* const> MapPreviewTexts();
