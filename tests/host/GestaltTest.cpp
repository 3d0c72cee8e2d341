/*
 * Checks that Gestalt answers the system version selector from a SystemVersion.plist under a
 * temporary host root. It also checks how failures are reported. The fixture points the POSIX host
 * root at its own folder in SetUp and clears it in TearDown, so the only version file read is the
 * one a test writes. The tests cover the packed version encoding, failures that name the file and
 * leave the caller's answer untouched, prompt refusal of special files, and selectors other than
 * the system version.
 */
#include "platform/toolbox/Gestalt.h"
#include "platform/posix/DevicePaths.h"

#include "tests/support/SpecialFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// The version text goes into ProductVersion verbatim, so malformed versions can be fed through the
// same well-formed list.
std::string SystemVersionPlist(const std::string& version) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "  <key>ProductName</key><string>Mac OS X</string>\n"
           "  <key>ProductVersion</key><string>" +
           version + "</string>\n</dict>\n</plist>\n";
}

class GestaltTest : public ::testing::Test {
  protected:
    void SetUp() override { posix::SetHostRoot(host_.path().string()); }
    void TearDown() override { posix::SetHostRoot(""); }

    // Each call overwrites the same file, so one test can try several versions in turn on one
    // host.
    std::string WriteVersionFile(const std::string& text) {
        return host_.Write("System/Library/CoreServices/SystemVersion.plist", text);
    }

    TempFolder host_;
};

// The expected answers pack major, minor and bugfix into digits. A missing bugfix reads as 0
// ("10.2" gives 0x1020), and a component above 9 is expected to show as 9 ("10.4.11" gives 0x1049,
// "10.12.6" gives 0x1096).
TEST_F(GestaltTest, SystemVersionIsAnsweredAsBinaryCodedDecimal) {
    const struct {
        const char* version;
        SInt32 answer;
    } cases[] = {
        {"10.3.9", 0x1039},  {"10.4.11", 0x1049}, {"10.2", 0x1020},   {"10.1.5", 0x1015},
        {"10.12.6", 0x1096}, {"9.2.2", 0x0922},   {"10.0.0", 0x1000},
    };
    for (const auto& c : cases) {
        WriteVersionFile(SystemVersionPlist(c.version));
        SInt32 answer = 0;
        EXPECT_EQ(noErr, Gestalt(gestaltSystemVersion, &answer)) << c.version;
        EXPECT_EQ(c.answer, answer) << c.version;
        // A success must also leave no problem text behind from an earlier call.
        EXPECT_EQ("", GestaltProblem());
    }
}

TEST_F(GestaltTest, AnUnknowableVersionIsAnErrorThatNamesTheFile) {
    const std::string path = host_ / "System/Library/CoreServices/SystemVersion.plist";
    SInt32 answer = 0x7777;
    // No file has been written yet, so the first failure is the file being absent.
    EXPECT_EQ(fnfErr, Gestalt(gestaltSystemVersion, &answer));
    EXPECT_NE(std::string::npos, GestaltProblem().find(path)) << GestaltProblem();

    const char* bad[] = {
        "<plist><dict><key>ProductVersion</key><string>10.3.9</dict></plist>", // malformed
        "<plist><array/></plist>",
        "<plist><dict><key>ProductName</key><string>Mac OS X</string></dict></plist>",
        "<plist><dict><key>ProductVersion</key><integer>10</integer></dict></plist>",
    };
    for (const char* text : bad) {
        WriteVersionFile(text);
        EXPECT_NE(noErr, Gestalt(gestaltSystemVersion, &answer)) << text;
        EXPECT_NE(std::string::npos, GestaltProblem().find(path)) << GestaltProblem();
    }
    // These are well-formed lists whose ProductVersion text cannot be read as a version.
    for (const char* version : {"ten", "10", "10.x", "10.3.9beta", "", "10..3"}) {
        WriteVersionFile(SystemVersionPlist(version));
        EXPECT_NE(noErr, Gestalt(gestaltSystemVersion, &answer)) << version;
    }
    // The answer is checked only once, after every failed call above, so none of them may have
    // written it.
    EXPECT_EQ(0x7777, answer) << "a failed call leaves the answer alone";
}

TEST_F(GestaltTest, AVersionFileThatIsNoRegularFileIsRefusedAtOnce) {
    const std::string path = host_ / "System/Library/CoreServices/SystemVersion.plist";
    for (SpecialFile kind : SpecialFiles()) {
        SCOPED_TRACE(NameOf(kind));
        SpecialFileAt special(kind, path);
        SInt32 answer = 0x7777;
        OSErr err = noErr;
        // Each kind is timed, so a kind whose read could stall must be refused before that read;
        // the message is matched exactly.
        auto took = TimeOf([&] { err = Gestalt(gestaltSystemVersion, &answer); });
        EXPECT_LT(took, kPromptAnswer);
        EXPECT_NE(noErr, err);
        EXPECT_EQ(0x7777, answer);
        EXPECT_EQ(path + ": cannot be read: not a regular file", GestaltProblem());
    }
}

TEST_F(GestaltTest, OtherSelectorsAreUndefined) {
    WriteVersionFile(SystemVersionPlist("10.3.9"));
    SInt32 answer = 0;
    // A valid version file is present, so the error comes from the selector alone.
    EXPECT_EQ(gestaltUndefSelectorErr, Gestalt('cpuv', &answer));
}

} // namespace
