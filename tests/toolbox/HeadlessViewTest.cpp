// The headless view: its script lines, its JSON, and a whole scripted run
// against the program's interface file with handlers shaped like the
// program's.
#include <cstdio>
#include <iostream>
#include <sstream>

#include "app/Windows.h"
#include "platform/corefoundation/CoreFoundation.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/DriveMapControl.h"
#include "platform/toolbox/IconServices.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/ProcessManager.h"
#include "platform/toolbox/StandardAlerts.h"
#include "platform/toolbox/ToolboxModel.h"
#include "platform/toolbox/Windows.h"
#include "tests/toolbox/ToolboxFixture.h"
#include "views/headless/HeadlessView.h"
#include "views/headless/Json.h"
#include "views/headless/Script.h"

namespace {

using namespace headless;

// ParseScriptLine turns one line into one alternative of an action variant. Lines that are empty,
// hold only spaces and tabs, or start with '#' give NoAction, and every malformed line gives
// BadAction.
TEST(HeadlessScript, LinesBecomeActions) {
    EXPECT_TRUE(std::holds_alternative<NoAction>(ParseScriptLine("")));
    EXPECT_TRUE(std::holds_alternative<NoAction>(ParseScriptLine("   \t")));
    // A '#' line is skipped even when the rest of it would be a valid action.
    EXPECT_TRUE(std::holds_alternative<NoAction>(ParseScriptLine("# select 3")));

    auto select = std::get<SelectAction>(ParseScriptLine("select 3"));
    EXPECT_EQ(select.item, 3);
    // Leading spaces and a trailing carriage return are accepted, so a script with CRLF line ends
    // still parses. The signature word becomes the four-character OSType constant.
    auto click = std::get<ClickAction>(ParseScriptLine("  click push 1\r"));
    EXPECT_EQ(click.control.signature, OSType('push'));
    EXPECT_EQ(click.control.id, 1);
    // Control IDs are signed, so a negative ID parses.
    EXPECT_EQ(std::get<ClickAction>(ParseScriptLine("click icon -2")).control.id, -2);
    EXPECT_EQ(std::get<CommandAction>(ParseScriptLine("command abou")).command, OSType('abou'));
    EXPECT_EQ(std::get<CloseAction>(ParseScriptLine("close AboutWindow")).window, "AboutWindow");

    // Each of these lines must give BadAction: a missing or extra argument, item 0, a non-number,
    // an item too large to accept (40000), a signature or command not of four characters, a number
    // with a letter after it, an unknown verb, and a verb in upper case.
    const char* bad[] = {"select",       "select 0",   "select x",    "select 3 4",
                         "select 40000", "click push", "click pus 1", "click push 1x",
                         "command ab",   "close",      "close a b",   "press push 1",
                         "SELECT 3"};
    for (const char* line : bad)
        EXPECT_TRUE(std::holds_alternative<BadAction>(ParseScriptLine(line))) << line;
}

TEST(HeadlessJson, StringsAreEscaped) {
    struct Case {
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a \"quoted\" \\ path", "\"a \\\"quoted\\\" \\\\ path\""},
        {"line\nbreak\ttab\r", "\"line\\nbreak\\ttab\\r\""},
        {std::string("nul\0bell\x07", 9), "\"nul\\u0000bell\\u0007\""},
        {"caf\xC3\xA9 \xE2\x80\xA6", "\"caf\xC3\xA9 \xE2\x80\xA6\""},
        {"bad \xFF byte \xC3", "\"bad \\ufffd byte \\ufffd\""},
        {"overlong \xC0\xAF", "\"overlong \\ufffd\\ufffd\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonString(c.text), c.json) << c.json;
    // An absent value is written as the bare literal null, not as a quoted string.
    EXPECT_EQ(JsonStringOrNull(std::nullopt), "null");
}

// AlertLine writes one JSON object per alert. The numeric type becomes "kind", the texts go
// through the same escaping, and an absent secondary text becomes null.
TEST(HeadlessJson, AlertLinesShowKindTitleAndTexts) {
    toolbox::AlertInfo alert;
    alert.type = 0;
    alert.title = "Error";
    alert.message = "No valid partition map found.";
    EXPECT_EQ(HeadlessView::AlertLine(alert),
              "{\"event\":\"alert\",\"kind\":0,\"title\":\"Error\","
              "\"message\":\"No valid partition map found.\",\"secondary\":null}");
    alert.type = 1;
    alert.title = "Note";
    alert.message = "Done \"now\".";
    alert.secondary = "Restart.";
    EXPECT_EQ(HeadlessView::AlertLine(alert),
              "{\"event\":\"alert\",\"kind\":1,\"title\":\"Note\","
              "\"message\":\"Done \\\"now\\\".\",\"secondary\":\"Restart.\"}");
}

// The application's own command handler shows the About window. Beside it a
// main window handler that behaves as the program's does, without its
// drives: a popup hit writes the chosen item into ('stxt', 1) and raises an
// alert for item 1, the push button writes ('stxt', 2), closing the main
// window ends the loop.
WindowRef gTestMain = nullptr;
// When this is set, a push-button hit ends the process from inside the handler; the death test
// below relies on it.
bool gExitOnPush = false;

// Writes into the main window's static text ('stxt', id) through the control-data call, the way
// the program sets its texts.
void SetText(SInt32 id, const std::string& text) {
    SetControlData(ControlOf(gTestMain, 'stxt', id), 0, kControlStaticTextTextTag,
                   static_cast<Size>(text.size()), text.data());
}

// This handler is installed only for window close and control hit, so any window-class event
// reaching it is the close. Returning noErr marks the event as handled.
OSStatus MainHandler(EventHandlerCallRef, EventRef event, void*) {
    if (GetEventClass(event) == kEventClassWindow) {
        QuitApplicationEventLoop();
        return noErr;
    }
    // A control hit carries the hit control as its direct object.
    ControlRef control = nullptr;
    GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control,
                      nullptr, &control);
    ControlKind kind{};
    GetControlKind(control, &kind);
    if (kind.kind == kControlKindPushButton) {
        SetText(2, "pushed");
        if (gExitOnPush)
            ExitToShell();
        return noErr;
    }
    // For the popup, the control value is the chosen item number. Item 1 is the "Choose a drive"
    // prompt, and choosing it raises a stop alert whose title is then set on the alert's window.
    SInt16 value = GetControlValue(control);
    SetText(1, "item " + std::to_string(value));
    if (value == 1) {
        DialogRef alert = nullptr;
        CreateStandardAlert(kAlertStopAlert, CFSTR("Choose a \"drive\"."), nullptr, nullptr,
                            &alert);
        SetWindowTitleWithCFString(GetDialogWindow(alert), CFSTR("Error"));
        RunStandardAlert(alert, nullptr, nullptr);
    }
    return noErr;
}

// Prepares the main window as the program shows it: visible, with its push button inactive. It
// installs both handlers and adds a separator and a drive item with an icon to the popup.
class HeadlessRun : public ToolboxTest {
  protected:
    void SetUp() override {
        ToolboxTest::SetUp();
        LoadMainNib();
        gTestMain = mainWindow_;
        // Points the application's globals at this test's windows. TearDown clears gAboutWindow
        // before the model is reset.
        gAboutWindow = aboutWindow_;
        gExitOnPush = false;
        ShowWindow(mainWindow_);
        // Because the button is inactive, the first run's "click push 1" changes nothing: its
        // state line still shows stxt2 empty.
        DeactivateControl(ControlOf(mainWindow_, 'push', 1));

        const EventTypeSpec appEvents[] = {{kEventClassCommand, kEventCommandProcess}};
        const EventTypeSpec mainEvents[] = {{kEventClassWindow, kEventWindowClose},
                                            {kEventClassControl, kEventControlHit}};
        InstallEventHandler(GetApplicationEventTarget(), DoAppCommandProcess, 1, appEvents, nullptr,
                            nullptr);
        InstallEventHandler(GetWindowEventTarget(mainWindow_), MainHandler, 2, mainEvents, nullptr,
                            nullptr);

        // The popup as the program fills it: a separator, then a drive with its icon.
        icon_ = dir_ / "drive.icns";
        WriteIconFamily(icon_);
        ControlRef popup = ControlOf(mainWindow_, 'popb', 1);
        MenuRef menu = nullptr;
        GetControlData(popup, 0, kControlPopupButtonMenuHandleTag, sizeof menu, &menu, nullptr);
        // Item 2 is a separator and item 3 the drive. The maximum becomes 3 so that both appended
        // items can be chosen by value.
        AppendMenuItemTextWithCFString(menu, nullptr, kMenuItemAttrSeparator, 1, nullptr);
        AppendMenuItemTextWithCFString(menu, CFSTR("Disk; A"), 0, 0, nullptr);
        SetControlMaximum(popup, 3);
        FSRef ref = MakeFSRef(icon_);
        IconFamilyHandle family = nullptr;
        IconSuiteRef suite = nullptr;
        // The menu item gets an icon suite made from the family, while control ('icon', 3) gets an
        // IconRef registered from the same file. Both appear as icon_ in the state line.
        ReadIconFromFSRef(&ref, &family);
        IconFamilyToIconSuite(family, kSelectorAllAvailableData, &suite);
        SetMenuItemIconHandle(menu, 3, kMenuIconSuiteType, suite);
        IconRef icon = nullptr;
        RegisterIconRefFromFSRef('BETA', 'icn3', &ref, &icon);
        ControlButtonContentInfo content{kControlContentIconRef, {icon}};
        SetControlData(ControlOf(mainWindow_, 'icon', 3), kControlIconPart, kControlIconContentTag,
                       sizeof content, &content);
    }

