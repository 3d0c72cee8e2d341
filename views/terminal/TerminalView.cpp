// The text interface's view: the main loop that draws the model and turns
// keys into the person's actions, the popups and menus it opens, and alerts.
#include "views/terminal/TerminalView.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/toolbox/Controls.h"
#include "views/terminal/AlertBox.h"
#include "views/terminal/Drawing.h"
#include "views/terminal/Keys.h"
#include "views/terminal/Lists.h"
#include "views/terminal/TerminalSession.h"
#include "views/terminal/Text.h"
#include "views/terminal/WindowLayout.h"

namespace terminal {
namespace {

// Command code that marks a menu item as Quit; Ctrl-Q, the Ctrl-Q hint and the shortcut shown in
// menus all look for items carrying it.
constexpr MenuCommand kQuitCommand = 'quit';

// Keeps one terminal session and the focused control across passes of the loop, so focus survives
// redraws while the front window stays the same.
class TerminalView final : public toolbox::View {
  public:
    void RunEventLoop(toolbox::Model& model) override;
    DialogItemIndex RunAlert(toolbox::Model& model, const toolbox::AlertInfo& alert) override;
    void Close(toolbox::Model&) override { session_.Leave(); }

  private:
    void HandleKey(toolbox::Model& model, const Scene& scene, const Key& key);
    Hints MainHints(const Scene& scene) const;
    void OpenPopup(toolbox::Model& model, const toolbox::ControlInfo& popup);
    void OpenMenus(toolbox::Model& model);

