// Media icons of the hosts' drives, drawn here (no artwork is copied)
// and written as .icns files with 32 and 128 pixel images and their masks.
#pragma once

#include "platform/MacTypes.h"

#include <string>
#include <vector>

namespace host {

enum class DriveIconKind { Internal, External, FireWire, USB, SCSI };

// An RGBA picture of a drive, size by size pixels, rows from the top, not
// premultiplied.
std::vector<UInt8> DrawDriveIcon(DriveIconKind kind, int size);

// Writes the icon file; false with *error set on failure.
[[nodiscard]] bool WriteDriveIconFile(DriveIconKind kind, const std::string& path,
                                      std::string* error);

} // namespace host
