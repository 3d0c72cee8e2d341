#include "platform/security/Authorization.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

struct OpaqueAuthorizationRef {
    int toolExitStatus = 0;
};

namespace {

// What the relaunched program needs of this process's environment: the host
// it runs on (as the host's start-up left it, with folders and disks named
// by absolute paths), the language it speaks, the view and its script, the display and the
// terminal, and the home whose settings a window uses. pkexec starts its tool with an almost empty
// environment and sudo resets most of it, so they follow the tool's arguments as NAME=VALUE words.
constexpr const char* kPassedVariables[] = {
    "CAPEXT_HOST",     "CAPEXT_DISKS", "CAPEXT_VIEW",     "CAPEXT_SCRIPT", "DISPLAY",
    "WAYLAND_DISPLAY", "XAUTHORITY",   "XDG_RUNTIME_DIR", "HOME",          "TERM",
    "LANGUAGE",        "LC_ALL",       "LC_MESSAGES",     "LANG",
};

// pkexec's exit statuses for a dialog the person dismissed, and for an
// authorisation that could not be had (refused, or no authority or agent to
// ask: those two are told apart by what pkexec writes).
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;
constexpr const char* kPkexecCannotAsk[] = {"Error getting authority",
                                            "No authentication agent found"};

// The first executable called `name` in the search path, or "". Only absolute
// entries are searched: an empty or relative entry names a folder inside the
// current one, which is the host folder, and a file lying there must not be
// run to grant root rights.
std::string FindInSearchPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
    size_t begin = 0;
    while (begin <= dirs.size()) {
        size_t end = dirs.find(':', begin);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(begin, end - begin);
        std::string candidate = dir + "/" + name;
        if (dir.starts_with('/') && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return {};
}

// The tool, its arguments, and the settings it needs.
std::vector<std::string> ToolCommandLine(const char* tool, char* const* arguments) {
    std::vector<std::string> words{tool};
    for (char* const* arg = arguments; arg && *arg; ++arg)
        words.push_back(*arg);
    for (const char* name : kPassedVariables) {
        if (const char* value = std::getenv(name))
            words.push_back(std::string(name) + "=" + value);
    }
    return words;
}

struct LauncherRun {
    bool started = false;
    int status = 0; // as waitpid gives it
    // Lines saying that pkexec has no authority or agent to ask, held back
    // until it is known whether they are what ended it.
    std::string cannotAskLines;
};

bool IsCannotAskLine(std::string_view line) {
    for (const char* text : kPkexecCannotAsk) {
        if (line.find(text) != std::string_view::npos)
            return true;
    }
    return false;
}

// Runs the command in the foreground of this terminal (this process waits for
// it, so the shell does not take the terminal back meanwhile). Its standard
// error passes through here line by line, but for pkexec's lines about having
// no one to ask, which are held back.
LauncherRun RunLauncher(std::vector<std::string> words) {
    LauncherRun run;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    pid_t child = 0;
    run.started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(errors[1]);
    if (!run.started) {
        close(errors[0]);
        return run;
    }
    std::string pending;
    char chunk[4096];
    for (;;) {
        ssize_t got = read(errors[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending.append(chunk, size_t(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end + 1);
            pending.erase(0, end + 1);
            if (IsCannotAskLine(line))
                run.cannotAskLines += line;
            else
                fputs(line.c_str(), stderr);
        }
    }
    if (IsCannotAskLine(pending))
        run.cannotAskLines += pending + "\n";
    else
        fputs(pending.c_str(), stderr);
    close(errors[0]);
    while (waitpid(child, &run.status, 0) < 0 && errno == EINTR) {
    }
    return run;
}

int ExitStatusOf(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}

// sudo asks for the password on the terminal, so it is tried only where
// there is one.
bool TerminalForPassword() {
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return false;
    close(tty);
    return true;
}

} // namespace

OSStatus AuthorizationCreate(const AuthorizationRights*, const AuthorizationEnvironment*,
                             AuthorizationFlags, AuthorizationRef* authorization) {
    if (!authorization)
        return errAuthorizationInvalidPointer;
    *authorization = new OpaqueAuthorizationRef;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags) {
    if (!authorization)
        return errAuthorizationInvalidRef;
    delete authorization;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                            AuthorizationFlags, char* const* arguments,
                                            FILE** communicationsPipe) {
    if (!authorization)
        return errAuthorizationInvalidRef;
    if (!pathToTool || communicationsPipe)
        return errAuthorizationInvalidPointer;
    const std::vector<std::string> tool = ToolCommandLine(pathToTool, arguments);

    LauncherRun pkexecRun;
    if (std::string pkexec = FindInSearchPath("pkexec"); !pkexec.empty()) {
        // pkexec would otherwise start the tool in root's home.
        std::vector<std::string> words{pkexec, "--keep-cwd"};
        words.insert(words.end(), tool.begin(), tool.end());
        pkexecRun = RunLauncher(words);
        const int status =
            pkexecRun.started && WIFEXITED(pkexecRun.status) ? WEXITSTATUS(pkexecRun.status) : -1;
        // Only when pkexec ended as not authorised do those lines mean that
        // it had no one to ask; otherwise they are said as everything else.
        const bool cannotAsk = status == kPkexecNotAuthorized && !pkexecRun.cannotAskLines.empty();
        if (!cannotAsk)
            fputs(pkexecRun.cannotAskLines.c_str(), stderr);
        if (status == kPkexecDismissed)
            return errAuthorizationCanceled;
        if (status == kPkexecNotAuthorized && !cannotAsk)
            return errAuthorizationDenied;
        if (pkexecRun.started && !cannotAsk) {
            authorization->toolExitStatus = ExitStatusOf(pkexecRun.status);
            return errAuthorizationSuccess;
        }
    }

    const std::string sudo = FindInSearchPath("sudo");
    if (sudo.empty() || !TerminalForPassword()) {
        // Nothing else is tried: pkexec's own words say why it could not ask.
        fputs(pkexecRun.cannotAskLines.c_str(), stderr);
        return errAuthorizationToolExecuteFailure;
    }
    // The password first, so that a refusal is told apart from the tool's
    // own status; the tool then runs on the credentials sudo keeps.
    LauncherRun check = RunLauncher({sudo, "-v"});
    if (!check.started)
        return errAuthorizationToolExecuteFailure;
    if (ExitStatusOf(check.status) != 0)
        return errAuthorizationDenied;
    std::vector<std::string> words{sudo, "-n", "--"};
    words.insert(words.end(), tool.begin(), tool.end());
    LauncherRun run = RunLauncher(words);
    if (!run.started)
        return errAuthorizationToolExecuteFailure;
    authorization->toolExitStatus = ExitStatusOf(run.status);
    return errAuthorizationSuccess;
}

int AuthorizationGetToolExitStatus(AuthorizationRef authorization) {
    return authorization ? authorization->toolExitStatus : 0;
}

void AdoptRelaunchSettings(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "-un") != 0)
        return;
    for (int i = 2; i < argc; ++i) {
        std::string_view word = argv[i];
        const size_t equals = word.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string name(word.substr(0, equals));
        for (const char* passed : kPassedVariables) {
            if (name == passed)
                setenv(passed, argv[i] + equals + 1, 1);
        }
    }
}
