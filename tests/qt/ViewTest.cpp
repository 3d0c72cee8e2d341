// The desktop view against a model of the test's own: what the windows show
// of the model, what a person's mouse and keys send to it, and the alerts.
// On Qt's offscreen platform, with the test's own application object.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/CarbonEvents.h"
#include "tests/qt/Steps.h"
#include "tests/qt/Widgets.h"
#include "tests/toolbox/DriveMapSample.h"
#include "views/qt/QtView.h"

namespace {

using namespace qttest;
namespace fs = std::filesystem;
using toolbox::ControlInfo;
using toolbox::MenuItemInfo;
using toolbox::WindowInfo;

// Distinct handles for the model's objects; the view only compares them.
char gHandles[16];
// Each n from 0 to 15 gives a distinct address inside gHandles, so the model's windows, controls
// and menus get different handles without real objects; this file uses 0 through 8.
template <typename Ref> Ref Handle(int n) {
    return reinterpret_cast<Ref>(&gHandles[n]);
}

// The popup's third item uses kIcon and the test expects a non-null icon for it, so this file must
// exist under BUNDLE_RESOURCES.
const std::string kIcon = std::string(BUNDLE_RESOURCES) + "/unknownDevice.icns";
const std::string kLogo = std::string(BUNDLE_RESOURCES) + "/AppLogo.icns";

// Bounds run top, left, bottom, right: {56, 140, 72, 424} becomes QRect(140, 56, 284, 16) in the
// first test. The tests find each control by its signature and id, so 'stxt' with id 1 is "stxt1".
ControlInfo MakeControl(int handle, OSType kind, OSType signature, SInt32 id, Rect bounds) {
    ControlInfo control;
    control.control = Handle<ControlRef>(handle);
    control.kind = kind;
    control.id = {signature, id};
    control.bounds = bounds;
    return control;
}

// The program's windows in small: a popup, texts, icons and a push button in
// the main window, a centred text in the hidden About window; the
// application menu with About and Quit. Actions are recorded and answered
// as the program answers them.
class FakeModel final : public toolbox::Model {
  public:
    FakeModel() {
        // Bounds {80, 80, 280, 520} give a content area of 520 − 80 = 440 by 280 − 80 = 200, the
        // size the tests expect before the drive map grows the window.
        WindowInfo main{Handle<WindowRef>(0), "MainWindow", "Main", {80, 80, 280, 520}, true, {}};
        ControlInfo popup = MakeControl(1, 'popb', 'popb', 1, {20, 96, 40, 424});
        popup.title = "Drive:";
        // Value 1 is the first item, so the combo box's current index is 0.
        popup.value = 1;
        // The separator and the disabled last item are what the test checks at combo indices 1 and
        // 4; the fourth item's icon path does not exist, so it shows no icon.
        popup.menu.items = {{"Choose a drive", 0, false, true, {}},
                            {"", 0, true, false, {}},
                            {"Fast & Big; Drive (2)", 0, false, true, kIcon},
                            {"No icon file", 0, false, true, "/nonexistent/x.icns"},
                            {"Not choosable", 0, false, false, {}}};
        ControlInfo text = MakeControl(2, 'stxt', 'stxt', 1, {56, 140, 72, 424});
        text.text = "ATA Bus 1: Master";
        ControlInfo logo = MakeControl(3, 'icon', 'icon', 2, {12, 16, 76, 80});
        logo.iconPath = kLogo;
        ControlInfo push = MakeControl(4, 'push', 'push', 1, {160, 334, 180, 424});
        push.title = "Extend";
        // The button stays disabled until ChoosePopupItem makes it active.
        push.active = false;
        main.controls = {popup, text, logo, push};

        // The About window starts hidden; only the About command or showAbout makes it visible.
        WindowInfo about{Handle<WindowRef>(5), "AboutWindow", "About",
                         {120, 160, 300, 460}, false,         {}};
        ControlInfo name = MakeControl(6, 'stxt', 'stxt', 1, {92, 16, 110, 284});
        name.text = "Capacity Extender";
        about.controls = {name};
        windows = {main, about};

        // ChooseMenuItem counts these items from 1: item 1 is About and item 3 is Quit, and the
        // separator at 2 matches neither command.
        menus = {{Handle<MenuRef>(7),
                  "Capacity Extender",
                  {{"About Capacity Extender…", kHICommandAbout, false, true, {}},
                   {"", 0, true, false, {}},
                   {"Quit Capacity Extender", kHICommandQuit, false, true, {}}}}};
    }

