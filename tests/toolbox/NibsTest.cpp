// The interface file loader, on the program's own file and on broken ones.
#include <algorithm>
#include <string>

#include "platform/corefoundation/CoreFoundation.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Nibs.h"
#include "platform/toolbox/ToolboxModel.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/SpecialFiles.h"
#include "tests/toolbox/ToolboxFixture.h"

namespace {

// Nibs adds nothing to the shared fixture.
class Nibs : public ToolboxTest {};

// Returns a pointer into the given vector, valid only while that vector lives, or null when no
// window has that name.
const toolbox::WindowInfo* Find(const std::vector<toolbox::WindowInfo>& windows,
                                const std::string& name) {
    for (const auto& window : windows) {
        if (window.name == name)
            return &window;
    }
    return nullptr;
}

// Loading creates both windows hidden. The menu bar must hold the 'abou' and 'quit' commands, and
// each listed control must exist with its kind.
TEST_F(Nibs, TheProgramsFileHoldsItsMenuBarAndWindows) {
    LoadMainNib();
    EXPECT_FALSE(IsWindowVisible(mainWindow_));
    EXPECT_FALSE(IsWindowVisible(aboutWindow_));

    std::vector<MenuCommand> commands;
    for (const auto& menu : toolbox::ViewModel().MenuBar()) {
        for (const auto& item : menu.items)
            commands.push_back(item.command);
    }
    EXPECT_NE(std::find(commands.begin(), commands.end(), 'abou'), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), 'quit'), commands.end());

    struct Expected {
        WindowRef window;
        OSType signature;
        SInt32 id;
        OSType kind;
    } expected[] = {
        {mainWindow_, 'stxt', 1, kControlKindStaticText},
        {mainWindow_, 'stxt', 2, kControlKindStaticText},
        {mainWindow_, 'icon', 2, kControlKindIcon},
        {mainWindow_, 'icon', 3, kControlKindIcon},
        {mainWindow_, 'icon', 4, kControlKindIcon},
        {mainWindow_, 'popb', 1, kControlKindPopupButton},
        {mainWindow_, 'push', 1, kControlKindPushButton},
        {aboutWindow_, 'icon', 1, kControlKindIcon},
    };
    for (const Expected& e : expected) {
        ControlRef control = ControlOf(e.window, e.signature, e.id);
        // ASSERT ends the test here, so GetControlKind is never given a null control.
        ASSERT_NE(control, nullptr) << e.id;
        ControlKind kind{};
        GetControlKind(control, &kind);
        EXPECT_EQ(kind.kind, e.kind) << e.id;
    }

    std::vector<toolbox::WindowInfo> windows = toolbox::ViewModel().Windows();
    const toolbox::WindowInfo* main = Find(windows, "MainWindow");
    ASSERT_NE(main, nullptr);
    for (const auto& control : main->controls) {
        if (control.kind == kControlKindPopupButton) {
            // Straight from the file, the popup holds only its prompt, and item 1 is selected.
            ASSERT_EQ(control.menu.items.size(), 1u);
            EXPECT_EQ(control.menu.items[0].text, "Choose a drive");
            EXPECT_EQ(control.value, 1);
        }
        if (control.kind == kControlKindPushButton) {
            EXPECT_EQ(control.title, "Extend");
        }
    }
    const toolbox::WindowInfo* about = Find(windows, "AboutWindow");
    ASSERT_NE(about, nullptr);
    std::string texts;
    // All the texts are joined so that each phrase can be found in whichever control holds it.
    for (const auto& control : about->controls)
        texts += control.text + "\n";
    EXPECT_NE(texts.find("Capacity Extender"), std::string::npos);
    EXPECT_NE(texts.find("Version 1.0.0"), std::string::npos);
}

