// The scripted view: actions in, JSON lines out.
#include "views/headless/HeadlessView.h"

#include <iostream>

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/FourCharCodes.h"
#include "views/headless/Json.h"
#include "views/headless/Script.h"

namespace headless {
namespace {

// Answers a pointer into the caller's vector, which therefore must outlive it. With duplicate
// names, the first window wins.
const toolbox::WindowInfo* FindWindow(const std::vector<toolbox::WindowInfo>& windows,
                                      const std::string& name) {
    for (const toolbox::WindowInfo& window : windows) {
        if (window.name == name)
            return &window;
    }
    return nullptr;
}

// A null window answers null. A missing main window thus makes every control of the state line
// null instead of failing.
const toolbox::ControlInfo* FindControl(const toolbox::WindowInfo* window, OSType signature,
                                        SInt32 id) {
    if (window == nullptr)
        return nullptr;
    for (const toolbox::ControlInfo& control : window->controls) {
        if (control.id.signature == signature && control.id.id == id)
            return &control;
    }
    return nullptr;
}

std::string Bool(bool value) {
    return value ? "true" : "false";
}

// The popup's value is written as it stands, followed by every item in menu order with its text
// escaped by JsonString.
std::string PopupJson(const toolbox::ControlInfo* popup) {
    if (popup == nullptr)
        return "null";
    std::string json = "{\"value\":" + std::to_string(popup->value) + ",\"items\":[";
    bool first = true;
    for (const toolbox::MenuItemInfo& item : popup->menu.items) {
        json += first ? "" : ",";
        first = false;
        json += "{\"text\":" + JsonString(item.text) +
                ",\"icon\":" + JsonStringOrNull(item.iconPath) +
                ",\"separator\":" + Bool(item.separator) + "}";
    }
    return json + "]}";
}

std::string TextJson(const toolbox::ControlInfo* text) {
    return text != nullptr ? JsonString(text->text) : "null";
}

std::string IconJson(const toolbox::ControlInfo* icon) {
    return icon != nullptr ? JsonStringOrNull(icon->iconPath) : "null";
}

// The entries of the map among extents, in their order; capacity beyond the
// map is no entry.
std::string EntriesJson(const std::vector<toolbox::ExtentInfo>& extents) {
    std::string json = "[";
    for (const toolbox::ExtentInfo& extent : extents) {
        // An extent numbered 0 is no entry of the map and is skipped. Because json.size() > 1 asks
        // whether anything follows the opening bracket, commas go only between entries.
        if (extent.number == 0)
            continue;
        json += json.size() > 1 ? "," : "";
        json += "{\"start\":" + std::to_string(extent.start) +
                ",\"blocks\":" + std::to_string(extent.blocks) +
                ",\"name\":" + JsonString(extent.name) + ",\"type\":" + JsonString(extent.type) +
                "}";
    }
    return json + "]";
}

std::string PreviewJson(const toolbox::ControlInfo* driveMap) {
    // The preview is null both when the window has no such control and when the control holds no
    // drive map.
    if (driveMap == nullptr || !driveMap->driveMap)
        return "null";
    const toolbox::DriveMapInfo& map = *driveMap->driveMap;
    return "{\"driveBlocks\":" + std::to_string(map.driveBlocks) +
           ",\"mapBlocks\":" + std::to_string(map.mapBlocks) +
           ",\"entries\":" + EntriesJson(map.extents) +
           ",\"outcome\":{\"key\":" + JsonString(map.outcomeKey) +
           ",\"text\":" + JsonString(map.outcome) + ",\"detail\":" + JsonStringOrNull(map.detail) +
           ",\"entries\":" + (map.result.empty() ? "null" : EntriesJson(map.result)) + "}}";
}

} // namespace

HeadlessView::HeadlessView(std::istream& actions, std::ostream& out, std::ostream& err)
    : actions_(actions), out_(out), err_(err) {}

// ownedActions_ is declared before actions_, so it is constructed first, and actions_ binds to the
// stream it now owns.
HeadlessView::HeadlessView(std::unique_ptr<std::istream> actions)
    : ownedActions_(std::move(actions)), actions_(*ownedActions_), out_(std::cout),
      err_(std::cerr) {}

std::string HeadlessView::StateLine(const toolbox::Model& model) {
    std::vector<toolbox::WindowInfo> windows = model.Windows();
    const toolbox::WindowInfo* main = FindWindow(windows, kMainWindowName);
    const toolbox::WindowInfo* about = FindWindow(windows, kAboutWindowName);
    // The push button is looked up once because its null test and its field are both used below.
    const toolbox::ControlInfo* push = FindControl(main, 'push', 1);
    return "{\"event\":\"state\",\"popup\":" + PopupJson(FindControl(main, 'popb', 1)) +
           ",\"stxt1\":" + TextJson(FindControl(main, 'stxt', 1)) +
           ",\"stxt2\":" + TextJson(FindControl(main, 'stxt', 2)) +
           ",\"icon3\":" + IconJson(FindControl(main, 'icon', 3)) +
           ",\"push1\":" + (push != nullptr ? "{\"active\":" + Bool(push->active) + "}" : "null") +
           ",\"about\":" +
           (about != nullptr ? "{\"visible\":" + Bool(about->visible) + "}" : "null") +
           ",\"preview\":" + PreviewJson(FindControl(main, 'dmap', 1)) + "}";
}

std::string HeadlessView::AlertLine(const toolbox::AlertInfo& alert) {
    return "{\"event\":\"alert\",\"kind\":" + std::to_string(alert.type) +
           ",\"title\":" + JsonString(alert.title) + ",\"message\":" + JsonString(alert.message) +
           ",\"secondary\":" + JsonStringOrNull(alert.secondary) + "}";
}

void HeadlessView::RunEventLoop(toolbox::Model& model) {
    WriteLine(StateLine(model));
    std::string line;
    // The loop is tested before each read, so once an action ends the event loop no further script
    // line is consumed.
    while (model.EventLoopRunning() && std::getline(actions_, line)) {
        ++lineNumber_;
        Perform(model, line);
    }
    // When an action already ended the loop, the main window is not closed a second time.
    if (!model.EventLoopRunning())
        return;
    // The actions have run out: the person closes the main window.
    std::vector<toolbox::WindowInfo> windows = model.Windows();
    if (const toolbox::WindowInfo* main = FindWindow(windows, kMainWindowName))
        model.CloseWindow(main->window);
}

DialogItemIndex HeadlessView::RunAlert(toolbox::Model&, const toolbox::AlertInfo& alert) {
    WriteLine(AlertLine(alert));
    // No action is read for an alert; its default button is answered at once.
    return alert.defaultButton;
}

void HeadlessView::Close(toolbox::Model& model) {
    // The process ends inside an action: its state line is still owed.
    if (inAction_)
        WriteLine(StateLine(model));
    inAction_ = false;
}

void HeadlessView::Perform(toolbox::Model& model, const std::string& line) {
    ScriptLine parsed = ParseScriptLine(line);
    // A NoAction line writes nothing, not even a state line. A bad line is reported together with
    // its text and writes no state line either.
    if (std::holds_alternative<NoAction>(parsed))
        return;
    if (const auto* bad = std::get_if<BadAction>(&parsed)) {
        Report(bad->reason + ": " + line);
        return;
    }

    // Set before the model is touched, so that a Close reached from inside the action still writes
    // the owed state line.
    inAction_ = true;
    std::vector<toolbox::WindowInfo> windows = model.Windows();
    const toolbox::WindowInfo* main = FindWindow(windows, kMainWindowName);
    if (const auto* select = std::get_if<SelectAction>(&parsed)) {
        const toolbox::ControlInfo* popup = FindControl(main, 'popb', 1);
        // Items count from 1. The number is checked against the item count and then indexed as
        // item - 1.
        if (popup == nullptr || select->item > popup->menu.items.size())
            Report("the drive popup has no item " + std::to_string(select->item));
        else if (!popup->menu.items[select->item - 1].enabled)
            Report("item " + std::to_string(select->item) + " of the drive popup cannot be chosen");
        else
            model.ChoosePopupItem(popup->control, select->item);
    } else if (const auto* click = std::get_if<ClickAction>(&parsed)) {
        const toolbox::ControlInfo* control =
            FindControl(main, click->control.signature, click->control.id);
        if (control == nullptr)
            Report("the main window has no control " + toolbox::CodeText(click->control.signature) +
                   " " + std::to_string(click->control.id));
        else
            model.ClickControl(control->control); // an inactive control takes no hit
    } else if (const auto* command = std::get_if<CommandAction>(&parsed)) {
        bool chosen = false;
        for (const toolbox::MenuInfo& menu : model.MenuBar()) {
            // The search goes through the menu bar in order, and only the first enabled item with
            // that command is chosen. A disabled item with the same command is passed over. Menu
            // item indexes count from 1.
            for (size_t i = 0; i < menu.items.size() && !chosen; ++i) {
                const toolbox::MenuItemInfo& item = menu.items[i];
                if (item.command == command->command && item.enabled) {
                    model.ChooseMenuItem(menu.menu, static_cast<MenuItemIndex>(i + 1));
                    chosen = true;
                }
            }
            if (chosen)
                break;
        }
        if (!chosen)
            Report("no menu item has the command " + toolbox::CodeText(command->command));
    } else if (const auto* close = std::get_if<CloseAction>(&parsed)) {
        // The window is looked up in the list taken before the action, by its interface-file name.
        const toolbox::WindowInfo* window = FindWindow(windows, close->window);
        if (window == nullptr)
            Report("there is no window " + close->window);
        else
            model.CloseWindow(window->window);
    }
    inAction_ = false;
    // A state line follows every action that was parsed, including one that was only reported
    // because it found nothing to act on.
    WriteLine(StateLine(model));
}

void HeadlessView::WriteLine(const std::string& line) {
    // Each line is flushed, so a reader on a pipe sees it at once rather than when a buffer fills.
    out_ << line << '\n' << std::flush;
}

void HeadlessView::Report(const std::string& message) {
    // lineNumber_ counts every line read, including those that are no action, so it names the
    // script's own line.
    err_ << "headless: line " << lineNumber_ << ": " << message << '\n' << std::flush;
}

} // namespace headless