    TerminalSession session_;
    // May name a control that is gone; RunEventLoop moves it to the first focusable control
    // whenever it is not in the front window's list.
    ControlRef focus_ = nullptr; // in the front window
};

// Only enabled items count, so the Ctrl-Q hint appears just when Ctrl-Q would do something.
bool HasQuitCommand(const std::vector<toolbox::MenuInfo>& menus) {
    for (const toolbox::MenuInfo& menu : menus) {
        for (const toolbox::MenuItemInfo& item : menu.items) {
            if (item.command == kQuitCommand && item.enabled)
                return true;
        }
    }
    return false;
}

// Picks the first enabled item with the command, menu by menu in menu-bar order; the model takes
// 1-based item numbers, so i = 2 becomes item 3. Nothing happens when no item matches.
void ChooseCommand(toolbox::Model& model, MenuCommand command) {
    for (const toolbox::MenuInfo& menu : model.MenuBar()) {
        for (size_t i = 0; i < menu.items.size(); ++i) {
            if (menu.items[i].command == command && menu.items[i].enabled) {
                model.ChooseMenuItem(menu.menu, static_cast<MenuItemIndex>(i + 1));
                return;
            }
        }
    }
}

// What a person does when they walk away: close the windows, front first,
// until the program ends or none is left.
void CloseAllWindows(toolbox::Model& model) {
    // The loop stops once the program has ended, since closing one window can end it; hidden
    // windows are passed over.
    for (const toolbox::WindowInfo& window : model.Windows()) {
        if (!model.EventLoopRunning())
            return;
        if (window.visible)
            model.CloseWindow(window.window);
    }
}

void TerminalView::RunEventLoop(toolbox::Model& model) {
    // Without a terminal the windows are closed as if the person walked away, so the program can
    // end instead of waiting for keys that never come.
    if (!session_.Enter()) {
        CloseAllWindows(model);
        return;
    }
    while (model.EventLoopRunning()) {
        // The scene is taken afresh each pass because every handled key may change the model.
        Scene scene = TakeScene(model);
        const ShownWindow* front = scene.Front();
        std::vector<ControlRef> focusables =
            front ? front->Focusables() : std::vector<ControlRef>{};
        // After the front window changes, focus falls to its first focusable control; with none,
        // focus_ is left as it was.
        if (!focusables.empty() &&
            std::find(focusables.begin(), focusables.end(), focus_) == focusables.end())
            focus_ = focusables.front();
        // -1 means no menu is open; OpenMenus passes the open menu's index here instead.
        DrawScene(scene, focus_, -1, MainHints(scene), session_);
        refresh();

        Key key = ReadKey();
        // End of input counts as walking away: the windows close and the loop ends.
        if (InputEnded(key)) {
            CloseAllWindows(model);
            break;
        }
        HandleKey(model, scene, key);
    }
    // Reached on every exit from the loop, so the terminal is always given back.
    session_.Leave();
}

// Hints run from the focused control's keys, then menus, closing and quitting, each shown only
// when it applies.
Hints TerminalView::MainHints(const Scene& scene) const {
    Hints hints;
    const ShownWindow* front = scene.Front();
    if (front != nullptr && !front->Focusables().empty()) {
        const PlacedControl* focused = front->Find(focus_);
        bool popup = focused != nullptr && focused->control->kind == kControlKindPopupButton;
        hints = {{L"Tab", L"Next"}, {L"Enter", popup ? L"Open list" : L"Press"}};
    } else if (front != nullptr) {
        hints = {{L"Enter/Esc", L"Close"}};
    }
    if (!scene.menus.empty())
        hints.push_back({L"F10", L"Menu"});
    if (front != nullptr)
        hints.push_back({L"Ctrl-W", L"Close window"});
    if (HasQuitCommand(scene.menus))
        hints.push_back({L"Ctrl-Q", L"Quit"});
    return hints;
}

void TerminalView::HandleKey(toolbox::Model& model, const Scene& scene, const Key& key) {
    // Alt with any key, or F10, opens the menus before any other key handling.
    if (key.alt || key.code == KEY_F(10)) {
        OpenMenus(model);
        return;
    }
    const ShownWindow* front = scene.Front();
    std::vector<ControlRef> focusables = front ? front->Focusables() : std::vector<ControlRef>{};
    switch (key.code) {
    case kCtrlQ:
        ChooseCommand(model, kQuitCommand);
        return;
    case kCtrlW:
        if (front != nullptr)
            model.CloseWindow(front->info.window);
        return;
    case kCtrlL:
        // Marks the whole screen for repainting; the next pass of the loop draws and refreshes it.
        clearok(curscr, TRUE);
        return;
    case '\t':
    case KEY_BTAB:
        if (!focusables.empty()) {
            auto at = std::find(focusables.begin(), focusables.end(), focus_);
            // A focus missing from the list counts as index 0. Backward steps add count - 1 modulo
            // count: with 3 controls at index 0, Shift-Tab gives (0 + 2) % 3 = 2.
            size_t index = at == focusables.end() ? 0 : at - focusables.begin();
            size_t count = focusables.size();
            focus_ = focusables[(index + (key.code == '\t' ? 1 : count - 1)) % count];
        }
        return;
    case kEscape:
        // Windows without controls to move between close with Esc; the main
        // panel ignores it.
        if (front != nullptr && focusables.empty())
            model.CloseWindow(front->info.window);
        return;
    default:
        break;
    }
    // Past this point only Enter and space act, and only on a front window.
    if (front == nullptr || !(IsEnter(key.code) || key.code == ' '))
        return;
    // A window without controls closes on Enter; space does nothing there.
    if (focusables.empty()) {
        if (IsEnter(key.code))
            model.CloseWindow(front->info.window);
        return;
    }
    const PlacedControl* focused = front->Find(focus_);
    if (focused == nullptr)
        return;
    // Popups go to OpenPopup, which itself ignores inactive ones; other controls are clicked only
    // when active.
    if (focused->control->kind == kControlKindPopupButton)
        OpenPopup(model, *focused->control);
    else if (focused->control->active)
        model.ClickControl(focus_);
}

void TerminalView::OpenPopup(toolbox::Model& model, const toolbox::ControlInfo& popup) {
    if (!popup.active)
        return;
    std::vector<ListEntry> entries;
    for (size_t i = 0; i < popup.menu.items.size(); ++i) {
        const toolbox::MenuItemInfo& item = popup.menu.items[i];
        entries.push_back({Wide(item.text), L"", item.separator, item.enabled,
                           static_cast<size_t>(popup.value) == i + 1});
    }
    // A value of 0 or less becomes 0; if that item is out of range or disabled, the highlight
    // starts on the first enabled entry.
    size_t current = static_cast<size_t>(std::max<int>(popup.value, 1) - 1);
    size_t highlight =
        current < entries.size() && entries[current].enabled ? current : FirstEnabled(entries);
    ControlRef control = popup.control;
    const Hints hints = {{L"↑↓", L"Move"}, {L"Enter", L"Choose"}, {L"Esc", L"Cancel"}};
    // Redraws the scene for each frame of the list and finds where the list opens: one row below
    // the popup, at its body column, as wide as its button line. When no window shows the control,
    // the anchor keeps its defaults.
    DrawBehind drawBehind = [&]() {
        Scene scene = TakeScene(model);
        DrawScene(scene, focus_, -1, hints, session_);
        ListAnchor anchor;
        for (const ShownWindow& shown : scene.windows) {
            if (const PlacedControl* placed = shown.Find(control)) {
                anchor = {shown.Row(*placed) + 1, shown.Column(placed->BodyColumn()),
                          placed->lines.empty() ? 0 : Width(placed->lines.front())};
            }
        }
        return anchor;
    };
    ListOutcome outcome = RunList(entries, highlight, drawBehind, false);
    if (outcome.end == ListEnd::chosen)
        model.ChoosePopupItem(control, static_cast<MenuItemIndex>(outcome.index + 1));
}

void TerminalView::OpenMenus(toolbox::Model& model) {
    // Taken once, so left and right move through the same menus for as long as the menu is open.
    std::vector<toolbox::MenuInfo> menus = model.MenuBar();
    size_t index = 0;
    // With an empty menu bar nothing opens.
    while (index < menus.size()) {
        const toolbox::MenuInfo& menu = menus[index];
        std::vector<ListEntry> entries;
        for (const toolbox::MenuItemInfo& item : menu.items)
            entries.push_back({Wide(item.text), item.command == kQuitCommand ? L"Ctrl-Q" : L"",
                               item.separator, item.enabled, false});
        Hints hints = {{L"↑↓", L"Move"}, {L"Enter", L"Choose"}, {L"Esc", L"Cancel"}};
        if (menus.size() > 1)
            hints.push_back({L"←→", L"Menus"});
        DrawBehind drawBehind = [&]() {
            DrawScene(TakeScene(model), nullptr, static_cast<int>(index), hints, session_);
            return ListAnchor{1, MenuTitleColumn(menus, index), 0};
        };
        ListOutcome outcome = RunList(entries, FirstEnabled(entries), drawBehind, true);
        switch (outcome.end) {
        case ListEnd::previousMenu:
            // Wraps around: at index 0 of 3 menus, left gives (0 + 3 - 1) % 3 = 2.
            index = (index + menus.size() - 1) % menus.size();
            break;
        case ListEnd::nextMenu:
            index = (index + 1) % menus.size();
            break;
        case ListEnd::chosen:
            model.ChooseMenuItem(menu.menu, static_cast<MenuItemIndex>(outcome.index + 1));
            return;
        case ListEnd::cancelled:
            return;
        }
    }
}

DialogItemIndex TerminalView::RunAlert(toolbox::Model& model, const toolbox::AlertInfo& alert) {
    // With no buttons or no terminal the default button is answered without asking.
    if (alert.buttons.empty() || !session_.Enter())
        return alert.defaultButton;
    // Focus starts on the default button, or on the last button when none matches.
    size_t focused = alert.buttons.size() - 1;
    for (size_t i = 0; i < alert.buttons.size(); ++i) {
        if (alert.buttons[i].item == alert.defaultButton)
            focused = i;
    }
    size_t count = alert.buttons.size();
    while (true) {
        Hints hints = {{L"Enter", Wide(alert.buttons[focused].label)}};
        if (count > 1)
            hints.push_back({L"←→", L"Buttons"});
        if (alert.cancelButton != 0)
            hints.push_back({L"Esc", L"Cancel"});
        DrawScene(TakeScene(model), nullptr, -1, hints, session_);
        DrawAlert(alert, focused, session_);
        refresh();

        Key key = ReadKey();
        // End of input answers with the default button, as an alert with no terminal does.
        if (InputEnded(key))
            return alert.defaultButton;
        // Alt keys are ignored here; there is no menu to open over an alert.
        if (key.alt)
            continue;
        if (IsEnter(key.code) || key.code == ' ')
            return alert.buttons[focused].item;
        switch (key.code) {
        case kEscape:
            // Esc does nothing when the alert has no cancel button.
            if (alert.cancelButton != 0)
                return alert.cancelButton;
            break;
        case KEY_LEFT:
        case KEY_BTAB:
            focused = (focused + count - 1) % count;
            break;
        case KEY_RIGHT:
        case '\t':
            focused = (focused + 1) % count;
            break;
        case kCtrlL:
            clearok(curscr, TRUE);
            break;
        default:
            break;
        }
    }
}

} // namespace
} // namespace terminal

std::unique_ptr<toolbox::View> MakeTerminalView() {
    // Returns nullptr when the terminal that TERM names cannot be driven; curses is not started
    // here, only on the session's first Enter.
    if (!terminal::TerminalUsable())
        return nullptr;
    return std::make_unique<terminal::TerminalView>();
}