    std::vector<WindowInfo> Windows() const override {
        // Counts every read of the windows, so the redraw test can see how often the view rereads
        // the model; it is mutable because Windows is const.
        ++reads;
        return windows;
    }
    std::vector<toolbox::MenuInfo> MenuBar() const override { return menus; }
    bool EventLoopRunning() const override { return running; }

    // Records "menu <item>", then acts on the item's command: About shows windows[1], and Quit
    // clears running so the view's loop ends.
    void ChooseMenuItem(MenuRef, MenuItemIndex item) override {
        events.push_back("menu " + std::to_string(item));
        if (menus[0].items[item - 1].command == kHICommandAbout)
            windows[1].visible = true;
        if (menus[0].items[item - 1].command == kHICommandQuit)
            running = false;
    }
    // Choosing a drive makes the button active.
    void ChoosePopupItem(ControlRef, MenuItemIndex item) override {
        events.push_back("choose " + std::to_string(item));
        // The popup is controls[0] and the push button controls[3] of the main window. The drive
        // map test appends its control at index 4, so these indices stay valid.
        windows[0].controls[0].value = static_cast<SInt16>(item);
        windows[0].controls[3].active = true;
    }
    void ClickControl(ControlRef control) override {
        events.push_back(control == Handle<ControlRef>(4) ? "click push1" : "click other");
    }
    // The About window hides; the main window stays, as if the program
    // kept it.
    void CloseWindow(WindowRef window) override {
        // Only the About window hides. A close of the main window is recorded but leaves it
        // visible, which the key tests rely on.
        bool isAbout = window == windows[1].window;
        events.push_back(isAbout ? "close AboutWindow" : "close MainWindow");
        if (isAbout)
            windows[1].visible = false;
    }
    // Activation changes are ignored; no test checks them.
    void SetApplicationActive(bool) override {}

    std::vector<WindowInfo> windows;
    std::vector<toolbox::MenuInfo> menus;
    bool running = true;
    std::vector<std::string> events;
    mutable int reads = 0;
};

class QtViewTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The platform must be chosen before the QApplication is built. argc and argv are static
        // because the application keeps references to them for its whole life.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "qt_tests";
        static char* argv[] = {name, nullptr};
        // One application serves every test in the suite, so palette and font changes carry over
        // unless a test puts them back.
        application_ = new QApplication(argc, argv);
    }
    // Qt goes before the process ends, not among its static objects.
    static void TearDownTestSuite() {
        delete application_;
        application_ = nullptr;
    }

    // Runs the view's event loop with the steps done inside it; the loop
    // ends after the last step, or with the last step when it ends the
    // model's loop itself.
    void RunLoop(std::vector<Step> steps, bool lastStepEndsLoop = false) {
        // The appended step clears running and notifies the view, so the loop ends once every
        // given step has passed. The failure callback ends it the same way, so a step that never
        // returns true fails the test instead of hanging it.
        steps.push_back({"end the loop", [this] {
                             model_.running = false;
                             view_.Changed(model_);
                             return true;
                         }});
        StepRunner runner(std::move(steps), [this](const std::string& what) {
            ADD_FAILURE() << "stuck at: " << what;
            model_.running = false;
            view_.Changed(model_);
        });
        // The runner is started before the view's loop is entered, so its steps run inside that
        // loop.
        runner.Start(qApp);
        view_.RunEventLoop(model_);
        // When the last step quits through the model, the appended closing step may never run. In
        // that case a stopped model is enough.
        EXPECT_TRUE(runner.Finished() || (lastStepEndsLoop && !model_.running));
    }

    // A step that checks something once the view has caught up.
    static Step Check(std::string what, std::function<void()> check) {
        // The check always returns true, so it runs exactly once.
        return {std::move(what), [check] {
                    check();
                    return true;
                }};
    }

    static inline QApplication* application_ = nullptr;
    FakeModel model_;
    qtview::QtView view_{qtview::PlatformChoice{}};
};

