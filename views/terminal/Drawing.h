// Drawing the text interface with curses: text and boxes cut to the screen,
// the menu bar, the hint line, and the scene of visible windows laid out and
// drawn back to front.
#pragma once

#include <curses.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/toolbox/View.h"
#include "views/terminal/TerminalSession.h"
#include "views/terminal/WindowLayout.h"

namespace terminal {

using Hints = std::vector<std::pair<std::wstring, std::wstring>>; // key, what it does

// Text at (y, x), cut to maxWidth columns and to the screen's edge.
void Put(int y, int x, std::wstring_view text, int maxWidth = COLS);

// A box with a title in its top edge; its inside is cleared.
void Frame(int top, int left, int height, int width, std::wstring_view title, attr_t edge);

// Column of a menu's title in the menu bar.
int MenuTitleColumn(const std::vector<toolbox::MenuInfo>& menus, size_t index);

// The controls a person can move to and act on: popups and push buttons.
bool Focusable(const toolbox::ControlInfo& control);

// A visible window as it stands on the screen.
struct ShownWindow {
    toolbox::WindowInfo info;
    WindowLayout layout; // points into info
    int top = 0;         // of the frame
    int left = 0;

    int Row(const PlacedControl& placed) const { return top + 1 + placed.row; }
    int Column(int col) const { return left + 1 + col; }

    const PlacedControl* Find(ControlRef control) const {
        for (const PlacedControl& placed : layout.controls) {
            if (placed.control->control == control)
                return &placed;
        }
        return nullptr;
    }

    // The controls Tab moves between, top to bottom, left to right.
    std::vector<ControlRef> Focusables() const {
        std::vector<ControlRef> controls;
        for (const PlacedControl& placed : layout.controls) {
            bool shown = placed.row < layout.height && placed.width > 0;
            if (Focusable(*placed.control) && shown)
                controls.push_back(placed.control->control);
        }
        return controls;
    }
};

// The menu bar and the visible windows, laid out for the screen as it is.
struct Scene {
    std::vector<toolbox::MenuInfo> menus;
    // Back to front. Moving the scene keeps the windows where they are, so
    // their layouts stay valid; copying it would not.
    std::vector<ShownWindow> windows;

    Scene() = default;
    Scene(Scene&&) = default;
    Scene(const Scene&) = delete;

    const ShownWindow* Front() const { return windows.empty() ? nullptr : &windows.back(); }
};

// The model's scene as it stands now.
Scene TakeScene(const toolbox::Model& model);

// The menu bar (menu openMenu open; -1: none), the scene's windows with focus
// shown in the front one, and the hints on the bottom line.
void DrawScene(const Scene& scene, ControlRef focus, int openMenu, const Hints& hints,
               const TerminalSession& session);

} // namespace terminal
