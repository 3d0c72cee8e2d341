/*
 * Starts other programs with posix_spawn, passing an explicit argument list and environment, and
 * redirects standard input, output and error to files before the program runs. RunProcess then
 * waits for it, polling against a deadline when there is a time limit and blocking otherwise.
 * Capture builds on it: input comes from /dev/null, and both output files in a scratch folder are
 * read back. ShellCommand and ShellQuote build /bin/sh command lines, and CurrentEnvironment
 * supplies the default environment.
 */
#include "tests/support/ChildProcess.h"

#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

// The pointers refer to the strings' own buffers, so words must outlive them and must not be
// resized; the trailing null ends an argv or envp list.
std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> words;
    for (char** entry = environ; *entry != nullptr; ++entry)
        words.push_back(*entry);
    return words;
}

ProcessEnding RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment,
                         const std::filesystem::path& input, const std::filesystem::path& output,
                         const std::filesystem::path& errors,
                         std::optional<std::chrono::milliseconds> timeLimit) {
    // These are copies, because Pointers needs non-const strings.
    std::vector<std::string> argvWords = argv, envWords = environment;
    std::vector<char*> argvPointers = Pointers(argvWords);
    std::vector<char*> envPointers = Pointers(envWords);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    posix_spawn_file_actions_addopen(&files, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    pid_t child = 0;
    // posix_spawn does not search PATH, so argv[0] must be a path to the program.
    int spawnError = posix_spawn(&child, argvPointers[0], &files, nullptr, argvPointers.data(),
                                 envPointers.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawnError != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawnError));

    ProcessEnding ending;
    int status = 0;
    // The deadline only matters when there is a time limit; without one, waitpid blocks and never
    // returns 0.
    const auto deadline =
        std::chrono::steady_clock::now() + timeLimit.value_or(std::chrono::milliseconds::zero());
    for (;;) {
        pid_t done = waitpid(child, &status, timeLimit ? WNOHANG : 0);
        if (done == child || (done < 0 && errno != EINTR))
            break;
        if (done == 0 && std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            ending.overran = true;
            // With the limit cleared, the next waitpid blocks until the killed child is reaped, so
            // the deadline check cannot fire a second time.
            timeLimit.reset(); // now wait for it to go
        } else if (done == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // A child ended by SIGTERM (15) reports 128 + 15 = 143, the same way a shell reports it.
    ending.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ending.killed = WIFSIGNALED(status);
    return ending;
}

CommandOutput Capture(const std::vector<std::string>& argv,
                      const std::vector<std::string>& environment) {
    TempFolder scratch;
    const std::filesystem::path output = scratch.path() / "stdout";
    const std::filesystem::path errors = scratch.path() / "stderr";
    ProcessEnding ending = RunProcess(argv, environment, "/dev/null", output, errors);
    // Both files are read only after the child has ended, so they hold everything it wrote.
    return {ending.exitStatus, ReadFile(output), ReadFile(errors)};
}

std::vector<std::string> ShellCommand(const std::string& command) {
    return {"/bin/sh", "-c", command};
}

// Each quote is closed, escaped and reopened: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