// A missing file, a plist whose root is an array, and unterminated XML all give
// kIBCarbonRuntimeCantFindNibFile, and nib is never set.
TEST_F(Nibs, AreRefusedWhenMissingOrNotADictionary) {
    IBNibRef nib = nullptr;
    std::string missing = dir_ / "missing.nib";
    EXPECT_EQ(CreateNibReferenceFromFile(missing.c_str(), &nib), kIBCarbonRuntimeCantFindNibFile);
    std::string array = dir_.Write("array.nib", "<plist version=\"1.0\"><array/></plist>");
    EXPECT_EQ(CreateNibReferenceFromFile(array.c_str(), &nib), kIBCarbonRuntimeCantFindNibFile);
    std::string broken = dir_.Write("broken.nib", "<plist version=\"1.0\"><dict>");
    EXPECT_EQ(CreateNibReferenceFromFile(broken.c_str(), &nib), kIBCarbonRuntimeCantFindNibFile);
    // Each special file must be refused within kPromptAnswer, so none of them is read toward an
    // end that never comes.
    for (SpecialFile kind : SpecialFiles()) {
        SpecialFileAt special(kind, dir_.path() / "special.nib");
        OSStatus status = noErr;
        auto took =
            TimeOf([&] { status = CreateNibReferenceFromFile(special.path().c_str(), &nib); });
        EXPECT_LT(took, kPromptAnswer) << NameOf(kind);
        EXPECT_EQ(status, kIBCarbonRuntimeCantFindNibFile) << NameOf(kind);
    }
    EXPECT_EQ(nib, nullptr);
}

// Each case puts one control into window W. A bad control makes the whole window fail: no window
// is added to the model and the output is null.
TEST_F(Nibs, MakeNoWindowOfAMissingOrBrokenDescription) {
    const std::string good = "<dict><key>Kind</key><string>push</string>"
                             "<key>Signature</key><string>push</string></dict>";
    struct Case {
        const char* what;
        std::string control;
        OSStatus expected;
    } cases[] = {
        {"a good control", good, noErr},
        {"no kind", "<dict><key>Signature</key><string>push</string></dict>",
         kIBCarbonRuntimeObjectNotOfRequestedType},
        {"an unknown kind",
         "<dict><key>Kind</key><string>slid</string><key>Signature</key><string>s</string></dict>",
         kIBCarbonRuntimeObjectNotOfRequestedType},
        {"a signature of three characters",
         "<dict><key>Kind</key><string>push</string><key>Signature</key><string>pus</string></"
         "dict>",
         kIBCarbonRuntimeObjectNotOfRequestedType},
        {"bounds of three numbers",
         "<dict><key>Kind</key><string>push</string><key>Signature</key><string>push</string>"
         "<key>Bounds</key><array><integer>1</integer><integer>2</integer><integer>3</integer>"
         "</array></dict>",
         kIBCarbonRuntimeObjectNotOfRequestedType},
        {"an ID that is text",
         "<dict><key>Kind</key><string>push</string><key>Signature</key><string>push</string>"
         "<key>ID</key><string>1</string></dict>",
         kIBCarbonRuntimeObjectNotOfRequestedType},
    };
    for (const Case& c : cases) {
        // The model is reset on each round so the window count reflects this case alone.
        toolbox::ResetToolbox();
        IBNibRef nib =
            LoadNib("<key>Windows</key><dict><key>W</key><dict><key>Controls</key><array>" +
                    c.control + "</array></dict></dict>");
        // The output starts as a non-null sentinel, so the check below proves that a failure sets
        // it to null.
        WindowRef window = reinterpret_cast<WindowRef>(1);
        EXPECT_EQ(CreateWindowFromNib(nib, CFSTR("W"), &window), c.expected) << c.what;
        EXPECT_EQ(window != nullptr, c.expected == noErr) << c.what;
        EXPECT_EQ(toolbox::ViewModel().Windows().size(), c.expected == noErr ? 1u : 0u) << c.what;
    }

    // With an empty Windows dict, looking up a window or a menu bar by name gives
    // kIBCarbonRuntimeCantFindObject.
    IBNibRef nib = LoadNib("<key>Windows</key><dict/>");
    WindowRef window = nullptr;
    EXPECT_EQ(CreateWindowFromNib(nib, CFSTR("MainWindow"), &window),
              kIBCarbonRuntimeCantFindObject);
    EXPECT_EQ(SetMenuBarFromNib(nib, CFSTR("MainMenu")), kIBCarbonRuntimeCantFindObject);
}

} // namespace
