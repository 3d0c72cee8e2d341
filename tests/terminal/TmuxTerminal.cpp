// Driving tmux from the tests: each call runs the tmux client once.
#include "tests/terminal/TmuxTerminal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX environ gives this process's environment, which is filtered below.
extern char** environ;

namespace terminal_test {
namespace {

// The pid keeps parallel test processes apart, and the counter keeps terminals within one process
// apart, so each gets its own tmux server through -L.
std::string UniqueSocketName() {
    static std::atomic<int> counter{0};
    return "capext-terminal-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// An entry is dropped when it starts with one of these prefixes. CAPEXT_, PKEXEC_ and SUDO_ match
// any variable named with that prefix.
bool Dropped(const std::string& entry) {
    for (const char* name :
         {"DISPLAY=", "WAYLAND_DISPLAY=", "TMUX=", "TMUX_PANE=", "CAPEXT_", "PKEXEC_", "SUDO_"}) {
        if (entry.rfind(name, 0) == 0)
            return true;
    }
    return false;
}

} // namespace

TmuxTerminal::TmuxTerminal(const std::string& command,
                           const std::map<std::string, std::string>& environment, int columns,
                           int rows)
    : socket_(UniqueSocketName()) {
    // The order is the filtered environment, then LANG=C.UTF-8, then the caller's entries last.
    // LC_ALL is removed because it would take precedence over LANG.
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        if (!Dropped(text) && text.rfind("LANG=", 0) != 0 && text.rfind("LC_ALL=", 0) != 0)
            entries.push_back(text);
    }
    entries.push_back("LANG=C.UTF-8");
    for (const auto& [name, value] : environment)
        entries.push_back(name + "=" + value);

    // Only this call passes the environment, and the session's command inherits it. The -f
    // /dev/null option skips any tmux configuration file, and -d keeps the session detached.
    CommandOutput started =
        Capture({CAPEXT_TMUX, "-u", "-L", socket_, "-f", "/dev/null", "new-session", "-d", "-s",
                 session_, "-x", std::to_string(columns), "-y", std::to_string(rows), command},
                entries);
    EXPECT_EQ(started.status, 0) << "tmux could not start " << command << ": " << started.errors;
    // The server's socket path, with its newline stripped, is kept so the destructor can unlink
    // it.
    socketPath_ = Tmux({"display-message", "-p", "#{socket_path}"});
    if (!socketPath_.empty() && socketPath_.back() == '\n')
        socketPath_.pop_back();
}

TmuxTerminal::~TmuxTerminal() {
    // Capture is used instead of Tmux, so a server that is already gone does not fail the test.
    Capture({CAPEXT_TMUX, "-L", socket_, "kill-server"});
    // The server leaves its socket behind.
    if (!socketPath_.empty())
        unlink(socketPath_.c_str());
}

std::string TmuxTerminal::Tmux(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {CAPEXT_TMUX, "-u", "-L", socket_});
    CommandOutput outcome = Capture(arguments);
    // After the four prepended arguments, index 4 is the tmux command's name.
    EXPECT_EQ(outcome.status, 0) << "tmux " << arguments[4] << " failed: " << outcome.errors;
    return outcome.output;
}

void TmuxTerminal::Keys(const std::vector<std::string>& keys) {
    // Keys are sent one tmux call per key, so they arrive in order.
    for (const std::string& key : keys)
        Tmux({"send-keys", "-t", session_, key});
}

std::string TmuxTerminal::Screen(bool attributes) {
    if (attributes)
        return Tmux({"capture-pane", "-p", "-e", "-t", session_});
    return Tmux({"capture-pane", "-p", "-t", session_});
}

// The screen is checked at least once, even with a zero timeout, and is then polled every 40 ms.
// On timeout, the failure shows a fresh plain screen, while the caller gets the last one polled.
std::string TmuxTerminal::WaitFor(const std::function<bool(const std::string&)>& ready,
                                  const std::string& what, bool attributes,
                                  std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string screen;
    while (true) {
        screen = Screen(attributes);
        if (ready(screen))
            return screen;
        if (std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    ADD_FAILURE() << "timed out waiting for " << what << "; the screen:\n" << Screen();
    return screen;
}

std::string TmuxTerminal::WaitForText(const std::string& text) {
    return WaitFor(
        [&](const std::string& screen) { return screen.find(text) != std::string::npos; },
        "\"" + text + "\"");
}

void TmuxTerminal::Resize(int columns, int rows) {
    Tmux({"resize-window", "-t", session_, "-x", std::to_string(columns), "-y",
          std::to_string(rows)});
}

pid_t TmuxTerminal::ForegroundChild() {
    // pane_pid is the pane's shell. The Linux children file under /proc lists its child pids, and
    // the first one is read.
    std::string shell = Tmux({"display-message", "-p", "-t", session_, "#{pane_pid}"});
    int shellPid = std::atoi(shell.c_str());
    std::ifstream children("/proc/" + std::to_string(shellPid) + "/task/" +
                           std::to_string(shellPid) + "/children");
    pid_t child = -1;
    children >> child;
    return child;
}

} // namespace terminal_test
