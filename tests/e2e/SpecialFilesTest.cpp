// Every file the program reads, replaced by a FIFO that nobody writes or by a
// link to /dev/zero: the program must neither wait on it nor read it without
// end, and must go on exactly as when that file is missing. Each run has a
// time limit, so that a regression fails the test instead of hanging it.
#include "tests/support/SpecialFiles.h"
#include "tests/e2e/ProgramRun.h"
#include "tests/e2e/TestHost.h"

#include <fstream>
#include <gtest/gtest.h>

namespace e2e {
namespace {

// Far beyond a run of a few actions, even in a sanitizer build; a run that
// waits on a FIFO is killed then.
constexpr std::chrono::seconds kRunLimit{8};

// Where a file lies: in the host folder, in the copied bundle, or beside the
// host (the action script).
enum class Under { host, bundle, scratch };

// What a special file in the place must come to: a missing file, or, where
// the program only looks whether the file is there before reading it (the
// application icon), a file that is there but holds nothing it can use.
enum class Like { missing, unusable };

struct Place {
    const char* name; // for the test's name
    Under under;
    const char* path; // below its folder
    // The line on standard error that names a special file there, with
    // "FILE" for its path; empty: nothing is said.
    const char* message = "";
    Like like = Like::missing;
};

// The bundle's Info.plist is read by no run of the program through this view;
// corefoundation's bundle tests try it.
const Place kPlaces[] = {
    {"RegistryFile", Under::host, "registry.plist",
     "CapacityExtender: FILE: cannot be read: not a regular file\n"},
    {"SystemVersion", Under::host, "System/Library/CoreServices/SystemVersion.plist",
     "CapacityExtender: cannot tell the system version (FILE: cannot be read: not a regular "
     "file); going on as on Mac OS X 10.2 or later\n"},
    {"RawDevice", Under::host, "dev/rdisk1"},
    {"DriveIcon", Under::host,
     "System/Library/Extensions/IOStorageFamily.kext/Contents/Resources/Internal.icns"},
    {"ActionScript", Under::scratch, "script",
     "headless: cannot read the script FILE: not a regular file; running without actions\n"},
    {"InterfaceFile", Under::bundle, "Contents/Resources/main.nib"},
    {"StringsTable", Under::bundle, "Contents/Resources/English.lproj/Localizable.strings"},
    {"AppIcon", Under::bundle, "Contents/Resources/AppIcon.icns", "", Like::unusable},
};

// A place as test names and messages show it.
void PrintTo(const Place& place, std::ostream* out) {
    *out << place.path;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class FilesTheProgramReads : public ::testing::TestWithParam<Place> {
  protected:
    void SetUp() override {
        // Drive 1 (item 3) can be chosen: its device is opened and its icon
        // read. Drive 2 (item 4) is too small: choosing it brings an alert
        // from the strings table.
        host_.AddDrive(WorkedExampleDrive());
        TestDrive small;
        small.productName = "SMALL";
        small.sizeInBytes = 100'000'000'000;
        host_.AddDrive(small);
        host_.Write();
        options_.actions = {"select 4", "select 3"};
        options_.timeLimit = kRunLimit;
        const Place& place = GetParam();
        fs::path folder = host_.path();
        if (place.under == Under::bundle) {
            fs::path copy = host_.scratch() / "Copy.app";
            CopyBuiltBundle(copy);
            options_.program = copy / "Contents/MacOS/CapacityExtender";
            folder = copy;
        } else if (place.under == Under::scratch) {
            folder = host_.scratch();
        }
        file_ = folder / place.path;
        if (place.under == Under::scratch) {
            // The script holds the actions; the run reads it in place of
            // the one ProgramRun writes.
            std::ofstream(file_) << "select 4\nselect 3\n";
            options_.environment["CAPEXT_SCRIPT"] = file_.string();
        }
    }

    ProgramRun Run() { return RunProgram(host_.path(), options_, host_.scratch()); }

    TestHost host_;
    RunOptions options_;
    fs::path file_;
};

TEST_P(FilesTheProgramReads, AreRefusedAtOnceWhenSpecialAsWhenMissing) {
    ASSERT_TRUE(fs::exists(fs::symlink_status(file_))) << file_;
    fs::remove(file_);
    if (GetParam().like == Like::unusable)
        std::ofstream(file_) << "nothing of use\n";
    ProgramRun missing = Run();
    ASSERT_FALSE(missing.overran);
    ASSERT_LT(missing.exitStatus, 128) << missing.errors;

    for (SpecialFile kind : SpecialFiles()) {
        SCOPED_TRACE(NameOf(kind));
        // No guard: a run that waits on the FIFO is killed at the limit.
        SpecialFileAt special(kind, file_, false);
        ProgramRun run = Run();
        EXPECT_FALSE(run.overran) << "waited on the file";
        EXPECT_LT(run.exitStatus, 128) << "ended by a signal";
        EXPECT_EQ(run.exitStatus, missing.exitStatus) << run.errors;
        // The same events and messages, saying why the file cannot be read.
        EXPECT_EQ(json(run.events).dump(),
                  Replaced(json(missing.events).dump(), "No such file or directory",
                           "not a regular file"));
        EXPECT_EQ(run.errors,
                  Replaced(missing.errors, "No such file or directory", "not a regular file"));
        const std::string message = Replaced(GetParam().message, "FILE", file_.string());
        EXPECT_NE(run.errors.find(message), std::string::npos) << run.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Places, FilesTheProgramReads, ::testing::ValuesIn(kPlaces),
                         [](const ::testing::TestParamInfo<Place>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace e2e
