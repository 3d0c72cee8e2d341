// Running the built program as a user would, through the headless view: the
// actions go in as a script (or on standard input), the JSON lines of
// standard output come back with the exit status and standard error.
#pragma once

#include "tests/e2e/TestHost.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;
using nlohmann::json;

// The program in the bundle the build made.
fs::path BuiltProgram();

struct RunOptions {
    fs::path program = BuiltProgram();
    // Given in CAPEXT_SCRIPT, or on standard input when stdinActions is set.
    std::vector<std::string> actions;
    bool stdinActions = false;
    // Added to (or, when empty, removed from) the environment.
    std::map<std::string, std::string> environment;
    // Run as this user and group instead of root (setpriv).
    std::optional<int> userId;
    // Killed (SIGKILL) when it has not ended by then; none: waited for
    // however long it takes.
    std::optional<std::chrono::milliseconds> timeLimit;
};

struct ProgramRun {
    int exitStatus = -1;
    bool overran = false;     // killed at RunOptions::timeLimit
    std::vector<json> events; // every line of standard output
    std::string errors;       // standard error

    // The events of one kind ("alert", "state"), in order.
    std::vector<json> Events(const std::string& kind) const;
    std::vector<json> Alerts() const;
    std::vector<json> States() const;
    // The state printed after the last action (or at the start).
    json LastState() const;
};

ProgramRun RunProgram(const fs::path& hostFolder, const RunOptions& options,
                      const fs::path& scratch);

// A command-line tool's run: its exit status (128 + the signal when one ended
// it) and what it printed.
struct ToolRun {
    int exitStatus = -1;
    std::string output;
    std::string errors;
    bool overran = false; // killed at the time limit
};

// Runs argv[0] with the arguments after it, in this process's environment
// with environment on top (an empty value removes the variable), standard
// input from /dev/null; killed (SIGKILL) after timeLimit. Its output goes
// through files in scratch.
ToolRun RunTool(const std::vector<std::string>& argv,
                const std::map<std::string, std::string>& environment, const fs::path& scratch,
                std::chrono::milliseconds timeLimit);

// Copies the built bundle whole to bundle (".../Name.app").
void CopyBuiltBundle(const fs::path& bundle);

// A folder below base whose path is exactly length characters long, made of
// components short enough for the file system.
fs::path FolderOfLength(const fs::path& base, size_t length);

// Runs the built program on the host (already written) with these actions.
ProgramRun RunActions(const TestHost& host, std::vector<std::string> actions);

// The texts of the items of the drive popup in a state.
std::vector<std::string> PopupTexts(const json& state);

} // namespace e2e
