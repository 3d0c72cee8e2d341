/*
 * RunList loops: each pass calls drawBehind to repaint what lies under the list and learn where it
 * hangs, draws the framed list, refreshes and reads one key. It stops when a key chooses, cancels
 * or moves to a neighbouring menu. `first`, the top entry shown, lives across passes so the view
 * scrolls only as the highlight needs. Step and FirstEnabled pass over entries that are not
 * enabled.
 */
#include "views/terminal/Lists.h"

#include <curses.h>

#include <algorithm>

#include "views/terminal/Drawing.h"
#include "views/terminal/Keys.h"
#include "views/terminal/Text.h"

namespace terminal {
namespace {

// The next entry that can be chosen from `from` in direction `step`, or
// `from` when there is none.
size_t Step(const std::vector<ListEntry>& entries, size_t from, int step) {
    // With step -1, i wraps past zero to a huge value and fails i < size, ending the loop.
    // Starting from entries.size() with -1 begins at the last entry.
    for (size_t i = from + step; i < entries.size(); i += step) {
        if (entries[i].enabled)
            return i;
    }
    return from;
}

void DrawList(const std::vector<ListEntry>& entries, size_t highlight, const ListAnchor& anchor,
              size_t& first) {
    // Inside width is 3 columns (a blank, the check mark and a blank), then the text, the shortcut
    // with 2 around it, and one trailing column. It is at least minWidth less the frame.
    int inside = std::max(anchor.minWidth - 2, 0);
    for (const ListEntry& entry : entries) {
        int shortcut = entry.shortcut.empty() ? 0 : Width(entry.shortcut) + 2;
        inside = std::max(inside, 3 + Width(entry.text) + shortcut + 1);
    }
    int width = std::min(inside + 2, COLS);
    // A list that would reach the hint line moves up, but not above row 1. It moves left when it
    // would pass the right edge.
    int height = std::min(static_cast<int>(entries.size()) + 2, LINES - 2);
    int top = anchor.row;
    if (top + height > LINES - 1)
        top = std::max(1, LINES - 1 - height);
    int left = std::max(0, std::min(anchor.col, COLS - width));
    size_t shown = static_cast<size_t>(std::max(height - 2, 1));
    // Scrolls so the highlight is shown: with 5 rows shown, first 0 and highlight 7, first becomes
    // 3.
    if (highlight < first)
        first = highlight;
    if (highlight >= first + shown)
        first = highlight + 1 - shown;

    Frame(top, left, height, width, L"", A_NORMAL);
    int body = width - 2;
    for (size_t k = 0; k < shown && first + k < entries.size(); ++k) {
        const ListEntry& entry = entries[first + k];
        int y = top + 1 + static_cast<int>(k);
        if (entry.separator) {
            mvaddch(y, left, ACS_LTEE);
            mvhline(y, left + 1, ACS_HLINE, body);
            mvaddch(y, left + width - 1, ACS_RTEE);
            continue;
        }
        // The left part is padded to the body less the shortcut's width, so shortcuts line up at
        // the right.
        std::wstring right = entry.shortcut.empty() ? L"" : entry.shortcut + L" ";
        std::wstring line =
            Pad(std::wstring(L" ") + (entry.checked ? L"✓" : L" ") + L" " + entry.text,
                body - Width(right)) +
            right;
        attr_t attributes =
            (first + k == highlight ? A_REVERSE : A_NORMAL) | (entry.enabled ? A_NORMAL : A_DIM);
        attron(attributes);
        Put(y, left + 1, line, body);
        attroff(attributes);
    }
    // Arrows on the frame where the list goes on beyond it.
    if (first > 0)
        mvaddch(top, left + width - 2, ACS_UARROW);
    if (first + shown < entries.size())
        mvaddch(top + height - 1, left + width - 2, ACS_DARROW);
}

} // namespace

size_t FirstEnabled(const std::vector<ListEntry>& entries) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].enabled)
            return i;
    }
    return 0;
}

ListOutcome RunList(const std::vector<ListEntry>& entries, size_t highlight,
                    const DrawBehind& drawBehind, bool sideways) {
    size_t first = 0;
    while (true) {
        ListAnchor anchor = drawBehind();
        DrawList(entries, highlight, anchor, first);
        refresh();
        Key key = ReadKey();
        // End of input or any Alt key cancels the list.
        if (InputEnded(key) || key.alt)
            return {ListEnd::cancelled};
        switch (key.code) {
        case KEY_UP:
            highlight = Step(entries, highlight, -1);
            break;
        case KEY_DOWN:
            highlight = Step(entries, highlight, +1);
            break;
        case KEY_HOME:
        case KEY_PPAGE:
            highlight = FirstEnabled(entries);
            break;
        case KEY_END:
        case KEY_NPAGE: {
            // With no entry enabled, Step returns size() and the highlight stays put.
            size_t last = Step(entries, entries.size(), -1);
            if (last < entries.size())
                highlight = last;
            break;
        }
        case kEscape:
        case KEY_F(10):
            return {ListEnd::cancelled};
        case KEY_LEFT:
            if (sideways)
                return {ListEnd::previousMenu};
            break;
        case KEY_RIGHT:
            if (sideways)
                return {ListEnd::nextMenu};
            break;
        case kCtrlL:
            // The next refresh repaints the whole screen.
            clearok(curscr, TRUE);
            break;
        default:
            // FirstEnabled answers 0 even when nothing is enabled, so Enter checks that the
            // highlighted entry exists and is enabled.
            if (IsEnter(key.code) && highlight < entries.size() && entries[highlight].enabled)
                return {ListEnd::chosen, highlight};
            break;
        }
    }
}

} // namespace terminal