TEST_F(QtViewTest, WindowsShowTheModel) {
    RunLoop({Check("the windows", [] {
        QMainWindow* main = FindWindow("MainWindow");
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(main->windowTitle(), "Main");
        // 440 by 200 comes straight from the main window's bounds.
        EXPECT_EQ(main->centralWidget()->size(), QSize(440, 200));
        EXPECT_FALSE(Shown("AboutWindow"));

        QWidget* text = Control(main, "stxt1");
        EXPECT_EQ(text->geometry(), QRect(140, 56, 284, 16));
        EXPECT_EQ(Text(main, "stxt1"), "ATA Bus 1: Master");
        // A text centred in its window reads centred.
        QLabel* name = Control(FindWindow("AboutWindow"), "stxt1")->findChild<QLabel*>();
        // The About text spans x 16 to 284 in a window 460 − 160 = 300 wide, leaving 16 on each
        // side. That is the case the view shows centred.
        EXPECT_TRUE(name->alignment() & Qt::AlignHCenter);

        // Item 1, a real separator, names as they are, icons where the file is.
        QComboBox* popup = Popup(main);
        ASSERT_EQ(popup->count(), 5);
        // The model's value 1 (counted from 1) becomes index 0 (counted from 0).
        EXPECT_EQ(popup->currentIndex(), 0);
        EXPECT_EQ(popup->itemText(0), "Choose a drive");
        EXPECT_TRUE(IsSeparator(popup, 1));
        EXPECT_EQ(popup->itemText(2), "Fast & Big; Drive (2)");
        EXPECT_FALSE(popup->itemIcon(2).isNull());
        EXPECT_TRUE(popup->itemIcon(3).isNull());
        auto* items = static_cast<QStandardItemModel*>(popup->model());
        EXPECT_TRUE(items->item(2)->isEnabled());
        EXPECT_FALSE(items->item(4)->isEnabled());

        EXPECT_FALSE(PushButton(main)->isEnabled());
        EXPECT_EQ(PushButton(main)->text(), "Extend");

        // Every control can be named by a screen reader.
        EXPECT_EQ(popup->accessibleName(), "Drive");
        EXPECT_EQ(PushButton(main)->accessibleName(), "Extend");
        EXPECT_EQ(Control(main, "icon2")->accessibleName(), "App logo icon");

        // The logo is drawn at the icon's size, with more than a flat fill.
        QImage logo = Control(main, "icon2")->grab().toImage();
        // 64 by 64 comes from the logo's bounds: 76 − 12 and 80 − 16.
        EXPECT_EQ(logo.size(), QSize(64, 64));
        // A centre pixel that differs from the corner shows the icon was drawn, not just filled.
        EXPECT_NE(logo.pixel(32, 32), logo.pixel(0, 0));

        QAction* quit = MenuAction(main, "Quit");
        ASSERT_NE(quit, nullptr);
        EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    })});
    // Once RunEventLoop returns, the main window must no longer be shown.
    EXPECT_FALSE(Shown("MainWindow")) << "the windows go with the loop";
}

