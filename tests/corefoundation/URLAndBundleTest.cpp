/*
 * Exercises the Core Foundation layer the program relies on: file-system URLs and their conversion
 * back to paths and to FSRef, finding a bundle folder from an executable path, and localized
 * string lookup from .strings property lists. URLFromPath and PathOf wrap URL creation and
 * conversion so each test compares plain strings. BundleTest writes a Test.app with an Info.plist,
 * a valid table and a truncated table into a temporary folder before each test, and opens it as a
 * bundle. Further tests check that special files and oversized tables count as missing and are
 * never waited on, and who owns the strings a lookup returns.
 */
#include "platform/corefoundation/BundleLocation.h"
#include "platform/corefoundation/CFHelpers.h"
#include "platform/corefoundation/PropertyList.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempFolder.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

using cf::Owned;

// The path's bytes and length are passed as they are; isDirectory sets whether the URL is marked
// as a folder. The result is Owned, so it is released when the caller's copy goes out of scope.
Owned<CFURLRef> URLFromPath(const std::string& path, bool isDirectory = false) {
    return Owned<CFURLRef>(CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()),
        static_cast<CFIndex>(path.size()), isDirectory));
}

std::string PathOf(CFURLRef url) {
    // Paths up to 2047 bytes plus the terminator fit; a longer one makes the EXPECT fail, reported
    // at the calling test.
    UInt8 buffer[2048];
    // resolveAgainstBase is true, so a URL made from a relative path comes back as an absolute
    // path.
    EXPECT_TRUE(CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer));
    return reinterpret_cast<char*>(buffer);
}

TEST(URL, RelativePathsAreTakenFromTheCurrentDirectoryAtCreation) {
    TempFolder folder;
    std::string icon = folder.Write(
        "System/Library/Extensions/IOATAFamily.kext/Contents/Resources/Internal.icns", "icns");
    char previous[4096];
    // The current directory is saved so it can be restored; a relative URL takes its base from the
    // directory current when it is created.
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    auto url = URLFromPath("System/Library/Extensions/IOATAFamily.kext/Contents/Resources/"
                           "Internal.icns");
    auto missing = URLFromPath("System/Library/Extensions/Missing.kext/Contents/Resources/x.icns");
    // The directory is restored before any ASSERT can return early, so a failure never leaves the
    // process inside a temporary folder that is about to be deleted.
    ASSERT_EQ(chdir(previous), 0);

    ASSERT_TRUE(url);
    // The written path goes through canonical, so it matches the absolute path the URL took from
    // the current directory even when the temporary folder's path goes through a symlink.
    EXPECT_EQ(PathOf(url.get()), std::filesystem::canonical(icon).string());
    FSRef ref;
    EXPECT_TRUE(CFURLGetFSRef(url.get(), &ref));
    EXPECT_STREQ(ref.path, PathOf(url.get()).c_str());
    EXPECT_FALSE(CFURLGetFSRef(missing.get(), &ref));
}

TEST(URL, AppendingAComponent) {
    auto resources = URLFromPath("/Applications/X.app/Contents/Resources/", true);
    Owned<CFURLRef> icon(CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, resources.get(),
                                                               CFSTR("AppIcon.icns"), false));
    EXPECT_EQ(PathOf(resources.get()), "/Applications/X.app/Contents/Resources");
    EXPECT_EQ(PathOf(icon.get()), "/Applications/X.app/Contents/Resources/AppIcon.icns");
    EXPECT_EQ(CFGetTypeID(icon.get()), CFURLGetTypeID());
}

TEST(URL, FileSystemRepresentationNeverOverrunsItsBuffer) {
    const std::string path = "/Volumes/Disk/AppIcon.icns";
    auto url = URLFromPath(path);
    // Heap buffers of exactly the size given, so an overrun shows under ASan.
    std::vector<UInt8> fits(path.size() + 1);
    // fits is path length plus one, room for the terminator, so the call succeeds and writes
    // exactly the path.
    EXPECT_TRUE(CFURLGetFileSystemRepresentation(url.get(), true, fits.data(),
                                                 static_cast<CFIndex>(fits.size())));
    EXPECT_STREQ(reinterpret_cast<char*>(fits.data()), path.c_str());
    std::vector<UInt8> tooSmall(path.size(), 'x');
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(url.get(), true, tooSmall.data(),
                                                  static_cast<CFIndex>(tooSmall.size())));
    EXPECT_EQ(tooSmall[0], '\0');
}