    void TearDown() override {
        gAboutWindow = nullptr;
        ToolboxTest::TearDown();
    }

    // Builds the exact state line the view must write. It holds the popup value and its three
    // items, both static texts, the push button's active flag, the About window's visibility and a
    // null preview, and ends in a newline.
    std::string State(int value, const std::string& stxt1, const std::string& stxt2, bool push,
                      bool about) {
        return "{\"event\":\"state\",\"popup\":{\"value\":" + std::to_string(value) +
               ",\"items\":[{\"text\":\"Choose a drive\",\"icon\":null,\"separator\":false},"
               "{\"text\":\"\",\"icon\":null,\"separator\":true},"
               "{\"text\":\"Disk; A\",\"icon\":" +
               JsonString(icon_) + ",\"separator\":false}]},\"stxt1\":" + JsonString(stxt1) +
               ",\"stxt2\":" + JsonString(stxt2) + ",\"icon3\":" + JsonString(icon_) +
               ",\"push1\":{\"active\":" + (push ? "true" : "false") +
               "},\"about\":{\"visible\":" + (about ? "true" : "false") + "},\"preview\":null}\n";
    }

    std::string icon_;
};

// The view writes one state when the loop starts and one after each parsed action, including an
// action that cannot be carried out. Comment and blank lines write nothing, and error line numbers
// count them too. After the last line the view closes the main window.
TEST_F(HeadlessRun, WritesAStateAfterEachActionAndClosesTheMainWindowAtTheEnd) {
    std::istringstream script("# choose the drive, then the first item\n"
                              "\n"
                              "select 3\n"
                              "select 2\n"
                              "select 1\n"
                              "click push 1\n"
                              "command abou\n"
                              "bogus\n"
                              "close AboutWindow\n");
    std::ostringstream out, err;
    toolbox::SetToolboxView(std::make_unique<HeadlessView>(script, out, err));
    RunApplicationEventLoop();

    // Choosing item 1 makes MainHandler raise its alert. The alert's line comes before that
    // action's state.
    EXPECT_EQ(out.str(), State(1, "", "", false, false) +           // the loop starts
                             State(3, "item 3", "", false, false) + // select 3
                             State(3, "item 3", "", false, false) + // select 2: a separator
                             "{\"event\":\"alert\",\"kind\":0,\"title\":\"Error\","
                             "\"message\":\"Choose a \\\"drive\\\".\",\"secondary\":null}\n" +
                             State(1, "item 1", "", false, false) + // select 1
                             State(1, "item 1", "", false, false) + // click on the inactive button
                             State(1, "item 1", "", false, true) +  // command abou
                             State(1, "item 1", "", false, false)); // close AboutWindow
    EXPECT_EQ(err.str(), "headless: line 4: item 2 of the drive popup cannot be chosen\n"
                         "headless: line 8: unknown action: bogus\n");
    // The main window's close reached its handler, which ended the loop.
    EXPECT_TRUE(IsWindowVisible(mainWindow_));
}

// Each lookup that fails logs one error line and still writes a state: an item past the popup's
// three, a missing control, a command no menu item has, and an unknown window. "close MainWindow"
// then reaches MainHandler, which ends the loop.
TEST_F(HeadlessRun, ReportsActionsThatFindNothingAndGoesOn) {
    std::istringstream script("select 9\nclick push 7\ncommand zzzz\nclose Nowhere\n"
                              "close MainWindow\nselect 3\n");
    std::ostringstream out, err;
    toolbox::SetToolboxView(std::make_unique<HeadlessView>(script, out, err));
    RunApplicationEventLoop();

    std::string initial = State(1, "", "", false, false);
    // Five actions, each with its state; the loop ends at the close and the
    // last line is never read.
    std::string expected;
    for (int i = 0; i < 6; ++i)
        expected += initial;
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(err.str(), "headless: line 1: the drive popup has no item 9\n"
                         "headless: line 2: the main window has no control push 7\n"
                         "headless: line 3: no menu item has the command zzzz\n"
                         "headless: line 4: there is no window Nowhere\n");
}

// The drive map's content, set as the program sets it, in the state line:
// the map's entries without the capacity beyond them, the outcome with the
// entries it would leave; emptied, it is null again.
TEST_F(HeadlessRun, ThePreviewIsTheDriveMapsContent) {
    // The drive map's content holds the extents as they are now, plus the result the action would
    // leave. The entry number and role are not written to JSON; only start, blocks, name and type
    // are.
    ControlRef driveMap = ControlOf(mainWindow_, 'dmap', 1);
    DriveMapContent content{};
    content.driveBlocks = 1000;
    content.mapBlocks = 900;
    auto extent = [](UInt32 number, UInt16 role, UInt64 start, UInt64 blocks, const char* name,
                     const char* type) {
        DriveMapExtent e{};
        e.number = number;
        e.role = role;
        e.start = start;
        e.blocks = blocks;
        std::snprintf(e.name, sizeof e.name, "%s", name);
        std::snprintf(e.type, sizeof e.type, "%s", type);
        return e;
    };
    content.extentCount = 3;
    content.extents[0] = extent(1, kDriveMapRoleMap, 1, 63, "Apple", "Apple_partition_map");
    content.extents[1] = extent(2, kDriveMapRoleFree, 64, 836, "Extra \"1\"", "Apple_Free");
    // This extent covers blocks 900 to 999, past mapBlocks 900 of driveBlocks 1000, which is why
    // the preview's entries stop after the second extent.
    content.extents[2] = extent(0, kDriveMapRoleBeyondMap, 900, 100, "", "");
    content.resultCount = 3;
    content.result[0] = content.extents[0];
    // The new volume spans 64 + 919 = 983 blocks' end, which is exactly where the free extent at
    // 983 begins.
    content.result[1] =
        extent(2, kDriveMapRoleNewVolume, 64, 919, "Apple_HFS_Untitled_1", "Apple_HFS");
    content.result[2] = extent(3, kDriveMapRoleFree, 983, 16, "Extra", "Apple_Free");
    content.outcomeKey = CFSTR("Done.");
    content.outcomeText = CFSTR("Extend will make a volume.");
    // The content is taken only at its exact size; one byte short is refused with
    // errDataSizeMismatch.
    ASSERT_EQ(SetControlData(driveMap, 0, kControlDriveMapContentTag, sizeof content, &content),
              noErr);
    EXPECT_EQ(SetControlData(driveMap, 0, kControlDriveMapContentTag, sizeof content - 1, &content),
              errDataSizeMismatch);

    const std::string line = HeadlessView::StateLine(toolbox::ViewModel());
    // Only the tail from the "preview" key onward is compared, so the rest of the state line does
    // not matter here.
    const std::string preview = line.substr(line.find(",\"preview\":"));
    EXPECT_EQ(
        preview,
        ",\"preview\":{\"driveBlocks\":1000,\"mapBlocks\":900,\"entries\":["
        "{\"start\":1,\"blocks\":63,\"name\":\"Apple\",\"type\":\"Apple_partition_map\"},"
        "{\"start\":64,\"blocks\":836,\"name\":\"Extra \\\"1\\\"\",\"type\":\"Apple_Free\"}],"
        "\"outcome\":{\"key\":\"Done.\",\"text\":\"Extend will make a volume.\","
        "\"detail\":null,\"entries\":["
        "{\"start\":1,\"blocks\":63,\"name\":\"Apple\",\"type\":\"Apple_partition_map\"},"
        "{\"start\":64,\"blocks\":919,\"name\":\"Apple_HFS_Untitled_1\",\"type\":\"Apple_HFS\"},"
        "{\"start\":983,\"blocks\":16,\"name\":\"Extra\",\"type\":\"Apple_Free\"}]}}}");

    // Nothing the action would change, and a reason: no entries, a detail.
    content.resultCount = 0;
    // With resultCount 0, the outcome's entries become null rather than an empty array, and the
    // detail text is filled in.
    content.detailText = CFSTR("Entries 1 and 2 overlap.");
    SetControlData(driveMap, 0, kControlDriveMapContentTag, sizeof content, &content);
    EXPECT_NE(HeadlessView::StateLine(toolbox::ViewModel())
                  .find("\"detail\":\"Entries 1 and 2 overlap.\",\"entries\":null}}}"),
              std::string::npos);

    // A size of 0 with no data clears the content, and the preview goes back to null.
    EXPECT_EQ(SetControlData(driveMap, 0, kControlDriveMapContentTag, 0, nullptr), noErr);
    EXPECT_NE(HeadlessView::StateLine(toolbox::ViewModel()).find(",\"preview\":null}"),
              std::string::npos);
}

// ExitToShell ends the process in the middle of the loop. The view must already have written the
// state for that click before the exit.
TEST_F(HeadlessRun, StillWritesTheStateWhenAnActionEndsTheProcess) {
    gExitOnPush = true;
    // Activated so that the click reaches MainHandler. The pattern requires the "pushed" state to
    // be the last line written, so "select 3" never runs.
    ActivateControl(ControlOf(mainWindow_, 'push', 1));
    std::istringstream script("click push 1\nselect 3\n");
    // Death tests see only the error stream, so the view writes its lines there.
    toolbox::SetToolboxView(std::make_unique<HeadlessView>(script, std::cerr, std::cerr));
    EXPECT_EXIT(RunApplicationEventLoop(), ::testing::ExitedWithCode(0),
                "\"stxt2\":\"pushed\",\"icon3\"[^\n]*\n$");
}

} // namespace
