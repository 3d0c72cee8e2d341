// The one way the tests start another program and wait for it: the built
// program, its tools, and the peers that check its work (parted, hfsutils,
// tmux). Each run's output goes through files in a folder of its own.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// This process's environment, as "NAME=value" words.
std::vector<std::string> CurrentEnvironment();

struct ProcessEnding {
    int exitStatus = -1;  // 128 + the signal when one ended it
    bool overran = false; // killed at the time limit
    bool killed = false;  // ended by a signal, its own or the time limit's
};

// Starts argv[0] with the arguments after it and exactly the environment
// given ("NAME=value" words), standard input from input and standard output
// and error into the files output and errors, and waits for it to end; with
// a time limit, it is killed (SIGKILL) when it has not ended by then.
// Throws when it cannot be started.
ProcessEnding RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment,
                         const std::filesystem::path& input, const std::filesystem::path& output,
                         const std::filesystem::path& errors,
                         std::optional<std::chrono::milliseconds> timeLimit = std::nullopt);

struct CommandOutput {
    int status = -1; // exit status, 128 + the signal when one ended it
    std::string output;
    std::string errors;
};

// Runs argv (standard input from /dev/null) to its end and answers what it
// printed.
CommandOutput Capture(const std::vector<std::string>& argv,
                      const std::vector<std::string>& environment = CurrentEnvironment());

// The words that run command through /bin/sh, for Capture.
std::vector<std::string> ShellCommand(const std::string& command);

// The word in single quotes, as the shell reads it back.
std::string ShellQuote(const std::string& word);
