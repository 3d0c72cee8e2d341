// What the views that draw a drive map control share: where its extents
// stand along a bar drawn to the drive's scale, in whole units (pixels,
// character cells), and what each extent and role is called. It needs
// nothing of the program, so the desktop view's module holds it too.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/toolbox/View.h"

namespace drivemap {

// The roles in the order a legend lists them.
inline constexpr toolbox::ExtentRole kRoles[] = {
    toolbox::ExtentRole::map,  toolbox::ExtentRole::volume,    toolbox::ExtentRole::other,
    toolbox::ExtentRole::free, toolbox::ExtentRole::beyondMap, toolbox::ExtentRole::newVolume};

const std::string& RoleCaption(toolbox::ExtentRole role, const toolbox::DriveMapCaptions& captions);

// An extent's name, or its role's caption when it has none.
const std::string& ExtentName(const toolbox::ExtentInfo& extent,
                              const toolbox::DriveMapCaptions& captions);

// The roles that extents among these lists have, in legend order.
std::vector<toolbox::ExtentRole>
RolesOf(std::initializer_list<const std::vector<toolbox::ExtentInfo>*> lists);

// A bar: each extent in its place on the drive, the blocks no extent covers
// as gaps between them, every extent at least a few units wide so that the
// map's own partition of a few dozen blocks stays in sight on a drive of
// millions.
struct BarPiece {
    const toolbox::ExtentInfo* extent = nullptr; // null: blocks no extent covers
    int begin = 0;                               // first unit
    int end = 0;                                 // one past the last
};

// The pieces of a bar of `units` units over the drive's driveBlocks blocks,
// left to right, together exactly `units` wide. Extents are taken in the
// order of their start; where one overlaps the one before, only what lies
// beyond that one is drawn. Extents get at least minUnits each while the bar
// has room for that; gaps may shrink to nothing.
std::vector<BarPiece> LayOutBar(const std::vector<toolbox::ExtentInfo>& extents, UInt64 driveBlocks,
                                int units, int minUnits);

} // namespace drivemap
