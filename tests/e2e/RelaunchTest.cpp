// The ordinary user's start. The program asks for root's rights only for a
// host whose devices or backups the person cannot use and whose folder they
// do not control; it then runs itself again through pkexec (or sudo, where
// pkexec has nobody to ask and a terminal can take the password), and every
// way that can fail is told in one alert with its own exit status.
//
// The tests run as root, so these runs act as the user "nobody" and find fake
// launchers first in their search path, which record how they were called and
// answer as the real ones do instead of asking for a password.
#include "tests/e2e/DiskHash.h"
#include "tests/e2e/HostOwnership.h"
#include "tests/e2e/ProgramRun.h"
#include "tests/e2e/TestHost.h"
#include "tests/security/FakeLaunchers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sys/stat.h>

namespace e2e {
namespace {

using fakes::Complain;
using Environment = std::map<std::string, std::string>;

// Far beyond a run of a few actions, even in a sanitizer build.
constexpr std::chrono::seconds kRunLimit{10};

constexpr const char* kRefused = "Capacity Extender was not given administrator rights, which "
                                 "it needs for these drives. Nothing was changed.";
constexpr const char* kCannotAsk =
    "Capacity Extender cannot ask for administrator rights here: no polkit authority or "
    "authentication agent answers, and there is no terminal for sudo. Nothing was changed.";
constexpr const char* kExtended =
    "A new drive volume has been created with the extra capacity of the drive.";
// What the fake launchers print in place of the relaunched program's errors.
constexpr const char* kRelaunchedSays = "CapacityExtender: a line of the relaunched program";

json StopAlert(const std::string& message) {
    return {{"event", "alert"},
            {"kind", 0},
            {"title", "Error"},
            {"message", message},
            {"secondary", nullptr}};
}

// Whether the person's session has a terminal that sudo could ask on.
enum class Terminal { none, present };

void SetImageRights(const TestHost& host, int uid, fs::perms mode) {
    SetOwner(host.ImagePath("disk1"), uid, mode);
}

// A host of root's with the worked example's drive, and a folder of fake
// launchers that the person's runs search.
class PersonStarts : public ::testing::Test {
  protected:
    void SetUp() override {
        host_.AddDrive(WorkedExampleDrive());
        host_.Write();
        LetPersonIn(host_);
        SetImageRights(host_, 0, fs::perms(0600));
        bin_ = host_.scratch() / "bin";
        fs::create_directories(bin_);
        GiveToPerson(bin_);
        record_ = host_.scratch() / "calls";
    }

    // A fake launcher that records its call and then runs commands.
    void Install(const std::string& name, const std::string& commands) {
        fakes::InstallFakeLauncher(bin_, name, record_, commands);
    }

    std::vector<std::vector<std::string>> Calls() const { return fakes::RecordedCalls(record_); }

    // Runs program as the person, in a session without a terminal (setsid)
    // or with one of its own (script), with the fake launchers' folder as
    // the whole search path and no display; environment goes on top.
    ProgramRun RunAsPerson(Terminal terminal, const Environment& environment = {},
                           const fs::path& program = BuiltProgram(),
                           std::vector<std::string> actions = {}) {
        RunOptions options;
        options.userId = kPerson;
        options.timeLimit = kRunLimit;
        options.actions = std::move(actions);
        options.environment = {
            {"PATH", bin_.string()}, {"HOME", "/nonexistent"}, {"SHELL", "/bin/sh"}};
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR",
                                 "XDG_DATA_HOME", "TERM", "PKEXEC_UID", "SUDO_UID", "SUDO_GID",
                                 "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            options.environment[name] = "";
        for (const auto& [name, value] : environment)
            options.environment[name] = value;

        // Standard output and error stay the run's; a terminal only takes
        // the place of the controlling terminal.
        const std::string command = ShellQuote(program.string());
        options.program = host_.scratch() / "session";
        fakes::WriteShellScript(
            options.program,
            terminal == Terminal::none
                ? "exec /usr/bin/setsid --wait " + command + "\n"
                : "exec 3>&1 4>&2\nexec /usr/bin/script --quiet --return --command " +
                      ShellQuote("exec " + command + " >&3 2>&4") + " /dev/null\n");
        return RunProgram(host_.path(), options, host_.scratch());
    }

