/*
 * Runs the built program, or any command-line tool, as a child process with a controlled
 * environment, and reads back what it printed. RunProgram writes the actions to "actions" in
 * scratch and builds argv, wrapped in setpriv when a user is given. It starts from the inherited
 * environment without CAPEXT_, PKEXEC_ and SUDO_ variables, adds the headless settings, then
 * applies the caller's changes. It hands all of this to RunProcess and parses each line of
 * standard output as one JSON event. The ProgramRun accessors only filter those events by their
 * "event" field. Each run overwrites the same file names in scratch, so two runs sharing a scratch
 * folder must not overlap.
 */
#include "tests/e2e/ProgramRun.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TextFiles.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace e2e {

fs::path BuiltProgram() {
    return CAPEXT_BUILT_PROGRAM;
}

void CopyBuiltBundle(const fs::path& bundle) {
    fs::create_directories(bundle.parent_path());
    // The program sits at ".../Name.app/Contents/MacOS/Name", so three parent_path steps climb
    // from MacOS through Contents to the bundle folder itself.
    fs::copy(BuiltProgram().parent_path().parent_path().parent_path(), bundle,
             fs::copy_options::recursive);
}

fs::path FolderOfLength(const fs::path& base, size_t length) {
    std::string path = base.string();
    // The result needs at least one more component, "/" and one character, so base must be at
    // least two characters shorter than length.
    if (length < path.size() + 2)
        throw std::invalid_argument("base is too long");
    while (path.size() < length) {
        size_t room = length - path.size() - 1; // after the next '/'
        // Never leave a single character for the last component's '/' alone.
        size_t part = std::min<size_t>(room, 200);
        // Worked example: if the path is p characters and length is p + 202, room is 201 and part
        // would be 200. That leaves 1, and the next pass would append "/" with an empty name, so
        // part drops to 198. The next room is 2, and the path ends exactly at p + 202.
        if (room > 200 && room - part < 2)
            part -= 2;
        path += "/" + std::string(part, 'd');
    }
    fs::create_directories(path);
    return path;
}

std::vector<json> ProgramRun::Events(const std::string& kind) const {
    std::vector<json> found;
    for (const json& event : events)
        if (event.value("event", "") == kind)
            found.push_back(event);
    return found;
}

std::vector<json> ProgramRun::Alerts() const {
    return Events("alert");
}

std::vector<json> ProgramRun::States() const {
    return Events("state");
}

json ProgramRun::LastState() const {
    std::vector<json> states = States();
    // Throws rather than returning an empty object, so a test that expected a state fails with a
    // clear message.
    if (states.empty())
        throw std::runtime_error("the program printed no state");
    return states.back();
}

ProgramRun RunActions(const TestHost& host, std::vector<std::string> actions) {
    RunOptions options;
    options.actions = std::move(actions);
    return RunProgram(host.path(), options, host.scratch());
}

std::vector<std::string> PopupTexts(const json& state) {
    std::vector<std::string> texts;
    for (const json& item : state.at("popup").at("items"))
        texts.push_back(item.at("text").get<std::string>());
    return texts;
}

namespace {

using Variables = std::map<std::string, std::string>;

// This process's environment without the program's own variables, and
// without the marks of pkexec and sudo: tests started through sudo must not
// make every run act for the user who typed it.
Variables InheritedEnvironment() {
    Variables variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        size_t equals = text.find('=');
        // Entries with no '=' are dropped, as are those with the three prefixes; the name is
        // everything before the first '='.
        if (equals == std::string::npos || text.rfind("CAPEXT_", 0) == 0 ||
            text.rfind("PKEXEC_", 0) == 0 || text.rfind("SUDO_", 0) == 0)
            continue;
        variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    return variables;
}

// variables with changes on top, as "NAME=value" words; an empty value
// removes the variable.
std::vector<std::string> EnvironmentWords(Variables variables, const Variables& changes) {
    // Changes are applied over the inherited copy, so the caller's values win, and an empty value
    // erases even a variable RunProgram set itself.
    for (const auto& [name, value] : changes) {
        if (value.empty())
            variables.erase(name);
        else
            variables[name] = value;
    }
    std::vector<std::string> result;
    // The words come out sorted by name because Variables is a std::map.
    for (const auto& [name, value] : variables)
        result.push_back(name + "=" + value);
    return result;
}

} // namespace

ProgramRun RunProgram(const fs::path& hostFolder, const RunOptions& options,
                      const fs::path& scratch) {
    fs::path script = scratch / "actions";
    fs::path out = scratch / "stdout";
    fs::path err = scratch / "stderr";
    {
        // The inner scope closes the stream, flushing the script to disk before the child can read
        // it.
        std::ofstream file(script);
        for (const std::string& action : options.actions)
            file << action << "\n";
    }

    std::vector<std::string> argv;
    if (options.userId) {
        std::string id = std::to_string(*options.userId);
        // setpriv resets the real and effective user and group ids and drops supplementary groups;
        // everything after "--" is the command it then runs.
        argv = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
    }
    argv.push_back(options.program.string());
    Variables variables = InheritedEnvironment();
    variables["CAPEXT_VIEW"] = "headless";
    variables["CAPEXT_HOST"] = hostFolder.string();
    // With stdinActions the script is fed on standard input instead, and CAPEXT_SCRIPT is left
    // out.
    if (!options.stdinActions)
        variables["CAPEXT_SCRIPT"] = script.string();
    ProcessEnding ending = RunProcess(argv, EnvironmentWords(variables, options.environment),
                                      options.stdinActions ? script : fs::path("/dev/null"), out,
                                      err, options.timeLimit);

    ProgramRun run;
    run.exitStatus = ending.exitStatus;
    run.overran = ending.overran;
    run.errors = ReadFile(err);
    std::istringstream lines(ReadFile(out));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty())
            continue;
        // Every line must be one JSON object, but a killed program may have
        // stopped in the middle of one.
        json event = json::parse(line, nullptr, !ending.killed);
        if (!event.is_discarded())
            run.events.push_back(std::move(event));
    }
    return run;
}

ToolRun RunTool(const std::vector<std::string>& argv,
                const std::map<std::string, std::string>& environment, const fs::path& scratch,
                std::chrono::milliseconds timeLimit) {
    fs::path out = scratch / "tool-stdout";
    fs::path err = scratch / "tool-stderr";
    ProcessEnding ending = RunProcess(argv, EnvironmentWords(InheritedEnvironment(), environment),
                                      "/dev/null", out, err, timeLimit);
    // The braces follow ToolRun's field order: exitStatus, output, errors, overran.
    return {ending.exitStatus, ReadFile(out), ReadFile(err), ending.overran};
}

} // namespace e2e
