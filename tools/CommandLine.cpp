/*
 * Turns the arguments of a small tool into its operands and whether its own flag was given, or
 * into an exit status that ends the tool. Arguments are scanned left to right: one not starting
 * with '-' is an operand, "-h" or "--help" prints the usage and summary and answers 0, and any
 * other option answers 2. The operand count is checked only after the scan. PrintUsage and
 * CalledName name the tool as it was called.
 */
#include "tools/CommandLine.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

void PrintUsage(const ToolUsage& usage, const std::string& name, std::FILE* stream) {
    if (usage.flag != nullptr)
        std::fprintf(stream, "usage: %s [%s] %s\n", name.c_str(), usage.flag, usage.operands);
    else
        std::fprintf(stream, "usage: %s %s\n", name.c_str(), usage.operands);
    std::fprintf(stream, "(a path that starts with '-' is written as ./-name)\n");
}

// The file name the tool was started by, or its own name without one.
std::string CalledName(const ToolUsage& usage, int argc, char** argv) {
    if (argc < 1 || argv[0] == nullptr)
        return usage.name;
    std::string_view called = argv[0];
    // With no '/', find_last_of gives npos and npos + 1 wraps to 0, so all of argv[0] is kept; a
    // trailing '/' leaves an empty name, which falls back to usage.name.
    called = called.substr(called.find_last_of('/') + 1);
    return called.empty() ? usage.name : std::string(called);
}

} // namespace

std::optional<int> CheckCommandLine(const ToolUsage& usage, int argc, char** argv,
                                    ToolArguments* arguments) {
    *arguments = {};
    const std::string name = CalledName(usage, argc, argv);
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // An empty argument has no '-' to test, so it counts as an operand.
        if (argument.empty() || argument[0] != '-') {
            arguments->operands.push_back(argv[i]);
            continue;
        }
        if (argument == "-h" || argument == "--help") {
            PrintUsage(usage, name, stdout);
            if (usage.summary != nullptr)
                std::printf("\n%s\n", usage.summary);
            return 0;
        }
        if (usage.flag != nullptr && argument == usage.flag) {
            arguments->flagGiven = true;
            continue;
        }
        std::fprintf(stderr, "%s: unknown option %s\n", name.c_str(), argv[i]);
        PrintUsage(usage, name, stderr);
        return 2;
    }
    if (int(arguments->operands.size()) != usage.operandCount) {
        PrintUsage(usage, name, stderr);
        return 2;
    }
    return std::nullopt;
}
