// Stand-ins for pkexec and sudo in a test's private search path. Each records
// how it was called and then does what the test tells it (writes pkexec's own
// messages, ends with a chosen status), so that tests see the command lines
// of a relaunch and every answer a launcher can give, and nobody is ever asked
// for a password.
#pragma once

#include "tests/support/ChildProcess.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fakes {

namespace fs = std::filesystem;

// What pkexec writes on standard error when it has no polkit authority or no
// authentication agent to ask (then it ends with 127, as when the person is
// not authorised), when the person dismisses its dialog (126) and when they
// are not authorised.
inline constexpr const char* kNoAuthority = "Error getting authority: Error initializing "
                                            "authority: Could not connect: No such file or "
                                            "directory";
inline constexpr const char* kNoAgent =
    "Error executing command as another user: No authentication agent found.";
inline constexpr const char* kDismissed =
    "Error executing command as another user: Request dismissed";
inline constexpr const char* kNotAuthorized =
    "Error executing command as another user: Not authorized";

// Writes an executable shell script (anyone may run it) to path.
inline void WriteShellScript(const fs::path& path, const std::string& commands) {
    std::ofstream(path) << "#!/bin/sh\n" << commands;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

// Shell commands that write line to standard error.
inline std::string Complain(const std::string& line) {
    return "printf '%s\\n' " + ShellQuote(line) + " >&2\n";
}

// folder/name: appends its own path and its arguments to record, one a line
// and an empty line after them, then runs commands (its arguments are "$@").
inline void InstallFakeLauncher(const fs::path& folder, const std::string& name,
                                const fs::path& record, const std::string& commands) {
    WriteShellScript(folder / name, "{ printf '%s\\n' \"$0\" \"$@\"; echo; } >> " +
                                        ShellQuote(record.string()) + "\n" + commands);
}

// The calls in a record, in order: each the launcher's path and arguments.
inline std::vector<std::vector<std::string>> RecordedCalls(const fs::path& record) {
    std::vector<std::vector<std::string>> calls;
    std::ifstream in(record);
    std::vector<std::string> call;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            call.push_back(line);
            continue;
        }
        calls.push_back(call);
        call.clear();
    }
    return calls;
}

} // namespace fakes