TEST(URL, FSRefNeedsAPathThatFitsIt) {
    TempFolder folder;
    std::string deep;
    // Six components of 200 letters plus a slash each add 1206 bytes, so with "disk.icns" the path
    // is over 1215 bytes, more than FSRef::path holds, as the ASSERT confirms.
    for (int i = 0; i < 6; ++i)
        deep += std::string(200, static_cast<char>('a' + i)) + "/";
    std::string file = folder.Write(deep + "disk.icns", "icns");
    ASSERT_GT(file.size(), sizeof(FSRef::path));
    auto url = URLFromPath(file);
    FSRef ref;
    EXPECT_FALSE(CFURLGetFSRef(url.get(), &ref));
    // Conversion into PathOf's 2048-byte buffer still succeeds; only the FSRef has a size limit.
    EXPECT_EQ(PathOf(url.get()), file); // the URL itself is fine
}

TEST(Bundle, FolderOfTheExecutable) {
    struct Case {
        const char* executable;
        std::optional<std::string> bundle;
    };
    // A bundle is found only for an executable directly inside Contents/MacOS of a folder ending
    // in ".app" with a non-empty name; the executable's name need not match the bundle's. A bare
    // tool, another Contents subfolder, a folder without ".app", the nameless ".app" and an empty
    // executable name all give nullopt.
    const std::vector<Case> cases = {
        {"/Applications/Capacity Extender.app/Contents/MacOS/Capacity Extender",
         "/Applications/Capacity Extender.app"},
        {"/opt/x/Tool.app/Contents/MacOS/other-name", "/opt/x/Tool.app"},
        {"/usr/bin/capext", std::nullopt},
        {"/opt/Tool.app/Contents/Resources/Tool", std::nullopt},
        {"/opt/Tool/Contents/MacOS/Tool", std::nullopt},
        {"/opt/.app/Contents/MacOS/Tool", std::nullopt},
        {"/opt/Tool.app/Contents/MacOS/", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cf::BundleFolderOfExecutable(c.executable), c.bundle) << c.executable;
    // This test program does not lie inside a bundle.
    EXPECT_EQ(CFBundleGetMainBundle(), nullptr);
}

// The integer entry checks that a value which is not a string is treated like a missing entry.
constexpr char kStringsTable[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>TenTwoOrHigher</key>
	<string>This program needs Mac OS X 10.2 or later.</string>
	<key>No valid partition map found.</key>
	<string>Aucune carte de partitions valable.</string>
	<key>Not a string</key>
	<integer>3</integer>
</dict>
</plist>
)";

constexpr char kInfo[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>CFBundleExecutable</key>
	<string>Capacity Extender</string>
</dict>
</plist>
)";

class BundleTest : public testing::Test {
  protected:
    // All files are written before CFBundleCreate, so the bundle is opened over a complete folder;
    // Broken.strings is deliberately truncated.
    BundleTest() {
        folder_.Write("Test.app/Contents/Info.plist", kInfo);
        folder_.Write("Test.app/Contents/Resources/English.lproj/Localizable.strings",
                      kStringsTable);
        folder_.Write("Test.app/Contents/Resources/English.lproj/Broken.strings", "<plist><dict>");
        bundle_.reset(
            CFBundleCreate(kCFAllocatorDefault, URLFromPath(folder_ / "Test.app", true).get()));
    }

    std::string Lookup(CFStringRef key, CFStringRef value, CFStringRef table = nullptr) {
        Owned<CFStringRef> text(CFBundleCopyLocalizedString(bundle_.get(), key, value, table));
        return cf::ToUTF8(text.get());
    }

    // folder_ is declared before bundle_, so the bundle is released before the folder is deleted.
    TempFolder folder_;
    Owned<CFBundleRef> bundle_;
};

TEST_F(BundleTest, ResourcesAndInfo) {
    ASSERT_TRUE(bundle_);
    Owned<CFURLRef> resources(CFBundleCopyResourcesDirectoryURL(bundle_.get()));
    EXPECT_EQ(PathOf(resources.get()), folder_ / "Test.app/Contents/Resources");
    CFTypeRef executable =
        CFBundleGetValueForInfoDictionaryKey(bundle_.get(), CFSTR("CFBundleExecutable"));
    EXPECT_EQ(cf::ToUTF8(static_cast<CFStringRef>(executable)), "Capacity Extender");
    EXPECT_EQ(CFBundleGetValueForInfoDictionaryKey(bundle_.get(), CFSTR("Missing")), nullptr);

    // A folder that does not exist gives no bundle at all, not an empty one.
    EXPECT_EQ(CFBundleCreate(kCFAllocatorDefault, URLFromPath(folder_ / "Missing.app", true).get()),
              nullptr);
}

TEST_F(BundleTest, LocalizedStringOrTheValue) {
    EXPECT_EQ(Lookup(CFSTR("TenTwoOrHigher"), CFSTR("TenTwoOrHigher")),
              "This program needs Mac OS X 10.2 or later.");
    EXPECT_EQ(
        Lookup(CFSTR("No valid partition map found."), CFSTR("No valid partition map found.")),
        "Aucune carte de partitions valable.");
    // No entry, an entry that is not a string, a missing or broken table: the value.
    EXPECT_EQ(Lookup(CFSTR("This drive has already been updated."), CFSTR("fallback")), "fallback");
    EXPECT_EQ(Lookup(CFSTR("Not a string"), CFSTR("fallback")), "fallback");
    EXPECT_EQ(Lookup(CFSTR("TenTwoOrHigher"), CFSTR("fallback"), CFSTR("Missing")), "fallback");
    EXPECT_EQ(Lookup(CFSTR("TenTwoOrHigher"), CFSTR("fallback"), CFSTR("Broken")), "fallback");
    // Without a value, the key.
    EXPECT_EQ(Lookup(CFSTR("Untranslated"), nullptr), "Untranslated");
}

// For each kind from SpecialFiles, both Info.plist and Localizable.strings are that special file.
// Every lookup must fall back, and the timing bound shows that none of them waited on the file.
TEST(Bundle, FilesThatAreNoRegularFilesOfAFewMiBAreTakenForMissing) {
    for (SpecialFile kind : SpecialFiles()) {
        SCOPED_TRACE(NameOf(kind));
        TempFolder folder;
        const auto app = folder.path() / "Special.app";
        SpecialFileAt info(kind, app / "Contents/Info.plist");
        SpecialFileAt table(kind, app / "Contents/Resources/English.lproj/Localizable.strings");
        // A table beyond the bound of a bundle's property list, never read.
        const std::string large = (app / "Contents/Resources/English.lproj/Large.strings").string();
        std::ofstream(large).close();
        // resize_file extends the empty file to one byte past the property-list limit without
        // writing content, so the table is rejected by its size alone.
        std::filesystem::resize_file(large, kSmallPropertyListFileMaxBytes + 1);
        Owned<CFBundleRef> bundle(
            CFBundleCreate(kCFAllocatorDefault, URLFromPath(app.string(), true).get()));
        ASSERT_TRUE(bundle);
        auto took = TimeOf([&] {
            EXPECT_EQ(
                CFBundleGetValueForInfoDictionaryKey(bundle.get(), CFSTR("CFBundleExecutable")),
                nullptr);
            for (CFStringRef name : {CFSTR("Localizable"), CFSTR("Large")}) {
                Owned<CFStringRef> text(CFBundleCopyLocalizedString(
                    bundle.get(), CFSTR("TenTwoOrHigher"), CFSTR("fallback"), name));
                EXPECT_EQ(cf::ToUTF8(text.get()), "fallback");
            }
        });
        // The whole set of lookups must finish within kPromptAnswer.
        EXPECT_LT(took, kPromptAnswer);
    }
}

TEST_F(BundleTest, LocalizedStringBelongsToTheCaller) {
    // The key also serves as the value, so a lookup without a translation hands back this very
    // object.
    Owned<CFStringRef> key(cf::CreateString("Untranslated key"));
    CFStringRef text = CFBundleCopyLocalizedString(bundle_.get(), key.get(), key.get(), nullptr);
    EXPECT_EQ(text, key.get());
    // Two references: the test's Owned and the copy handed to the caller, which the caller must
    // release.
    EXPECT_EQ(CFGetRetainCount(key.get()), 2);
    CFRelease(text);

    // Without a bundle the value comes back, retained for the caller.
    text = CFBundleCopyLocalizedString(nullptr, key.get(), key.get(), nullptr);
    EXPECT_EQ(text, key.get());
    EXPECT_EQ(CFGetRetainCount(key.get()), 2);
    CFRelease(text);
    // After both releases only the Owned reference remains, so neither lookup leaked a retain.
    EXPECT_EQ(CFGetRetainCount(key.get()), 1);
}

} // namespace
