// Icon Services: which files register, the registration slots, and icon
// suites on menu items.
#include <filesystem>
#include <fstream>

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/IconServices.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/ToolboxModel.h"
#include "tests/support/SpecialFiles.h"
#include "tests/toolbox/ToolboxFixture.h"

namespace {

// Each test starts with a valid icon family file at icon_.
class Icons : public ToolboxTest {
  protected:
    void SetUp() override {
        ToolboxTest::SetUp();
        icon_ = dir_ / "drive.icns";
        WriteIconFamily(icon_);
    }
    std::string icon_;
};

// Every case goes through both RegisterIconRefFromFSRef and ReadIconFromFSRef. Both must return
// the expected status, finish within kPromptAnswer, and give a non-null output only on success.
TEST_F(Icons, OnlyIconFamiliesRegister) {
    // Paths named like icon files that are not regular files: a folder, a dangling link, a FIFO
    // and a link to /dev/zero. A FIFO blocks when read without a writer, and /dev/zero never ends.
    std::filesystem::create_directory(dir_.path() / "folder.icns");
    std::filesystem::create_symlink(dir_ / "missing.icns", dir_.path() / "dangling.icns");
    SpecialFileAt fifo(SpecialFile::fifo, dir_.path() / "fifo.icns");
    SpecialFileAt zero(SpecialFile::zeroLink, dir_.path() / "zero.icns");
    // Beyond the bound of an icon file, and never read: refused by its size.
    const std::string large = dir_ / "large.icns";
    std::ofstream(large).close();
    // 64 << 20 is 67108864, so this file is one byte over 64 MiB.
    std::filesystem::resize_file(large, (64 << 20) + 1);
    struct Case {
        const char* what;
        std::string path;
        OSStatus expected;
    } cases[] = {
        {"an icon family", icon_, noErr},
        {"no such file", dir_ / "missing.icns", fnfErr},
        {"a text file", dir_.Write("text.icns", "not an icon at all\n"), invalidIconRefErr},
        {"an empty file", dir_.Write("empty.icns", ""), invalidIconRefErr},
        {"a family without images", dir_.Write("bare.icns", std::string("icns\0\0\0\x08", 8)),
         invalidIconRefErr},
        {"a family cut short", dir_.Write("short.icns", std::string("icns\0\0\0\x20is32", 12)),
         invalidIconRefErr},
        {"an element running past the end",
         dir_.Write("over.icns", std::string("icns\0\0\0\x10is32\0\0\0\x20", 16)),
         invalidIconRefErr},
        {"a folder", dir_ / "folder.icns", invalidIconRefErr},
        {"a link to no file", dir_ / "dangling.icns", fnfErr},
        {"a FIFO", fifo.path(), invalidIconRefErr},
        {"a link to /dev/zero", zero.path(), invalidIconRefErr},
        {"a file beyond 64 MiB", large, invalidIconRefErr},
    };
    for (const Case& c : cases) {
        FSRef ref = MakeFSRef(c.path);
        // The output starts as a non-null sentinel, so the check below proves that a failure sets
        // it to null.
        IconRef icon = reinterpret_cast<IconRef>(1);
        OSStatus status = noErr;
        auto took = TimeOf([&] { status = RegisterIconRefFromFSRef('BETA', 'icn1', &ref, &icon); });
        EXPECT_LT(took, kPromptAnswer) << c.what;
        EXPECT_EQ(status, c.expected) << c.what;
        EXPECT_EQ(icon != nullptr, c.expected == noErr) << c.what;
        IconFamilyHandle family = reinterpret_cast<IconFamilyHandle>(1);
        took = TimeOf([&] { status = ReadIconFromFSRef(&ref, &family); });
        EXPECT_LT(took, kPromptAnswer) << c.what;
        EXPECT_EQ(status, c.expected) << c.what;
        EXPECT_EQ(family != nullptr, c.expected == noErr) << c.what;
    }
}

// A registration is kept under its creator and type pair. GetIconRef finds it until it is
// unregistered, and unregistering the same pair a second time gives noSuchIconErr.
TEST_F(Icons, RegistrationsAreKeptBySlot) {
    FSRef ref = MakeFSRef(icon_);
    IconRef first = nullptr;
    ASSERT_EQ(RegisterIconRefFromFSRef('BETA', 'icn3', &ref, &first), noErr);
    IconRef found = nullptr;
    ASSERT_EQ(GetIconRef(0, 'BETA', 'icn3', &found), noErr);
    EXPECT_EQ(found, first);
    EXPECT_EQ(GetIconRef(0, 'BETA', 'icn4', &found), noSuchIconErr);

    EXPECT_EQ(UnregisterIconRef('BETA', 'icn3'), noErr);
    EXPECT_EQ(UnregisterIconRef('BETA', 'icn3'), noSuchIconErr);
    EXPECT_EQ(GetIconRef(0, 'BETA', 'icn3', &found), noSuchIconErr);

    // A control still showing the released icon keeps showing its file.
    LoadMainNib();
    ControlRef control = ControlOf(mainWindow_, 'icon', 3);
    // This IconRef was unregistered above, yet the view model must still report its file path for
    // the control.
    ControlButtonContentInfo content{kControlContentIconRef, {first}};
    ASSERT_EQ(
        SetControlData(control, kControlIconPart, kControlIconContentTag, sizeof content, &content),
        noErr);
    for (const auto& window : toolbox::ViewModel().Windows()) {
        for (const auto& shown : window.controls) {
            if (shown.control == control) {
                EXPECT_EQ(shown.iconPath, icon_);
            }
        }
    }
}

// A menu item takes an icon suite, not a family. A suite passed in as a family is refused, and so
// is a family passed where a suite belongs.
TEST_F(Icons, SuitesGiveMenuItemsTheirIconFile) {
    LoadMainNib();
    ControlRef popup = ControlOf(mainWindow_, 'popb', 1);
    MenuRef menu = nullptr;
    GetControlData(popup, 0, kControlPopupButtonMenuHandleTag, sizeof menu, &menu, nullptr);

    FSRef ref = MakeFSRef(icon_);
    IconFamilyHandle family = nullptr;
    ASSERT_EQ(ReadIconFromFSRef(&ref, &family), noErr);
    IconSuiteRef suite = nullptr;
    ASSERT_EQ(IconFamilyToIconSuite(family, kSelectorAllAvailableData, &suite), noErr);
    EXPECT_EQ(IconFamilyToIconSuite(suite, kSelectorAllAvailableData, &suite), paramErr);
    // The suite is made again, so what the refused call left in it does not matter.
    ASSERT_EQ(IconFamilyToIconSuite(family, kSelectorAllAvailableData, &suite), noErr);
    EXPECT_EQ(SetMenuItemIconHandle(menu, 1, kMenuIconSuiteType, family), paramErr);
    ASSERT_EQ(SetMenuItemIconHandle(menu, 1, kMenuIconSuiteType, suite), noErr);

    std::vector<toolbox::WindowInfo> windows = toolbox::ViewModel().Windows();
    for (const auto& window : windows) {
        for (const auto& control : window.controls) {
            if (control.control == popup) {
                // Menu item 1 sits at index 0 of the model's items.
                EXPECT_EQ(control.menu.items.at(0).iconPath, icon_);
            }
        }
    }
}

} // namespace
