// How the toolbox model meets a person. A view shows the model's windows,
// controls, menus and alerts and turns the person's actions into events. The
// toolbox defines this interface only; the view is chosen at process start
// and handed over with SetToolboxView. A view reaches the model solely
// through the Model reference it is given, so a view built as a module
// loaded at run time needs no symbol of the program.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

namespace toolbox {

// Snapshots of the model, as a view draws them. Texts are UTF-8.

struct MenuItemInfo {
    std::string text;
    MenuCommand command = 0;
    bool separator = false;
    bool enabled = true;
    std::optional<std::string> iconPath; // the icon family file shown beside it
};

struct MenuInfo {
    MenuRef menu = nullptr;
    std::string title;
    std::vector<MenuItemInfo> items; // item n is items[n - 1]
};

// One extent of a drive map control: a partition the drive's map lists, or
// capacity beyond the map.
enum class ExtentRole { map, volume, other, free, beyondMap, newVolume };

struct ExtentInfo {
    UInt32 number = 0; // the entry's number in the map; 0 for an extent that is no entry
    ExtentRole role = ExtentRole::volume;
    UInt64 start = 0; // first block
    UInt64 blocks = 0;
    std::string name;
    std::string type;
    std::string size; // the program's short size text, "149.0 GB"

    bool operator==(const ExtentInfo&) const = default;
};

// Captions of a drive map control, as the program words them.
struct DriveMapCaptions {
    std::string map, volume, other, free, beyondMap, newVolume; // one for each role
    std::string number, name, type, start, end, size;           // the table's columns
    std::string now, after;                                     // the two bars

    bool operator==(const DriveMapCaptions&) const = default;
};

// The content of a drive map control ('dmap'): a drive drawn to scale, its
// extents listed, and what the window's action would make of it.
struct DriveMapInfo {
    UInt64 driveBlocks = 0;            // the bars' scale
    UInt64 mapBlocks = 0;              // the blocks the map says the drive has
    std::vector<ExtentInfo> extents;   // the drive as it is
    std::vector<ExtentInfo> result;    // as the action would leave it; empty: unchanged
    std::string outcomeKey;            // the key of the message the action would end with
    std::string outcome;               // what the action would do, or why it would not
    std::optional<std::string> detail; // more on why
    DriveMapCaptions captions;

    bool operator==(const DriveMapInfo&) const = default;
};

struct ControlInfo {
    ControlRef control = nullptr;
    OSType kind = 0; // 'push', 'popb', 'stxt', 'icon' or 'dmap'
    ControlID id{};
    Rect bounds{};
    std::string title; // push button and popup label
    std::string text;  // static text
    SInt16 value = 0;  // popup: the number of the chosen item
    SInt16 minimum = 0;
    SInt16 maximum = 0;
    bool active = true;
    std::optional<std::string> iconPath;  // icon control: the icon family file shown
    MenuInfo menu;                        // popup: its menu
    std::optional<DriveMapInfo> driveMap; // drive map: its content, none while it is empty
};

struct WindowInfo {
    WindowRef window = nullptr;
    std::string name; // its name in the interface file
    std::string title;
    Rect bounds{};
    bool visible = false;
    std::vector<ControlInfo> controls;
};

struct AlertButton {
    DialogItemIndex item = 0; // what RunAlert answers when it is pressed
    std::string label;
};

struct AlertInfo {
    AlertType type = 0; // kAlertStopAlert, kAlertNoteAlert, ... of StandardAlerts.h
    std::string title;
    std::string message;
    std::optional<std::string> secondary;
    std::vector<AlertButton> buttons; // laid out left to right
    DialogItemIndex defaultButton = 1;
    DialogItemIndex cancelButton = 0; // 0: none
};

// The model as a view sees it. Every action runs the program's handlers to
// completion (modal alerts included) before it returns. Actions a person
// could not take (on a hidden window, an inactive control, a separator or a
// disabled item) do nothing.
class Model {
  public:
    // Every window, the frontmost first, hidden ones included.
    virtual std::vector<WindowInfo> Windows() const = 0;
    virtual std::vector<MenuInfo> MenuBar() const = 0;
    // False once QuitApplicationEventLoop has been called.
    virtual bool EventLoopRunning() const = 0;

    // The person chose an enabled item of a menu of the menu bar.
    virtual void ChooseMenuItem(MenuRef menu, MenuItemIndex item) = 0;
    // The person chose an item of a popup button: its value becomes the item
    // (within the popup's maximum), then the control is hit.
    virtual void ChoosePopupItem(ControlRef popup, MenuItemIndex item) = 0;
    // The person clicked a control; an inactive control gets no hit.
    virtual void ClickControl(ControlRef control) = 0;
    // The person clicked the window's close box.
    virtual void CloseWindow(WindowRef window) = 0;
    // The application came to the front or went to the back.
    virtual void SetApplicationActive(bool active) = 0;

  protected:
    ~Model() = default;
};

class View {
  public:
    virtual ~View() = default;
    // Called by RunApplicationEventLoop: shows the model and delivers actions
    // until model.EventLoopRunning() turns false, then returns. A view whose
    // input ends (a script runs out) closes the main window as a person would
    // and returns, whether or not that ended the loop.
    virtual void RunEventLoop(Model& model) = 0;
    // Shows a standard alert modally, also before the event loop runs, and
    // answers the item of the button that dismissed it.
    virtual DialogItemIndex RunAlert(Model& model, const AlertInfo& alert) = 0;
    // Something the view shows has changed (called often; coalesce).
    virtual void Changed(Model&) {}
    // The process is about to end inside a handler: leave the screen and the
    // output in order. No call follows.
    virtual void Close(Model&) {}
};

// Hands the view to the toolbox (null: no view; alerts are then answered
// with their default button and the event loop returns at once).
void SetToolboxView(std::unique_ptr<View> view);

} // namespace toolbox
