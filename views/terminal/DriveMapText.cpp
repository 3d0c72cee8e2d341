// The drive map control as rows of text.
#include "views/terminal/DriveMapText.h"

#include <algorithm>
#include <numeric>

#include "views/DriveMapDrawing.h"
#include "views/terminal/Text.h"

namespace terminal {
namespace {

using toolbox::DriveMapCaptions;
using toolbox::DriveMapInfo;
using toolbox::ExtentInfo;
using toolbox::ExtentRole;

// Narrowest a text column of the table gets before the row is cut.
constexpr int kNarrowestColumn = 8;

// The value in decimal digits.
std::wstring Number(UInt64 value) {
    return std::to_wstring(value);
}

// Right-aligns: blanks fill the left, and text wider than `width` is cut. For example, "42" in 5
// columns becomes "   42".
std::wstring Right(const std::wstring& text, int width) {
    return std::wstring(std::max(width - Width(text), 0), L' ') + Fit(text, width);
}

// The table's columns: the role's character, then number, name, type,
// start, end and size, one blank between each.
struct Columns {
    // Each field is the width of its column's widest entry.
    int number = 0, name = 0, type = 0, start = 0, end = 0, size = 0;

    // 2 covers the role's character and its blank, and each later column is preceded by one blank.
    // With widths 1,4,4,1,1,4 the total is 22.
    int Total() const { return 2 + number + 1 + name + 1 + type + 1 + start + 1 + end + 1 + size; }
};

// Starting from the captions' widths keeps the header row within its columns. The end column shows
// the extent's last block: start 2048 with 1024 blocks ends at 3071.
Columns NaturalColumns(const DriveMapInfo& map) {
    const DriveMapCaptions& captions = map.captions;
    Columns columns{Width(Wide(captions.number)), Width(Wide(captions.name)),
                    Width(Wide(captions.type)),   Width(Wide(captions.start)),
                    Width(Wide(captions.end)),    Width(Wide(captions.size))};
    for (const ExtentInfo& extent : map.extents) {
        columns.number = std::max(columns.number, Width(Number(extent.number)));
        columns.name = std::max(columns.name, Width(Wide(drivemap::ExtentName(extent, captions))));
        columns.type = std::max(columns.type, Width(Wide(extent.type)));
        columns.start = std::max(columns.start, Width(Number(extent.start)));
        columns.end = std::max(columns.end, Width(Number(extent.start + extent.blocks - 1)));
        columns.size = std::max(columns.size, Width(Wide(extent.size)));
    }
    return columns;
}

// The columns within width: the type gives way first, then the name.
Columns FittedColumns(const DriveMapInfo& map, int width) {
    Columns columns = NaturalColumns(map);
    // Each column gives up at most what it has above kNarrowestColumn, and a column already
    // narrower gives nothing. For example, 10 over with type 14 takes type to 8, leaving 4, which
    // name 20 gives up to reach 16. Anything still over is cut later by Fit.
    for (int* column : {&columns.type, &columns.name}) {
        int over = columns.Total() - width;
        if (over > 0)
            *column -= std::min(over, std::max(*column - kNarrowestColumn, 0));
    }
    return columns;
}

DriveMapRow TableRow(const Columns& columns, std::wstring glyph, const std::wstring& number,
                     const std::wstring& name, const std::wstring& type, const std::wstring& start,
                     const std::wstring& end, const std::wstring& size) {
    // Numbers are right-aligned and name and type are padded on the right. The row starts with no
    // colour spans.
    return {glyph + L" " + Right(number, columns.number) + L" " + Pad(name, columns.name) + L" " +
                Pad(type, columns.type) + L" " + Right(start, columns.start) + L" " +
                Right(end, columns.end) + L" " + Right(size, columns.size),
            {}};
}

std::vector<DriveMapRow> TableRows(const DriveMapInfo& map, const Columns& columns) {
    std::vector<DriveMapRow> rows;
    for (const ExtentInfo& extent : map.extents) {
        // An extent numbered 0 gets a blank number. Only the role's character, column 0, is
        // coloured.
        DriveMapRow row = TableRow(columns, std::wstring(1, RoleGlyph(extent.role)),
                                   extent.number > 0 ? Number(extent.number) : L"",
                                   Wide(drivemap::ExtentName(extent, map.captions)),
                                   Wide(extent.type), Number(extent.start),
                                   Number(extent.start + extent.blocks - 1), Wide(extent.size));
        row.colours.push_back({0, 1, extent.role});
        rows.push_back(std::move(row));
    }
    return rows;
}

// The drive as the action would leave it, or as it is when the action would
// leave it so: the caption, then the bar.
DriveMapRow BarRow(const DriveMapInfo& map, int width) {
    // A non-empty result means the action changes the drive. The bar then shows the result with
    // the "after" caption, and otherwise the drive as it is with the "now" caption.
    bool changes = !map.result.empty();
    const std::vector<ExtentInfo>& extents = changes ? map.result : map.extents;
    std::wstring caption = Wide(changes ? map.captions.after : map.captions.now);
    int start = Width(caption) + 1;
    // The caption is dropped when it would leave the bar under half the width. At width 40, a
    // 15-column caption leaves 24 and stays, while a 25-column one leaves 14 and goes.
    if (width - start < width / 2) { // too narrow for both: the bar alone
        caption.clear();
        start = 0;
    }
    DriveMapRow row{caption.empty() ? L"" : caption + L" ", {}};
    wchar_t previous = L' ';
    for (const drivemap::BarPiece& piece :
         drivemap::LayOutBar(extents, map.driveBlocks, width - start, 1)) {
        // Pieces with no extent are blank and get no colour span.
        wchar_t glyph = piece.extent != nullptr ? RoleGlyph(piece.extent->role) : L' ';
        // Two volumes side by side stay two: the second in a lower block.
        if (glyph == previous && glyph == RoleGlyph(ExtentRole::volume))
            glyph = L'▇';
        // After a swap, `previous` holds the lower block, so a third adjacent volume is drawn full
        // again: the volumes alternate.
        previous = glyph;
        // Piece columns count from the bar's start, so spans are moved right by `start` to match
        // the row's text.
        row.text.append(piece.end - piece.begin, glyph);
        if (piece.extent != nullptr)
            row.colours.push_back({start + piece.begin, start + piece.end, piece.extent->role});
    }
    return row;
}

// The characters of the roles shown, with their captions, in as many lines
// as the width needs.
std::vector<DriveMapRow> LegendRows(const DriveMapInfo& map, int width) {
    // Roles come from the bar's extents and from the drive as it is, so the table's characters are
    // explained too. Items are joined by two blanks, and an item that would pass `width` starts a
    // new row. An item wider than `width` still stands alone on its row.
    std::vector<DriveMapRow> rows;
    const std::vector<ExtentInfo>& bar = map.result.empty() ? map.extents : map.result;
    for (ExtentRole role : drivemap::RolesOf({&bar, &map.extents})) {
        std::wstring item = std::wstring(1, RoleGlyph(role)) + L" " +
                            Wide(drivemap::RoleCaption(role, map.captions));
        if (rows.empty() || Width(rows.back().text) + 2 + Width(item) > width)
            rows.push_back({});
        DriveMapRow& row = rows.back();
        if (!row.text.empty())
            row.text += L"  ";
        int at = Width(row.text);
        row.colours.push_back({at, at + 1, role});
        row.text += item;
    }
    return rows;
}

} // namespace

// Values outside the cases fall back to the full block.
wchar_t RoleGlyph(ExtentRole role) {
    switch (role) {
    case ExtentRole::map:
        return L'▚';
    case ExtentRole::volume:
        return L'█';
    case ExtentRole::other:
        return L'▆';
    case ExtentRole::free:
        return L'░';
    case ExtentRole::beyondMap:
        return L'▒';
    case ExtentRole::newVolume:
        return L'▓';
    }
    return L'█';
}

// Laying the legend out 65536 columns wide keeps it on one row. The result is the wider of that
// row and the table at its natural widths.
int DriveMapWidth(const DriveMapInfo& map) {
    int legend = 0;
    for (const DriveMapRow& row : LegendRows(map, 1 << 16))
        legend = std::max(legend, Width(row.text));
    return std::max(NaturalColumns(map).Total(), legend);
}

// A width or row count of zero or less gives no rows.
std::vector<DriveMapRow> DriveMapRows(const DriveMapInfo& map, int width, int maxRows) {
    if (width <= 0 || maxRows <= 0)
        return {};
    std::vector<DriveMapRow> legend = LegendRows(map, width);
    Columns columns = FittedColumns(map, width);
    std::vector<DriveMapRow> table = TableRows(map, columns);
    std::vector<std::wstring> outcome = Wrap(Wide(map.outcome), width);
    std::vector<std::wstring> detail =
        map.detail ? Wrap(Wide(*map.detail), width) : std::vector<std::wstring>{};
    // The header row comes only with a table. total() counts the bar row, then the legend, header,
    // table and texts.
    int header = table.empty() ? 0 : 1;
    auto total = [&] {
        return 1 + static_cast<int>(legend.size()) + header + static_cast<int>(table.size()) +
               static_cast<int>(outcome.size() + detail.size());
    };

    // Short of rows: the legend goes (the table shows each role's character
    // beside its extent), then the table's first rows give way to one line
    // that names the entries left out, then the texts are cut.
    if (total() > maxRows)
        legend.clear();
    int over = total() - maxRows;
    // `left` is one more than the rows over, because the replacing line takes a row, and is capped
    // so that one table row stays. With 6 extents and 2 over, rows 1–3 go for "⋮ n1–n3", saving 2.
    // Numbers come from map.extents, since table rows follow the extents one to one.
    if (over > 0 && table.size() >= 2) {
        size_t left = std::min(table.size() - 1, static_cast<size_t>(over) + 1);
        UInt32 first = map.extents.front().number;
        UInt32 last = map.extents[left - 1].number;
        std::wstring gone = L"⋮ " + Number(first) + (left > 1 ? L"–" + Number(last) : L"");
        table.erase(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(left));
        table.insert(table.begin(), {gone, {}});
    }
    // room is what remains for the texts after the bar, header and table.
    int room = maxRows - (1 + header + static_cast<int>(table.size()));
    if (total() > maxRows) {
        // When detail exists it is offered half the room, at least one line. Outcome is offered
        // the rest, at least one line, and detail then gets whatever outcome left. With room 5,
        // outcome is offered 3.
        int detailRoom = detail.empty() ? 0 : std::max(room / 2, 1);
        outcome = WrapInto(Wide(map.outcome), width, std::max(room - detailRoom, 1));
        if (!detail.empty())
            detail = WrapInto(Wide(*map.detail), width,
                              std::max(room - static_cast<int>(outcome.size()), 0));
    }

    // Rows go in order: bar, legend, header, table, outcome, detail.
    std::vector<DriveMapRow> rows{BarRow(map, width)};
    rows.insert(rows.end(), legend.begin(), legend.end());
    if (header)
        rows.push_back(TableRow(columns, L" ", Wide(map.captions.number), Wide(map.captions.name),
                                Wide(map.captions.type), Wide(map.captions.start),
                                Wide(map.captions.end), Wide(map.captions.size)));
    rows.insert(rows.end(), table.begin(), table.end());
    for (const auto* lines : {&outcome, &detail}) {
        for (const std::wstring& line : *lines)
            rows.push_back({line, {}});
    }
    // The texts' one-line minimums can still pass maxRows, so the tail is cut. Each row is then
    // fitted to width, which cuts table rows still too wide after FittedColumns.
    if (static_cast<int>(rows.size()) > maxRows)
        rows.resize(maxRows);
    for (DriveMapRow& row : rows)
        row.text = Fit(row.text, width);
    return rows;
}

} // namespace terminal