TEST_F(QtViewTest, KeysMenusAndCloseBoxesReachTheModelAndTheWindowsFollowIt) {
    auto popup = [] { return Popup(FindWindow("MainWindow")); };
    RunLoop(
        {// Keys that would move through a closed popup open it instead.
         {"open the popup with Down",
          [&] {
              popup()->setFocus();
              // Focus first, so the key goes to the popup as a person's key would.
              QTest::keyClick(popup(), Qt::Key_Down);
              return true;
          }},
         {"choose item 3 in the list",
          [&] {
              QAbstractItemView* list = popup()->view();
              if (!list->isVisible())
                  return false;
              // Opening the list must not send a choice to the model.
              EXPECT_TRUE(model_.events.empty()) << "nothing chosen by opening";
              // The list starts on index 0. One Down skips the separator at index 1 and lands on
              // index 2, which the model receives as item 3.
              QTest::keyClick(list, Qt::Key_Down); // past the separator to item 3
              QTest::keyClick(list, Qt::Key_Return);
              return true;
          }},
         {"the button follows the model",
          [&] {
              // Wait until the choice has reached the model.
              if (model_.events.empty())
                  return false;
              EXPECT_EQ(model_.events, std::vector<std::string>{"choose 3"});
              // Item 3 from the model is index 2 in the combo box again, so the view follows the
              // model's value.
              EXPECT_EQ(popup()->currentIndex(), 2);
              QPushButton* push = PushButton(FindWindow("MainWindow"));
              EXPECT_TRUE(push->isEnabled());
              // Tab moves from the popup to the button; Return and Space press it.
              popup()->setFocus();
              // The text and icon between the popup and the button take no focus; the test expects
              // Tab to land on the button.
              QTest::keyClick(popup(), Qt::Key_Tab);
              EXPECT_EQ(FindWindow("MainWindow")->focusWidget(), push);
              // Return and Space each count as one click, so two "click push1" events follow.
              QTest::keyClick(push, Qt::Key_Return);
              QTest::keyClick(push, Qt::Key_Space);
              return true;
          }},
         {"the About command shows the About window",
          [&] {
              if (model_.events.size() < 3)
                  return false;
              EXPECT_EQ(model_.events[1], "click push1");
              EXPECT_EQ(model_.events[2], "click push1");
              // Triggering About calls ChooseMenuItem with item 1. The model makes the About
              // window visible, and the next step waits for the view to show it.
              MenuAction(FindWindow("MainWindow"), "About")->trigger();
              return true;
          }},
         {"its close box hides it",
          [&] {
              if (!Shown("AboutWindow"))
                  return false;
              // Closing sends CloseWindow, and the model hides the About window.
              FindWindow("AboutWindow")->close();
              return true;
          }},
         {"a close box the program ignores keeps the window",
          [&] {
              if (Shown("AboutWindow"))
                  return false;
              // The model records this close but keeps the main window, so the next step expects
              // it still shown.
              FindWindow("MainWindow")->close();
              return true;
          }},
         {"the person clicks into the main window",
          [&] {
              if (model_.events.back() != "close MainWindow")
                  return false;
              EXPECT_TRUE(Shown("MainWindow"));
              // Activating the window lets the Ctrl+Q shortcut reach its menu bar; the next step
              // waits until activation has happened.
              FindWindow("MainWindow")->activateWindow();
              return true;
          }},
         {"Ctrl+Q chooses Quit",
          [&] {
              if (QApplication::activeWindow() != FindWindow("MainWindow"))
                  return false;
              // Ctrl+Q chooses item 3, Quit, which clears running and ends the loop. That is why
              // RunLoop is told the last step ends the loop.
              QTest::keyClick(FindWindow("MainWindow"), Qt::Key_Q, Qt::ControlModifier);
              return true;
          }}},
        true);
    // Opening the popup, the separator, the F-keys and activation add no events; only choices,
    // clicks, commands and closes reach the model.
    EXPECT_EQ(model_.events,
              (std::vector<std::string>{"choose 3", "click push1", "click push1", "menu 1",
                                        "close AboutWindow", "close MainWindow", "menu 3"}));
}

// The desktop's keys: Esc closes the About window but not the main one,
// Ctrl+W closes either, F10 opens the menu bar.
TEST_F(QtViewTest, EscCtrlWAndF10WorkAsOnTheDesktop) {
    // The step activates the window and retries until it is active, then sends the key to its
    // focus widget, or to the window when nothing has focus.
    auto pressIn = [](const char* window, QKeyCombination key) {
        return Step{std::string("press in ") + window, [window, key] {
                        QMainWindow* shown = FindWindow(window);
                        shown->activateWindow();
                        if (QApplication::activeWindow() != shown)
                            return false;
                        QWidget* focus = shown->focusWidget() ? shown->focusWidget() : shown;
                        QTest::keyClick(focus, key.key(), key.keyboardModifiers());
                        return true;
                    }};
    };
    auto showAbout = [this] {
        return Step{"show About", [this] {
                        // The model is changed directly, and Changed must follow, since only that
                        // tells the view to reread it.
                        model_.ChooseMenuItem(model_.menus[0].menu, 1);
                        view_.Changed(model_);
                        return true;
                    }};
    };
    auto aboutHidden = [] { return Step{"About hidden", [] { return !Shown("AboutWindow"); }}; };
    // Each loop starts with new windows: a window hidden while it had the
    // focus gets it back only from a window manager, which this platform
    // lacks.
    RunLoop({
        pressIn("MainWindow", QKeyCombination(Qt::Key_Escape)),
        pressIn("MainWindow", QKeyCombination(Qt::Key_F10)),
        {"the menu opens",
         [] {
             // F10 opens the application menu as the active popup. Closing it returns the keyboard
             // to the windows for the later steps.
             auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
             if (menu == nullptr)
                 return false;
             EXPECT_EQ(menu->title(), "Capacity Extender");
             menu->close();
             return true;
         }},
        showAbout(),
        {"About shown", [] { return Shown("AboutWindow"); }},
        pressIn("AboutWindow", QKeyCombination(Qt::Key_Escape)),
        aboutHidden(),
    });
    // The first loop's closing step left running false, so the second loop needs it set again.
    model_.running = true;
    RunLoop({
        pressIn("MainWindow", QKeyCombination(Qt::CTRL, Qt::Key_W)),
        {"the main window's close box",
         [this] { return model_.events.back() == "close MainWindow"; }},
        showAbout(),
        {"About shown", [] { return Shown("AboutWindow"); }},
        pressIn("AboutWindow", QKeyCombination(Qt::CTRL, Qt::Key_W)),
        aboutHidden(),
    });
    // Esc in the main window and F10 add no events. Esc and Ctrl+W in About send "close
    // AboutWindow", and Ctrl+W in the main window sends "close MainWindow".
    EXPECT_EQ(model_.events,
              (std::vector<std::string>{"menu 1", "close AboutWindow", "close MainWindow", "menu 1",
                                        "close AboutWindow"}));
}

