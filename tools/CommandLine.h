// The command line of the small tools: operands, and a few options that every
// tool understands. An argument starting with '-' is always an option, so a
// path that starts with '-' is written as ./-name.
#pragma once

#include <optional>
#include <vector>

struct ToolUsage {
    const char* name;     // "restore-map"
    const char* operands; // "BACKUP DEVICE", as the usage line shows them
    int operandCount;
    const char* flag = nullptr;    // an option of the tool's own ("--force"), or none
    const char* summary = nullptr; // what the tool does, shown after the usage by --help
};

struct ToolArguments {
    std::vector<const char*> operands;
    bool flagGiven = false;
};

// Nothing when the tool goes on with the operands (and whether its flag was
// given) in *arguments. Otherwise the tool ends at once with the answered
// status: 0 after "-h" or "--help" printed the usage and the summary on
// standard output; 2 after an unknown option or a wrong number of operands,
// with the usage on standard error. The first option decides. The usage
// names the tool as it was called (an installed copy may bear a longer name).
[[nodiscard]] std::optional<int> CheckCommandLine(const ToolUsage& usage, int argc, char** argv,
                                                  ToolArguments* arguments);
