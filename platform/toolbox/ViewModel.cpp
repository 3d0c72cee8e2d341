// The model as views see it: snapshots to draw, and the person's actions
// turned into events. Actions on objects a person could not reach (hidden
// windows, inactive controls, separators, disabled items) do nothing.
#include <algorithm>

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/ToolboxModel.h"

namespace toolbox {
namespace {

// Copies a menu into a MenuInfo. The MenuRef is the menu's own address, so a view that hands it
// back to ChooseMenuItem names the same object. Items keep their order, which puts item n at
// items[n - 1].
MenuInfo SnapshotMenu(const OpaqueMenuRef& menu) {
    MenuInfo info;
    info.menu = const_cast<MenuRef>(&menu);
    info.title = menu.title;
    for (const MenuItem& item : menu.items)
        info.items.push_back(
            {item.text, item.command, item.IsSeparator(), item.IsEnabled(), item.iconPath});
    return info;
}

// Builds the snapshot of one control. Static text passes through TextFromApplicationBytes. An icon
// path is set only when the content is a non-null icon ref. The menu is filled only when the
// control has one; otherwise it stays an empty MenuInfo.
ControlInfo SnapshotControl(const OpaqueControlRef& control) {
    ControlInfo info;
    info.control = const_cast<ControlRef>(&control);
    info.kind = control.kind;
    info.id = control.id;
    info.bounds = control.bounds;
    info.title = control.title;
    info.text = TextFromApplicationBytes(control.textData);
    info.value = control.value;
    info.minimum = control.minimum;
    info.maximum = control.maximum;
    info.active = control.active;
    if (control.content.contentType == kControlContentIconRef && control.content.u.iconRef)
        info.iconPath = control.content.u.iconRef->path;
    if (control.menu)
        info.menu = SnapshotMenu(*control.menu);
    info.driveMap = control.driveMap;
    return info;
}

WindowInfo SnapshotWindow(const OpaqueWindowPtr& window) {
    WindowInfo info;
    info.window = const_cast<WindowRef>(&window);
    info.name = window.name;
    info.title = window.title;
    info.bounds = window.bounds;
    info.visible = window.visible;
    for (const auto& control : window.controls)
        info.controls.push_back(SnapshotControl(*control));
    return info;
}

// True only for a non-null window that is flagged visible and is one of the windows TheState()
// lists.
bool IsVisibleWindow(WindowRef window) {
    const auto& windows = TheState().windows;
    return window != nullptr && window->visible &&
           std::any_of(windows.begin(), windows.end(),
                       [window](const auto& w) { return w.get() == window; });
}

// A control a person can click: active, in a visible window.
bool IsClickable(ControlRef control) {
    // The control's owner must pass IsVisibleWindow, and the control must also be one of that
    // owner's controls.
    if (control == nullptr || !control->active || !IsVisibleWindow(control->owner))
        return false;
    const auto& controls = control->owner->controls;
    return std::any_of(controls.begin(), controls.end(),
                       [control](const auto& c) { return c.get() == control; });
}

// Item numbers start at 1. Item 0, or one past the last item, is refused before items[item - 1] is
// read.
bool IsChoosable(MenuRef menu, MenuItemIndex item) {
    return menu != nullptr && item >= 1 && item <= menu->items.size() &&
           menu->items[item - 1].IsEnabled();
}

// Sends kEventControlHit, with the control as its direct object, to the control's own target.
void Hit(ControlRef control) {
    OpaqueEventRef event{kEventClassControl, kEventControlHit, {}};
    SetParameter(event, kEventParamDirectObject, typeControlRef, &control, sizeof control);
    Dispatch(event, &control->target);
}

class ModelForViews final : public Model {
  public:
    // Builds fresh snapshots on each call, in the order TheState() keeps its windows.
    std::vector<WindowInfo> Windows() const override {
        std::vector<WindowInfo> windows;
        for (const auto& window : TheState().windows)
            windows.push_back(SnapshotWindow(*window));
        return windows;
    }

    std::vector<MenuInfo> MenuBar() const override {
        std::vector<MenuInfo> menus;
        for (MenuRef menu : TheState().menuBar)
            menus.push_back(SnapshotMenu(*menu));
        return menus;
    }

    bool EventLoopRunning() const override { return TheState().loopRunning; }

    // Only menus of the menu bar qualify here; a popup's menu goes through ChoosePopupItem
    // instead. The command carries the item's command ID, the menu and the item number, is marked
    // as coming from a menu, and is sent to the user focus target.
    void ChooseMenuItem(MenuRef menu, MenuItemIndex item) override {
        const auto& bar = TheState().menuBar;
        if (std::find(bar.begin(), bar.end(), menu) == bar.end() || !IsChoosable(menu, item))
            return;
        HICommand command{};
        command.attributes = kHICommandFromMenu;
        command.commandID = menu->items[item - 1].command;
        command.menu.menuRef = menu;
        command.menu.menuItemIndex = item;
        OpaqueEventRef event{kEventClassCommand, kEventCommandProcess, {}};
        SetParameter(event, kEventParamDirectObject, typeHICommand, &command, sizeof command);
        Dispatch(event, UserFocusTarget());
    }

    // The value is set before the hit, so a hit handler that reads the popup's value sees the
    // chosen item: choosing item 3 sets the value to 3, then hits.
    void ChoosePopupItem(ControlRef popup, MenuItemIndex item) override {
        if (!IsClickable(popup) || popup->kind != kControlKindPopupButton ||
            !IsChoosable(popup->menu.get(), item))
            return;
        SetControlValue(popup, static_cast<SInt16>(item));
        Hit(popup);
    }

    void ClickControl(ControlRef control) override {
        if (IsClickable(control))
            Hit(control);
    }

    // Sends only the close request to the window's target; whatever the handlers there do decides
    // what happens to the window.
    void CloseWindow(WindowRef window) override {
        if (!IsVisibleWindow(window))
            return;
        OpaqueEventRef event{kEventClassWindow, kEventWindowClose, {}};
        SetParameter(event, kEventParamDirectObject, typeWindowRef, &window, sizeof window);
        Dispatch(event, &window->target);
    }

    // Activation and deactivation both go to the application's target as separate event kinds.
    void SetApplicationActive(bool active) override {
        OpaqueEventRef event{kEventClassApplication,
                             active ? UInt32(kEventAppActivated) : UInt32(kEventAppDeactivated),
                             {}};
        Dispatch(event, &TheState().application);
    }
};

} // namespace

// A single function-local instance serves every caller. It holds no state of its own and reads
// TheState() on each call.
Model& ViewModel() {
    static ModelForViews model;
    return model;
}

} // namespace toolbox