// The colour of an image at a fraction of its width, halfway down.
QColor ColourAt(const QImage& image, double across) {
    // The fraction is truncated to a pixel column: for an image 400 pixels wide, 0.005 picks x = 2
    // and 0.95 picks x = 380.
    return QColor(image.pixel(static_cast<int>(image.width() * across), image.height() / 2));
}

// The drive map: empty until the program gives it a drive, then bars to
// scale, a legend, the table and the outcome, every part named for screen
// readers; the window grows to hold it, the button below it, in a light
// and a dark palette and at half as large a font again.
TEST_F(QtViewTest, TheDriveMapShowsTheDriveAndTheWindowGrowsToHoldIt) {
    // The map's bounds are only 8 high, at 144 to 152. The view must grow it to hold the drive,
    // and the push button at 160 must stay below it.
    ControlInfo map = MakeControl(8, 'dmap', 'dmap', 1, {144, 16, 152, 424});
    // Appended as controls[4], so the fake model's fixed indices 0 to 3 still name the popup and
    // the button.
    model_.windows[0].controls.push_back(map);
    model_.windows[0].controls[3].bounds = {160, 334, 180, 424};
    auto mapWidget = [] { return Control(FindWindow("MainWindow"), "dmap1"); };
    auto part = [&](const char* name) { return mapWidget()->findChild<QWidget*>(name); };
    fs::create_directories(fs::path(SCREENSHOT_DIR) / "view");
    auto shoot = [](const char* file) {
        FindWindow("MainWindow")->grab().save(QString(SCREENSHOT_DIR) + "/view/" + file);
    };
    // The application's palette and font are kept so the steps can restore them; otherwise later
    // tests in the suite would inherit the dark palette and the larger font.
    QPalette light = QApplication::palette();
    QFont font = QApplication::font();
    RunLoop({
        Check("no drive: nothing shows",
              [&] {
                  EXPECT_FALSE(part("table")->isVisible());
                  EXPECT_FALSE(part("now")->isVisible());
                  // Without a drive, the window keeps the size its bounds give.
                  EXPECT_EQ(FindWindow("MainWindow")->centralWidget()->size(), QSize(440, 200));
                  // Setting the drive map has no effect on the window until Changed is called.
                  model_.windows[0].controls[4].driveMap = WorkedExampleDriveMap();
                  view_.Changed(model_);
              }),
        {"the drive shows",
         [&] {
             if (!part("table")->isVisible())
                 return false;
             QMainWindow* main = FindWindow("MainWindow");
             EXPECT_TRUE(ClippedParts(main).isEmpty())
                 << ClippedParts(main).join(", ").toStdString();
             // Above 300 means the window grew past the 200 its bounds give.
             EXPECT_GT(main->centralWidget()->height(), 300);
             EXPECT_GE(Control(main, "push1")->geometry().top(), mapWidget()->geometry().bottom());
             EXPECT_EQ(part("now")->accessibleName(), "Now");
             EXPECT_EQ(part("now")->accessibleDescription(),
                       "Partition map Apple, 31.5 KB; Volume Archive, 127.8 GB; Free space "
                       "Extra, 212.6 MB; Beyond the map, 21.0 GB");
             EXPECT_EQ(part("after")->accessibleName(), "After Extend");
             EXPECT_EQ(part("legend")->accessibleName(),
                       "Partition map, Volume, Free space, Beyond the map, New volume");
             auto* table = mapWidget()->findChild<QTableWidget*>("table");
             EXPECT_EQ(table->rowCount(), 4);
             // When the row count is wrong, the step stops here, so item() is never dereferenced
             // for a row that does not exist.
             if (table->rowCount() != 4)
                 return true;
             EXPECT_EQ(table->item(1, 1)->text(), "Archive");
             EXPECT_EQ(table->item(3, 1)->text(), "Beyond the map");
             EXPECT_EQ(table->item(3, 3)->text(), "268435455");
             EXPECT_EQ(table->item(3, 4)->text(), "312581807");
             EXPECT_EQ(table->horizontalHeaderItem(5)->text(), "Size");
             EXPECT_EQ(mapWidget()->findChild<QLabel*>("outcome")->text(),
                       QString::fromStdString(WorkedExampleDriveMap().outcome));
             // The detail part stays hidden until something asks for it; nothing in this test
             // does.
             EXPECT_FALSE(part("detail")->isVisible());

             // To scale: the volume fills most of the bar now, the new volume
             // the end of it after; the map's 63 blocks still show.
             QImage now = part("now")->grab().toImage();
             QImage after = part("after")->grab().toImage();
             EXPECT_EQ(ColourAt(now, 0.5), QColor(52, 110, 200));
             EXPECT_EQ(ColourAt(after, 0.95), QColor(76, 175, 80));
             EXPECT_NE(ColourAt(now, 0.95), ColourAt(after, 0.95));
             EXPECT_EQ(ColourAt(now, 0.005), QColor(142, 107, 191));
             shoot("drive-map-light.png");
             return true;
         }},
        Check("a dark palette",
              [&] {
                  // The two colours are the button and window colours; text colours are set light
                  // so they read on them.
                  QPalette dark(QColor(45, 45, 48), QColor(45, 45, 48));
                  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
                  dark.setColor(QPalette::Text, QColor(230, 230, 230));
                  dark.setColor(QPalette::Base, QColor(30, 30, 32));
                  QApplication::setPalette(dark);
              }),
        {"the legend takes it",
         [&] {
             // The palette reaches the widgets through Qt's events, so this step retries until the
             // legend has it.
             return part("legend")->palette().color(QPalette::WindowText) == QColor(230, 230, 230);
         }},
        Check("the legend reads on it",
              [&] {
                  QImage legend = part("legend")->grab().toImage();
                  // Scans every pixel for the lightest one. Above 0.8 means light text was drawn;
                  // the top-right pixel below 0.3 means the background stayed dark.
                  float lightest = 0;
                  for (int y = 0; y < legend.height(); ++y) {
                      for (int x = 0; x < legend.width(); ++x)
                          lightest = std::max(lightest, QColor(legend.pixel(x, y)).lightnessF());
                  }
                  EXPECT_GT(lightest, 0.8) << "no light text on the dark window";
                  EXPECT_LT(QColor(legend.pixel(legend.width() - 1, 0)).lightnessF(), 0.3);
                  shoot("drive-map-dark.png");
                  // The light palette goes back before the font grows, so the font check is made
                  // with the usual colours.
                  QApplication::setPalette(light);
                  QFont larger = font;
                  larger.setPointSizeF(font.pointSizeF() * 1.5);
                  QApplication::setFont(larger);
              }),
        {"the texts take the font",
         [&] {
             QLabel* text = Control(FindWindow("MainWindow"), "stxt1")->findChild<QLabel*>();
             // Checking for more than 1.4 times, not 1.5, allows for rounding of the point size;
             // the step retries until the font has reached the label.
             return text->font().pointSizeF() > font.pointSizeF() * 1.4;
         }},
        {"at half as large a font again nothing is cut off",
         [&] {
             QMainWindow* main = FindWindow("MainWindow");
             EXPECT_TRUE(ClippedParts(main).isEmpty())
                 << ClippedParts(main).join(", ").toStdString();
             shoot("drive-map-font-1.5.png");
             // The font is restored so later tests see the usual size.
             QApplication::setFont(font);
             return true;
         }},
    });
}

