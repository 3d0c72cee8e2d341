// Running a tool with root rights: what pkexec's answers come to, which
// launchers may be run at all, and which of the words behind "-un" the
// relaunched program takes into its environment. Fake launchers in a private
// search path record how they were called. (What the whole program makes of
// every answer, sudo and terminals included, is tested end to end.)
#include "platform/security/Authorization.h"

#include "tests/security/FakeLaunchers.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kTool = "/opt/Capacity Extender.app/Contents/MacOS/CapacityExtender";

class RelaunchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir_.path() / "bin");
        record_ = dir_.path() / "calls";
        env_.Set("PATH", (dir_.path() / "bin").string());
        for (const char* name :
             {"CAPEXT_HOST", "CAPEXT_DISKS", "CAPEXT_VIEW", "CAPEXT_SCRIPT", "DISPLAY",
              "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "HOME", "TERM",
              "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            env_.Set(name, std::nullopt);
        ASSERT_EQ(AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &auth_), 0);
    }
    void TearDown() override {
        EXPECT_EQ(AuthorizationFree(auth_, kAuthorizationFlagDestroyRights), 0);
    }

    void Install(const std::string& name, const std::string& commands) {
        fakes::InstallFakeLauncher(dir_.path() / "bin", name, record_, commands);
    }

    // The call's answer; what reached standard error in *errors.
    OSStatus Relaunch(std::string* errors = nullptr) {
        char arg[] = "-un";
        char* args[] = {arg, nullptr};
        ::testing::internal::CaptureStderr();
        OSStatus status = AuthorizationExecuteWithPrivileges(
            auth_, kTool, kAuthorizationFlagDefaults, args, nullptr);
        std::string text = ::testing::internal::GetCapturedStderr();
        if (errors)
            *errors = text;
        return status;
    }

    TempFolder dir_;
    fs::path record_;
    ScopedEnvironment env_;
    AuthorizationRef auth_ = nullptr;
};