    TestHost host_;
    fs::path bin_;
    fs::path record_;
};

// How a host is made, and whether the person's start must ask for root.
struct HostCase {
    const char* name;
    void (*prepare)(const TestHost& host, Environment& environment);
    bool relaunches;
};

// The backups folder with this owner and mode.
void MakeBackups(const TestHost& host, int uid, fs::perms mode) {
    fs::create_directories(host.path() / "var/backups");
    SetOwner(host.path() / "var/backups", uid, mode);
}

const HostCase kHosts[] = {
    {"DemoHost",
     [](const TestHost& host, Environment& environment) {
         fs::path data = host.scratch() / "data";
         fs::create_directories(data);
         GiveToPerson(data);
         environment["CAPEXT_HOST"] = "";
         environment["XDG_DATA_HOME"] = data.string();
     },
     false},
    {"HostOfTheirOwn", [](const TestHost& host, Environment&) { GiveToPerson(host.path()); },
     false},
    {"RootOnlyImages", [](const TestHost&, Environment&) {}, true},
    {"OneDeviceOnlyRootMayOpen",
     [](const TestHost& host, Environment&) {
         SetImageRights(host, 0, fs::perms(0666));
         MakeBackups(host, kPerson, fs::perms(0755));
         std::ofstream(host.path() / "disks/disk9.img") << "root's";
         SetOwner(host.path() / "disks/disk9.img", 0, fs::perms(0600));
         fs::create_symlink("../disks/disk9.img", host.path() / "dev/disk9");
     },
     true},
    {"BackupsOnlyRootMayWrite",
     [](const TestHost& host, Environment&) {
         SetImageRights(host, 0, fs::perms(0666));
         MakeBackups(host, 0, fs::perms(0700));
     },
     true},
    {"NoBackupsFolderInAHostOnlyRootMayWrite",
     [](const TestHost& host, Environment&) { SetImageRights(host, 0, fs::perms(0666)); }, true},
    {"NoBackupsFolderInAVarFolderTheyMayWrite",
     [](const TestHost& host, Environment&) {
         SetImageRights(host, 0, fs::perms(0666));
         fs::create_directory(host.path() / "var");
         SetOwner(host.path() / "var", kPerson, fs::perms(0755));
     },
     false},
    {"DevicesAndBackupsTheyMayUse",
     [](const TestHost& host, Environment&) {
         SetImageRights(host, 0, fs::perms(0666));
         MakeBackups(host, kPerson, fs::perms(0755));
     },
     false},
    {"InAFolderOfTheirs",
     [](const TestHost& host, Environment&) {
         SetOwner(host.path().parent_path(), kPerson, fs::perms(0755));
     },
     false},
    {"InAFolderAnyoneMayWrite",
     [](const TestHost& host, Environment&) {
         SetOwner(host.path().parent_path(), 0, fs::perms(0777));
     },
     false},
    {"InAStickyFolderAnyoneMayWrite",
     [](const TestHost& host, Environment&) {
         SetOwner(host.path().parent_path(), 0, fs::perms(01777));
     },
     true},
    // What counts is the folder the link leads to.
    {"ThroughALinkOfTheirs",
     [](const TestHost& host, Environment& environment) {
         fs::path link = host.scratch() / "link";
         fs::create_directory_symlink(host.path(), link);
         GiveToPerson(link);
         environment["CAPEXT_HOST"] = link.string();
     },
     true},
};

void PrintTo(const HostCase& c, std::ostream* out) {
    *out << c.name;
}

class WhichHostsAskForRoot : public PersonStarts, public ::testing::WithParamInterface<HostCase> {};

TEST_P(WhichHostsAskForRoot, OnlyAHostThePersonCannotUseAndDoesNotControl) {
    Install("pkexec", "exit 0");
    Environment environment;
    GetParam().prepare(host_, environment);
    ProgramRun run = RunAsPerson(Terminal::none, environment);

    ASSERT_FALSE(run.overran);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    if (GetParam().relaunches) {
        ASSERT_EQ(Calls().size(), 1u) << run.errors;
        EXPECT_EQ(Calls()[0][0], (bin_ / "pkexec").string());
        EXPECT_TRUE(run.events.empty()) << "the first process shows no window";
    } else {
        EXPECT_TRUE(Calls().empty()) << "asked for a password";
        EXPECT_FALSE(run.States().empty()) << "showed no window\n" << run.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, WhichHostsAskForRoot, ::testing::ValuesIn(kHosts),
                         [](const ::testing::TestParamInfo<HostCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PersonStarts, OnAHostOfTheirOwnThePersonExtendsTheDriveWithTheirOwnRights) {
    Install("pkexec", "exit 0");
    GiveToPerson(host_.path());
    TestHost reference;
    reference.AddDrive(WorkedExampleDrive());
    reference.Write();
    RunOptions rootAlone;
    rootAlone.actions = {"select 3", "click push 1"};
    rootAlone.environment = {{"PKEXEC_UID", ""}, {"SUDO_UID", ""}, {"SUDO_GID", ""}};
    rootAlone.timeLimit = kRunLimit;
    ProgramRun asRoot = RunProgram(reference.path(), rootAlone, reference.scratch());
    ASSERT_EQ(asRoot.Alerts().size(), 1u) << asRoot.errors;

    ProgramRun run = RunAsPerson(Terminal::none, {}, BuiltProgram(), {"select 3", "click push 1"});

    EXPECT_TRUE(Calls().empty());
    ASSERT_EQ(run.Alerts().size(), 1u) << run.errors;
    EXPECT_EQ(run.Alerts()[0]["message"], kExtended);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(DiskHash(host_.ImagePath("disk1")), DiskHash(reference.ImagePath("disk1")))
        << "not the map root makes";
    // The backups are the person's own.
    ASSERT_TRUE(fs::is_directory(host_.path() / "var/backups"));
    EXPECT_FALSE(fs::is_empty(host_.path() / "var/backups"));
    for (const auto& entry : fs::directory_iterator(host_.path() / "var/backups")) {
        struct stat info;
        ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, uid_t(kPerson)) << entry.path();
    }
}

// The relaunch runs the program itself with "-un" and one NAME=VALUE word for
// each variable it passes on that is set, through either launcher.
struct LauncherCase {
    const char* name;
    const char* launcher;
    Terminal terminal;
    // The calls before the one that runs the program, and that one's words
    // before the program's path.
    std::vector<std::vector<std::string>> before;
    std::vector<std::string> runWords;
};

const LauncherCase kLaunchers[] = {
    {"Pkexec", "pkexec", Terminal::none, {}, {"--keep-cwd"}},
    {"Sudo", "sudo", Terminal::present, {{"-v"}}, {"-n", "--"}},
};

void PrintTo(const LauncherCase& c, std::ostream* out) {
    *out << c.name;
}

class LauncherCommand : public PersonStarts, public ::testing::WithParamInterface<LauncherCase> {};

TEST_P(LauncherCommand, RunsTheProgramItselfWithThePassedVariablesAsWords) {
    const LauncherCase& c = GetParam();
    Install(c.launcher, "exit 0");
    const fs::path script = host_.scratch() / "actions"; // RunProgram's
    Environment environment = {
        // A relative host folder is passed on as the absolute folder.
        {"CAPEXT_HOST", fs::relative(host_.path(), fs::current_path()).string()},
        {"DISPLAY", ":7"},
        {"WAYLAND_DISPLAY", "wayland-7"},
        {"XAUTHORITY", "/nonexistent/.Xauthority"},
        {"XDG_RUNTIME_DIR", "/run/user/65534"},
        {"TERM", "xterm-256color"},
        {"LANG", "de_DE.UTF-8"},
        // Not passed on.
        {"XDG_DATA_HOME", "/nonexistent/data"},
    };
    ProgramRun run = RunAsPerson(c.terminal, environment);
    ASSERT_FALSE(run.overran);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;

    const std::string launcher = (bin_ / c.launcher).string();
    std::vector<std::vector<std::string>> calls = Calls();
    ASSERT_EQ(calls.size(), c.before.size() + 1) << run.errors;
    for (size_t i = 0; i < c.before.size(); ++i) {
        std::vector<std::string> expected{launcher};
        expected.insert(expected.end(), c.before[i].begin(), c.before[i].end());
        EXPECT_EQ(calls[i], expected);
    }
    std::vector<std::string> head{launcher};
    head.insert(head.end(), c.runWords.begin(), c.runWords.end());
    head.push_back(fs::canonical(BuiltProgram()).string());
    head.push_back("-un");
    const std::vector<std::string>& call = calls.back();
    ASSERT_GE(call.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(call.begin(), call.begin() + long(head.size())), head);
    std::vector<std::string> words(call.begin() + long(head.size()), call.end());
    std::sort(words.begin(), words.end());
    std::vector<std::string> expected = {
        "CAPEXT_HOST=" + host_.path().string(),
        "CAPEXT_SCRIPT=" + script.string(),
        "CAPEXT_VIEW=headless",
        "DISPLAY=:7",
        "HOME=/nonexistent",
        "LANG=de_DE.UTF-8",
        "TERM=xterm-256color",
        "WAYLAND_DISPLAY=wayland-7",
        "XAUTHORITY=/nonexistent/.Xauthority",
        "XDG_RUNTIME_DIR=/run/user/65534",
    };
    EXPECT_EQ(words, expected);
}

INSTANTIATE_TEST_SUITE_P(Launchers, LauncherCommand, ::testing::ValuesIn(kLaunchers),
                         [](const ::testing::TestParamInfo<LauncherCase>& info) {
                             return std::string(info.param.name);
                         });

// Named disks that only root may use: the relaunch serves them, told their
// absolute paths, since it starts in another folder.
TEST_F(PersonStarts, NamedDisksOnlyRootMayUseArePassedOnByTheirAbsolutePaths) {
    Install("pkexec", "exit 0");
    const fs::path image = fs::directory_iterator(host_.path() / "disks")->path();
    const fs::path named = image.parent_path() / "." / image.filename();
    ProgramRun run = RunAsPerson(Terminal::none, {{"CAPEXT_DISKS", named.string()}});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    std::vector<std::vector<std::string>> calls = Calls();
    ASSERT_EQ(calls.size(), 1u) << run.errors;
    EXPECT_NE(std::find(calls[0].begin(), calls[0].end(), "CAPEXT_DISKS=" + image.string()),
              calls[0].end());
}

// The command pkexec was given, run as pkexec runs it: as root, in an
// environment of its own with the person's id, in the host folder.
TEST_F(PersonStarts, TheRecordedCommandRunsTheProgramOnTheSameHostForThePerson) {
    Install("pkexec", "exit 0");
    ProgramRun first = RunAsPerson(Terminal::none, {}, BuiltProgram(), {"select 3"});
    ASSERT_EQ(Calls().size(), 1u) << first.errors;
    const std::vector<std::string> call = Calls()[0];
    ASSERT_GE(call.size(), 3u);

    std::string command = "cd " + ShellQuote(host_.path().string()) +
                          " && exec /usr/bin/env -i PKEXEC_UID=65534 HOME=/root USER=root "
                          "LOGNAME=root SHELL=/bin/sh PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    for (size_t i = 2; i < call.size(); ++i)
        command += " " + ShellQuote(call[i]);
    RunOptions options;
    options.program = host_.scratch() / "as-pkexec-runs-it";
    fakes::WriteShellScript(options.program, command + "\n");
    options.actions = {"select 3"}; // the script the words name
    options.timeLimit = kRunLimit;
    ProgramRun root = RunProgram(host_.path(), options, host_.scratch());

    ASSERT_FALSE(root.overran);
    EXPECT_EQ(root.exitStatus, 0) << root.errors;
    EXPECT_TRUE(root.Alerts().empty()) << root.errors;
    ASSERT_EQ(root.States().size(), 2u) << root.errors; // at the start, after the action
    EXPECT_EQ(root.States()[1]["popup"]["value"], 3);
    EXPECT_TRUE(root.States()[1]["push1"]["active"].get<bool>()) << "the drive was not opened";
}

// Every answer of the launchers, and what the person's run makes of it.
struct Answer {
    const char* name;
    std::optional<std::string> pkexec; // the fake's commands; none: not installed
    std::optional<std::string> sudo;
    Terminal terminal;
    int exitStatus;
    const char* alert; // the one stop alert's message; none: no alert at all
    // The calls made, by launcher ("pkexec") and, for sudo, its first
    // argument ("sudo -v").
    std::vector<std::string> calls;
    std::vector<std::string> errorsHave;
    std::vector<std::string> errorsLack;
};

const std::vector<Answer>& Answers() {
    const std::string noAuthority = Complain(fakes::kNoAuthority) + "exit 127\n";
    const std::string noAgent = Complain(fakes::kNoAgent) + "exit 127\n";
    const std::string sudoChecksFine = "[ \"$1\" = -v ] && exit 0\n";
    const std::string sudoRefuses =
        "[ \"$1\" = -v ] && { " + Complain("Sorry, try again.") + "exit 1; }\n";
    const std::string ranIt = Complain(kRelaunchedSays);
    static const std::vector<Answer> answers = {
        {"Dismissed",
         Complain(fakes::kDismissed) + "exit 126\n",
         "exit 0",
         Terminal::present,
         77,
         kRefused,
         {"pkexec"},
         {fakes::kDismissed},
         {}},
        {"NotAuthorised",
         Complain(fakes::kNotAuthorized) + "echo >&2\n" +
             Complain("This incident has been reported.") + "exit 127\n",
         "exit 0",
         Terminal::present,
         77,
         kRefused,
         {"pkexec"},
         {fakes::kNotAuthorized},
         {}},
        {"NoAuthorityAndNoSudo",
         noAuthority,
         std::nullopt,
         Terminal::present,
         69,
         kCannotAsk,
         {"pkexec"},
         {fakes::kNoAuthority},
         {}},
        {"NoAgentAndNoTerminal",
         noAgent,
         "exit 0",
         Terminal::none,
         69,
         kCannotAsk,
         {"pkexec"},
         {fakes::kNoAgent},
         {}},
        {"NoLauncher", std::nullopt, std::nullopt, Terminal::present, 69, kCannotAsk, {}, {}, {}},
        {"SudoWithoutTerminal", std::nullopt, "exit 0", Terminal::none, 69, kCannotAsk, {}, {}, {}},
        {"NoAgentThenSudoRefused",
         noAgent,
         sudoRefuses + "exit 0\n",
         Terminal::present,
         77,
         kRefused,
         {"pkexec", "sudo -v"},
         {},
         {fakes::kNoAgent}},
        {"NoAuthorityThenSudoRunsIt",
         noAuthority,
         sudoChecksFine + ranIt + "exit 5\n",
         Terminal::present,
         5,
         nullptr,
         {"pkexec", "sudo -v", "sudo -n"},
         {kRelaunchedSays},
         {fakes::kNoAuthority}},
        {"SudoWithoutPkexec",
         std::nullopt,
         sudoChecksFine + ranIt + "exit 0\n",
         Terminal::present,
         0,
         nullptr,
         {"sudo -v", "sudo -n"},
         {kRelaunchedSays},
         {}},
        {"PkexecRanIt",
         ranIt + "exit 0\n",
         std::nullopt,
         Terminal::none,
         0,
         nullptr,
         {"pkexec"},
         {kRelaunchedSays},
         {}},
        {"PkexecRanItAndItFailed",
         ranIt + "exit 3\n",
         std::nullopt,
         Terminal::none,
         3,
         nullptr,
         {"pkexec"},
         {kRelaunchedSays},
         {}},
        // Only pkexec's status 127 makes its lines count: a program that ran
        // and printed such a line is not run a second time through sudo.
        {"PkexecRanItAndItSaidNoAgent",
         Complain(fakes::kNoAgent) + "exit 0\n",
         sudoChecksFine + "exit 0\n",
         Terminal::present,
         0,
         nullptr,
         {"pkexec"},
         {fakes::kNoAgent},
         {}},
        // A line is judged whole, however it reaches the first process.
        {"NoAuthorityInPiecesThenSudoRunsIt",
         "printf 'Error getting ' >&2\n/bin/sleep 0.2\n" +
             Complain(std::string(fakes::kNoAuthority).substr(14)) + "exit 127\n",
         sudoChecksFine + "exit 0\n",
         Terminal::present,
         0,
         nullptr,
         {"pkexec", "sudo -v", "sudo -n"},
         {},
         {"Error getting", "authority"}},
        {"PkexecRanItAndItWasInterrupted",
         "exit 130\n",
         std::nullopt,
         Terminal::none,
         130,
         nullptr,
         {"pkexec"},
         {},
         {}},
    };
    return answers;
}

void PrintTo(const Answer& a, std::ostream* out) {
    *out << a.name;
}

class LauncherAnswers : public PersonStarts, public ::testing::WithParamInterface<Answer> {};

TEST_P(LauncherAnswers, AreToldInOneAlertWithTheirExitStatus) {
    const Answer& a = GetParam();
    if (a.pkexec)
        Install("pkexec", *a.pkexec);
    if (a.sudo)
        Install("sudo", *a.sudo);
    ProgramRun run = RunAsPerson(a.terminal);

    ASSERT_FALSE(run.overran);
    EXPECT_EQ(run.exitStatus, a.exitStatus) << run.errors;
    std::vector<json> expected;
    if (a.alert)
        expected.push_back(StopAlert(a.alert));
    EXPECT_EQ(run.events, expected) << run.errors;
    std::vector<std::string> calls;
    for (const std::vector<std::string>& call : Calls()) {
        std::string name = fs::path(call.at(0)).filename().string();
        calls.push_back(name == "sudo" && call.size() > 1 ? name + " " + call[1] : name);
    }
    EXPECT_EQ(calls, a.calls);
    for (const std::string& line : a.errorsHave)
        EXPECT_NE(run.errors.find(line), std::string::npos) << "missing: " << line << "\n"
                                                            << run.errors;
    for (const std::string& line : a.errorsLack)
        EXPECT_EQ(run.errors.find(line), std::string::npos) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(Launchers, LauncherAnswers, ::testing::ValuesIn(Answers()),
                         [](const ::testing::TestParamInfo<Answer>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PersonStarts, AnExecutablePathLongerThan1024BytesIsAFailedLookup) {
    Install("pkexec", "exit 0");
    fs::path folder = FolderOfLength(host_.scratch(), 1100);
    CopyBuiltBundle(folder / "X.app");
    ProgramRun run =
        RunAsPerson(Terminal::none, {}, folder / "X.app/Contents/MacOS/CapacityExtender");
    ASSERT_FALSE(run.overran);
    EXPECT_EQ(run.exitStatus, 255) << run.errors; // main's -1
    EXPECT_TRUE(Calls().empty()) << "nothing may be run with a cut path";
}

} // namespace
} // namespace e2e
