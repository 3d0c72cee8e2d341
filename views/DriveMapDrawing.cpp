// Drive maps to scale, and the names of their parts.
#include "views/DriveMapDrawing.h"

#include <algorithm>
#include <numeric>

namespace drivemap {
namespace {

// A stretch of the drive in blocks: one extent's visible part, or a gap when extent is null.
struct Span {
    const toolbox::ExtentInfo* extent;
    UInt64 blocks;
};

// The drive from block 0 to its end as extents and the gaps between them.
std::vector<Span> Spans(const std::vector<toolbox::ExtentInfo>& extents, UInt64 driveBlocks) {
    // Pointers are sorted rather than the extents themselves. stable_sort keeps extents of equal
    // start in their given order, so the first one listed is drawn and a later one with the same
    // start is hidden under it.
    std::vector<const toolbox::ExtentInfo*> ordered;
    for (const toolbox::ExtentInfo& extent : extents)
        ordered.push_back(&extent);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto* a, const auto* b) { return a->start < b->start; });
    std::vector<Span> spans;
    UInt64 at = 0;
    for (const toolbox::ExtentInfo* extent : ordered) {
        // Ends past the drive are cut at driveBlocks. With a drive of 100 blocks, an extent at 90
        // of 20 blocks ends at 100.
        UInt64 end = std::min(extent->start + std::min(extent->blocks, driveBlocks), driveBlocks);
        // Raising start to `at` drops whatever the extents before already cover. If the previous
        // one ended at 50, an extent over 40..70 becomes a span over 50..70.
        UInt64 start = std::max(extent->start, at);
        if (start >= end)
            continue; // off the drive, or wholly under the extent before it
        if (start > at)
            spans.push_back({nullptr, start - at});
        spans.push_back({extent, end - start});
        at = end;
    }
    // The blocks after the last extent become a closing gap, so the spans always reach
    // driveBlocks.
    if (at < driveBlocks)
        spans.push_back({nullptr, driveBlocks - at});
    return spans;
}

} // namespace

const std::string& RoleCaption(toolbox::ExtentRole role,
                               const toolbox::DriveMapCaptions& captions) {
    switch (role) {
    case toolbox::ExtentRole::map:
        return captions.map;
    case toolbox::ExtentRole::volume:
        return captions.volume;
    case toolbox::ExtentRole::other:
        return captions.other;
    case toolbox::ExtentRole::free:
        return captions.free;
    case toolbox::ExtentRole::beyondMap:
        return captions.beyondMap;
    case toolbox::ExtentRole::newVolume:
        return captions.newVolume;
    }
    // Reached only for a role value outside the listed enumerators.
    return captions.volume;
}

const std::string& ExtentName(const toolbox::ExtentInfo& extent,
                              const toolbox::DriveMapCaptions& captions) {
    return extent.name.empty() ? RoleCaption(extent.role, captions) : extent.name;
}

std::vector<toolbox::ExtentRole>
RolesOf(std::initializer_list<const std::vector<toolbox::ExtentInfo>*> lists) {
    std::vector<toolbox::ExtentRole> roles;
    for (toolbox::ExtentRole role : kRoles) {
        bool found = false;
        for (const auto* list : lists) {
            // Once a role is found in one list, the `||` skips scanning the remaining lists.
            found = found || std::any_of(list->begin(), list->end(), [role](const auto& extent) {
                        return extent.role == role;
                    });
        }
        if (found)
            roles.push_back(role);
    }
    return roles;
}

std::vector<BarPiece> LayOutBar(const std::vector<toolbox::ExtentInfo>& extents, UInt64 driveBlocks,
                                int units, int minUnits) {
    std::vector<Span> spans = Spans(extents, driveBlocks);
    // With driveBlocks 0 every extent yields start >= end, so spans is empty. The division by
    // driveBlocks below is then never reached.
    if (spans.empty() || units <= 0)
        return {};
    int extentCount = static_cast<int>(std::count_if(
        spans.begin(), spans.end(), [](const Span& span) { return span.extent != nullptr; }));
    // The minimum is lowered so that the extents' minimums together fit the bar. For example, 10
    // units, 4 extents and minUnits 3 gives clamp(2, 0, 3) = 2.
    minUnits = std::clamp(extentCount > 0 ? units / extentCount : 0, 0, minUnits);

    // Each span's share rounded down, but never under its minimum.
    std::vector<int> widths;
    std::vector<double> remainders;
    for (const Span& span : spans) {
        // Each span's exact share of the bar. For example, 1000 blocks of a 4000-block drive on
        // 100 units is 25.0, so its width is 25 with remainder 0.
        double share = static_cast<double>(span.blocks) * units / static_cast<double>(driveBlocks);
        int width = static_cast<int>(share);
        remainders.push_back(share - width);
        widths.push_back(std::max(width, span.extent != nullptr ? minUnits : 0));
    }
    auto floorOf = [&](size_t i) { return spans[i].extent != nullptr ? minUnits : 0; };
    int total = std::accumulate(widths.begin(), widths.end(), 0);
    // Units left over go to the largest remainders; units too many come off
    // the widest spans that can spare them.
    while (total < units) {
        // Taking 1 off the chosen remainder puts that span behind the others. Leftover units
        // therefore go one per span, in order of remainder; ties go to the leftmost.
        size_t best = std::max_element(remainders.begin(), remainders.end()) - remainders.begin();
        ++widths[best];
        remainders[best] -= 1.0;
        ++total;
    }
    while (total > units) {
        size_t widest = 0;
        for (size_t i = 1; i < widths.size(); ++i) {
            // Spare is the width above a span's floor (minUnits for extents, 0 for gaps). Because
            // minUnits was clamped to units / extentCount, the floors sum to at most units. So
            // while total exceeds units, some span has spare to give.
            if (widths[i] - floorOf(i) > widths[widest] - floorOf(widest))
                widest = i;
        }
        --widths[widest];
        --total;
    }

    std::vector<BarPiece> pieces;
    int at = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        // Spans left at zero width are not emitted, but the pieces still start where they should,
        // since `at` advances by the width anyway.
        if (widths[i] > 0)
            pieces.push_back({spans[i].extent, at, at + widths[i]});
        at += widths[i];
    }
    return pieces;
}

} // namespace drivemap
