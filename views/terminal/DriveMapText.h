// The drive map control in character cells: one line of the drive drawn to
// scale (as the window's action would leave it, when it would change the
// drive), a legend of the line's characters, the table of the drive's
// extents as they are, and what the action would do. Where the rows run
// short, the legend goes first, then the table's first rows give way to a
// line that counts them, and the texts are cut last.
#pragma once

#include <string>
#include <vector>

#include "platform/toolbox/View.h"

namespace terminal {

// Columns of a line drawn in a role's colour.
struct RoleSpan {
    int begin = 0;
    int end = 0; // one past the last
    toolbox::ExtentRole role = toolbox::ExtentRole::volume;
};

struct DriveMapRow {
    std::wstring text;
    std::vector<RoleSpan> colours;
};

// The character a role is drawn with, in the bar, the legend and the table.
wchar_t RoleGlyph(toolbox::ExtentRole role);

// Columns the map would like: its table and its legend on one line each.
int DriveMapWidth(const toolbox::DriveMapInfo& map);

// The map in rows of at most `width` columns, at most maxRows of them.
std::vector<DriveMapRow> DriveMapRows(const toolbox::DriveMapInfo& map, int width, int maxRows);

} // namespace terminal