TEST_F(RelaunchTest, PkexecsAnswersAndTheToolsOwnStatus) {
    struct Case {
        std::string commands;
        OSStatus expected;
        int toolStatus; // what AuthorizationGetToolExitStatus answers then
        std::string errors;
    };
    // Exit 126 after the dismissal message counts as cancelled, and 127 after "Not authorized" as
    // denied. Any other ending is success, with the tool's status kept apart: exit 3 gives 3, and
    // a launcher killed by SIGTERM gives 128 + 15 = 143. Each expected text is the fake's own
    // line, so the relaunch adds nothing to standard error.
    const Case cases[] = {
        {fakes::Complain(fakes::kDismissed) + "exit 126", errAuthorizationCanceled, 0,
         std::string(fakes::kDismissed) + "\n"},
        {fakes::Complain(fakes::kNotAuthorized) + "exit 127", errAuthorizationDenied, 0,
         std::string(fakes::kNotAuthorized) + "\n"},
        {fakes::Complain("the tool's line") + "exit 0", errAuthorizationSuccess, 0,
         "the tool's line\n"},
        {"exit 3", errAuthorizationSuccess, 3, ""},
        {"kill -TERM $$", errAuthorizationSuccess, 128 + SIGTERM, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        Install("pkexec", c.commands);
        std::string errors;
        EXPECT_EQ(Relaunch(&errors), c.expected);
        EXPECT_EQ(errors, c.errors);
        // The tool's status is checked only after a successful call.
        if (c.expected == errAuthorizationSuccess) {
            EXPECT_EQ(AuthorizationGetToolExitStatus(auth_), c.toolStatus);
        }
        // The record is removed after each case so the next count starts from zero; Install writes
        // over the previous fake.
        EXPECT_EQ(fakes::RecordedCalls(record_).size(), 1u) << "pkexec runs once";
        fs::remove(record_);
    }
}

TEST_F(RelaunchTest, WithoutALauncherThatCanBeStartedNothingRuns) {
    // The private bin folder is still empty here, so neither pkexec nor sudo can be found.
    EXPECT_EQ(Relaunch(), errAuthorizationToolExecuteFailure);

    fs::path pkexec = dir_.path() / "bin" / "pkexec";
    std::ofstream(pkexec) << "#!/nonexistent/interpreter\n";
    fs::permissions(pkexec, fs::perms::owner_all);
    // pkexec is now found and executable, but its interpreter does not exist, so starting it
    // fails; no sudo is installed to fall back on.
    EXPECT_EQ(Relaunch(), errAuthorizationToolExecuteFailure);
}

TEST_F(RelaunchTest, ALauncherInTheCurrentFolderIsNeverRun) {
    fs::path cwd = fs::current_path();
    // From inside bin, each entry below resolves to the folder that holds both fakes; "../bin"
    // leads back to bin itself.
    fs::current_path(dir_.path() / "bin");
    Install("pkexec", "exit 0");
    Install("sudo", "exit 0");
    // Empty and relative entries all name the current folder (or one below it).
    for (const char* path : {":/nonexistent", ".:/nonexistent", "/nonexistent:.", "../bin"}) {
        SCOPED_TRACE(path);
        env_.Set("PATH", path);
        EXPECT_EQ(Relaunch(), errAuthorizationToolExecuteFailure);
        // No record file means neither fake was started.
        EXPECT_FALSE(fs::exists(record_));
    }
    // Expectations do not return early, so the working folder is restored even when a case fails.
    fs::current_path(cwd);
}

// The relaunched program's words: only those behind "-un" as the first
// argument, and only for the variables the relaunch passes on.
TEST(RelaunchSettings, OnlyThePassedVariablesBehindUnAreTaken) {
    using Variables = std::map<std::string, std::optional<std::string>>;
    // PATH starts with a value, so a PATH= word that was wrongly taken would show up as a change.
    // The other names start unset, so any word that sets one of them is seen.
    const Variables unset = {
        {"CAPEXT_HOST", std::nullopt},   {"CAPEXT_VIEW", std::nullopt},
        {"HOME", std::nullopt},          {"TERM", std::nullopt},
        {"PATH", "/usr/bin:/bin"},       {"LD_LIBRARY_PATH", std::nullopt},
        {"XDG_DATA_HOME", std::nullopt}, {"CAPEXT_DISKS", std::nullopt},
        {"CAPEXT_HOSTX", std::nullopt},  {"LANG", std::nullopt},
    };
    struct Case {
        std::vector<std::string> argv;
        Variables changed; // from unset
    };
    // A value is taken whole after the first '=', including further '=', spaces and colons.
    // CAPEXT_HOSTX is refused even though it starts with a passed name. "HOME" without '=' and
    // "=/tmp/evil" with no name set nothing. "-un" anywhere but first, or no arguments at all,
    // changes nothing.
    const Case cases[] = {
        {{"-un", "CAPEXT_HOST=/srv/host", "CAPEXT_VIEW=headless", "HOME=/home/ann", "TERM=xterm"},
         {{"CAPEXT_HOST", "/srv/host"},
          {"CAPEXT_VIEW", "headless"},
          {"HOME", "/home/ann"},
          {"TERM", "xterm"}}},
        {{"-un", "CAPEXT_HOST=/srv/a=b c"}, {{"CAPEXT_HOST", "/srv/a=b c"}}},
        {{"-un", "CAPEXT_DISKS=/srv/old.img:/dev/sdb"},
         {{"CAPEXT_DISKS", "/srv/old.img:/dev/sdb"}}},
        {{"-un", "LANG=de_DE.UTF-8"}, {{"LANG", "de_DE.UTF-8"}}},
        {{"-un", "PATH=/tmp/evil", "LD_LIBRARY_PATH=/tmp/evil", "XDG_DATA_HOME=/tmp/evil",
          "CAPEXT_HOSTX=1", "HOME", "=/tmp/evil"},
         {}},
        {{"CAPEXT_HOST=/srv/host"}, {}},
        {{"--", "-un", "CAPEXT_HOST=/srv/host"}, {}},
        {{"-x", "-un", "CAPEXT_HOST=/srv/host"}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        ScopedEnvironment env;
        for (const auto& [name, value] : unset)
            env.Set(name, value);
        // words[0] stands in the place of argv[0], so the count passed includes it. words is not
        // resized after the pointers into it are taken.
        std::vector<std::string> words{kTool};
        words.insert(words.end(), c.argv.begin(), c.argv.end());
        std::string trace;
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
            trace += word + " ";
        }
        argv.push_back(nullptr);
        SCOPED_TRACE(trace);

        AdoptRelaunchSettings(int(words.size()), argv.data());

        Variables expected = unset;
        for (const auto& [name, value] : c.changed)
            expected[name] = value;
        // Every listed variable is compared, including those a case leaves alone, so any stray
        // change fails.
        for (const auto& [name, value] : expected) {
            const char* now = std::getenv(name.c_str());
            EXPECT_EQ(now ? std::optional<std::string>(now) : std::nullopt, value) << name;
        }
    }
}

} // namespace