TEST_F(QtViewTest, ChangesAreDrawnOnceForManyNotices) {
    int readsBefore = 0;
    RunLoop({
        Check("change the model",
              [&] {
                  model_.windows[0].controls[1].text = "149.0 GB";
                  // The count is taken after the text changes, so only reads made for the fifty
                  // notices are counted.
                  readsBefore = model_.reads;
                  for (int i = 0; i < 50; ++i)
                      view_.Changed(model_);
              }),
        Check("drawn once",
              [&] {
                  // Fifty notices in one pass of the loop must lead to one reread of the model,
                  // and that one read already has the new text.
                  EXPECT_EQ(model_.reads - readsBefore, 1);
                  EXPECT_EQ(Text(FindWindow("MainWindow"), "stxt1"), "149.0 GB");
              }),
    });
}

struct AlertSeen {
    QMessageBox::Icon icon;
    QString title, text, informative, defaultButton;
    QStringList buttons;
};

// Runs the alert through the view and answers it with answer(box).
DialogItemIndex ShowAlert(qtview::QtView& view, FakeModel& model, const toolbox::AlertInfo& alert,
                          AlertSeen* seen, std::function<void(QMessageBox*)> answer) {
    // The step records what the box shows and then answers it. The runner is started before
    // RunAlert, so the step runs while the alert is up.
    StepRunner runner({{"the alert shows",
                        [&] {
                            QMessageBox* box = ShownAlert();
                            if (box == nullptr)
                                return false;
                            seen->icon = box->icon();
                            seen->title = box->windowTitle();
                            seen->text = box->text();
                            seen->informative = box->informativeText();
                            // A box without a default button leaves the default button text empty.
                            if (box->defaultButton() != nullptr)
                                seen->defaultButton = box->defaultButton()->text();
                            seen->buttons.clear();
                            for (QAbstractButton* button : box->buttons())
                                seen->buttons << button->text();
                            answer(box);
                            return true;
                        }}},
                      [](const std::string& what) { ADD_FAILURE() << "stuck at: " << what; });
    runner.Start(qApp);
    // The result is the item number of the button that was answered, not its position in the box.
    return view.RunAlert(model, alert);
}

