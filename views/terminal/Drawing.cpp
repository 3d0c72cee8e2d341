/*
 * Paints the text interface with curses. TakeScene takes the model's visible windows, orders them
 * back to front, lays each out for the screen and centres it. DrawScene then erases the screen and
 * paints the menu bar, each window in turn so that nearer windows cover those behind, and the hint
 * line. Put and Frame cut every piece of text and every box to the screen's edge. Only the front
 * window is given the focus to show.
 */
#include "views/terminal/Drawing.h"

#include <algorithm>

#include "platform/toolbox/Controls.h"
#include "views/terminal/Text.h"

namespace terminal {
namespace {

// Hints go on the bottom line as a bold key, one blank and its action, with three columns between
// hints. A hint that does not fit ends the line, so no later hint is shown. For example,
// "F1"/"Help" is 7 columns wide from x=1, so the next hint starts at 11.
void DrawHints(const Hints& hints) {
    int y = LINES - 1;
    move(y, 0);
    clrtoeol();
    int x = 1;
    for (const auto& [key, action] : hints) {
        int width = Width(key) + 1 + Width(action);
        if (x + width > COLS)
            break;
        attron(A_BOLD);
        Put(y, x, key);
        attroff(A_BOLD);
        Put(y, x + Width(key) + 1, action);
        x += width + 3;
    }
}

// The menu bar on the top line; the open menu's title stands out.
void DrawMenuBar(const std::vector<toolbox::MenuInfo>& menus, int open) {
    // The whole top line is reversed first. Only the open menu's title is written without reverse,
    // and each title has a blank on either side.
    attron(A_REVERSE);
    mvhline(0, 0, ' ', COLS);
    for (size_t i = 0; i < menus.size(); ++i) {
        if (static_cast<int>(i) == open)
            attroff(A_REVERSE);
        Put(0, MenuTitleColumn(menus, i), L" " + Wide(menus[i].title) + L" ");
        attron(A_REVERSE);
    }
    attroff(A_REVERSE);
}

// The frame is two rows and two columns larger than the layout, so Row and Column put controls one
// cell inside the border.
void DrawWindow(const ShownWindow& shown, ControlRef focus, const TerminalSession& session) {
    const WindowLayout& layout = shown.layout;
    Frame(shown.top, shown.left, layout.height + 2, layout.width + 2, Wide(shown.info.title),
          A_NORMAL);
    for (const PlacedControl& placed : layout.controls) {
        const toolbox::ControlInfo& control = *placed.control;
        int y = shown.Row(placed);
        if (!placed.label.empty())
            Put(y, shown.Column(placed.col), placed.label, layout.width - placed.col);

        attr_t attributes = A_NORMAL;
        // Icons take the session's icon colour. Only focusable controls are dimmed when inactive
        // or reversed when they hold the focus.
        if (control.kind == kControlKindIcon)
            attributes = session.IconAttributes();
        if (Focusable(control)) {
            if (!control.active)
                attributes |= A_DIM;
            if (control.control == focus)
                attributes |= A_REVERSE;
        }
        // Rows are cut to the window's inside height below the control's row, and columns to what
        // is left right of its body column.
        int rows = std::min(static_cast<int>(placed.lines.size()), layout.height - placed.row);
        int room = layout.width - placed.BodyColumn();
        attron(attributes);
        for (int i = 0; i < rows; ++i)
            Put(y + i, shown.Column(placed.BodyColumn()), placed.lines[i], room);
        attroff(attributes);
        // Colours go on after the text: mvchgat changes the attributes of cells already written
        // without rewriting them. The colour's pair number is passed apart from its other
        // attributes, and each span is cut to the room.
        for (int i = 0; i < rows && i < static_cast<int>(placed.colours.size()); ++i) {
            for (const RoleSpan& span : placed.colours[i]) {
                attr_t colour = session.RoleAttributes(span.role);
                int columns = std::min(span.end, room) - span.begin;
                if (columns > 0 && y + i < LINES)
                    mvchgat(y + i, shown.Column(placed.BodyColumn()) + span.begin, columns,
                            colour & ~A_COLOR, PAIR_NUMBER(colour), nullptr);
            }
        }
    }
}

} // namespace

// Text starting off the screen is skipped entirely. Otherwise it is cut to the smaller of maxWidth
// and the columns left before the right edge, for example 3 columns when x is COLS-3.
void Put(int y, int x, std::wstring_view text, int maxWidth) {
    if (y < 0 || y >= LINES || x < 0 || x >= COLS)
        return;
    std::wstring shown = Fit(text, std::min(maxWidth, COLS - x));
    mvaddnwstr(y, x, shown.c_str(), static_cast<int>(shown.size()));
}

// Boxes under 2 rows or 2 columns draw nothing. The inside is blanked before the edges are drawn
// in `edge`.
void Frame(int top, int left, int height, int width, std::wstring_view title, attr_t edge) {
    if (height < 2 || width < 2)
        return;
    for (int row = top + 1; row < top + height - 1; ++row)
        mvhline(row, left + 1, ' ', width - 2);
    int bottom = top + height - 1;
    int right = left + width - 1;
    attron(edge);
    mvaddch(top, left, ACS_ULCORNER);
    mvhline(top, left + 1, ACS_HLINE, width - 2);
    mvaddch(top, right, ACS_URCORNER);
    mvvline(top + 1, left, ACS_VLINE, height - 2);
    mvvline(top + 1, right, ACS_VLINE, height - 2);
    mvaddch(bottom, left, ACS_LLCORNER);
    mvhline(bottom, left + 1, ACS_HLINE, width - 2);
    mvaddch(bottom, right, ACS_LRCORNER);
    // The title is fitted to width-6, leaving room for the corners and its two blanks, and centred
    // in the top edge.
    if (!title.empty() && width > 6) {
        std::wstring shown = L" " + Fit(title, width - 6) + L" ";
        Put(top, left + (width - Width(shown)) / 2, shown);
    }
    attroff(edge);
}

// Each earlier title adds its width plus 3: its two blanks and a gap. With "File" and "Edit",
// index 1 sits at 1+4+3=8. An index past the end sums every title.
int MenuTitleColumn(const std::vector<toolbox::MenuInfo>& menus, size_t index) {
    int x = 1;
    for (size_t i = 0; i < index && i < menus.size(); ++i)
        x += Width(Wide(menus[i].title)) + 3;
    return x;
}

bool Focusable(const toolbox::ControlInfo& control) {
    return control.kind == kControlKindPopupButton || control.kind == kControlKindPushButton;
}

Scene TakeScene(const toolbox::Model& model) {
    Scene scene;
    scene.menus = model.MenuBar();
    std::vector<toolbox::WindowInfo> windows = model.Windows(); // front first
    // The model lists windows front first. Walking it backwards stores them back to front, so
    // Scene::Front, the last window, is the front one. Hidden windows are dropped.
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        if (window->visible)
            scene.windows.push_back({std::move(*window), {}, 0, 0});
    }
    // Centred between the menu bar and the hint line.
    for (ShownWindow& shown : scene.windows) {
        // The width leaves out two border columns. The height leaves out the menu bar, the hint
        // line and two border rows. With LINES=24 and a layout 10 high, the frame is 12 and top =
        // 1+(22-12)/2 = 6.
        shown.layout = LayOutWindow(shown.info, COLS - 2, LINES - 4);
        int height = shown.layout.height + 2;
        int width = shown.layout.width + 2;
        shown.top = 1 + std::max(0, (LINES - 2 - height) / 2);
        shown.left = std::max(0, (COLS - width) / 2);
    }
    return scene;
}

// Erasing first means nothing from the last draw survives. Windows are drawn back to front, and
// only the front one gets `focus`.
void DrawScene(const Scene& scene, ControlRef focus, int openMenu, const Hints& hints,
               const TerminalSession& session) {
    erase();
    DrawMenuBar(scene.menus, openMenu);
    for (const ShownWindow& shown : scene.windows)
        DrawWindow(shown, &shown == scene.Front() ? focus : nullptr, session);
    DrawHints(hints);
}

} // namespace terminal