TEST_F(QtViewTest, StandardAlertsAreModalMessageBoxes) {
    struct Case {
        AlertType type;
        QMessageBox::Icon icon;
    };
    // Types 0 to 2 each get their own icon; type 3 and the unlisted type 7 get none.
    for (Case c : {Case{0, QMessageBox::Critical}, Case{1, QMessageBox::Information},
                   Case{2, QMessageBox::Warning}, Case{3, QMessageBox::NoIcon},
                   Case{7, QMessageBox::NoIcon}}) {
        // After the texts come the buttons as item and text, then the default item and the cancel
        // item; the choice alert below makes 1, "Save", the default and 2, "Cancel", the cancel
        // button.
        toolbox::AlertInfo alert{c.type,
                                 "Title " + std::to_string(c.type),
                                 "Main <b>text</b>",
                                 "Secondary",
                                 {{1, "OK"}},
                                 1,
                                 0};
        AlertSeen seen{};
        // Return presses the default button, so item 1 comes back.
        DialogItemIndex item = ShowAlert(view_, model_, alert, &seen, [](QMessageBox* box) {
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(item, 1) << c.type;
        EXPECT_EQ(seen.icon, c.icon) << c.type;
        EXPECT_EQ(seen.title, QString::fromStdString(alert.title));
        // The text comes back unchanged, markup included.
        EXPECT_EQ(seen.text, "Main <b>text</b>");
        EXPECT_EQ(seen.informative, "Secondary");
        EXPECT_EQ(seen.buttons, QStringList{"OK"});
        EXPECT_EQ(seen.defaultButton, "OK");
    }

    // More buttons: the one pressed is answered; Escape is the cancel button.
    toolbox::AlertInfo choice{
        2, "Caution", "Save?", std::nullopt, {{3, "Don't Save"}, {2, "Cancel"}, {1, "Save"}}, 1, 2};
    AlertSeen seen{};
    // Escape answers with the cancel item, 2.
    EXPECT_EQ(ShowAlert(view_, model_, choice, &seen,
                        [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }),
              2);
    // A missing informative text shows as an empty one.
    EXPECT_EQ(seen.informative, "");
    EXPECT_EQ(seen.defaultButton, "Save");
    EXPECT_EQ(ShowAlert(view_, model_, choice, &seen,
                        [](QMessageBox* box) {
                            // Clicking the button found by its text returns its item, 3, whatever
                            // its position in the box.
                            for (QAbstractButton* button : box->buttons()) {
                                if (button->text() == "Don't Save")
                                    QTest::mouseClick(button, Qt::LeftButton);
                            }
                        }),
              3);
}

} // namespace
