#include "tools/CommandLine.h"

#include <cstdio>
#include <string_view>

namespace {

void PrintUsage(const ToolUsage& usage, std::FILE* stream) {
    if (usage.flag != nullptr)
        std::fprintf(stream, "usage: %s [%s] %s\n", usage.name, usage.flag, usage.operands);
    else
        std::fprintf(stream, "usage: %s %s\n", usage.name, usage.operands);
    std::fprintf(stream, "(a path that starts with '-' is written as ./-name)\n");
}

} // namespace

std::optional<int> CheckCommandLine(const ToolUsage& usage, int argc, char** argv,
                                    ToolArguments* arguments) {
    *arguments = {};
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument.empty() || argument[0] != '-') {
            arguments->operands.push_back(argv[i]);
            continue;
        }
        if (argument == "-h" || argument == "--help") {
            PrintUsage(usage, stdout);
            return 0;
        }
        if (usage.flag != nullptr && argument == usage.flag) {
            arguments->flagGiven = true;
            continue;
        }
        std::fprintf(stderr, "%s: unknown option %s\n", usage.name, argv[i]);
        PrintUsage(usage, stderr);
        return 2;
    }
    if (int(arguments->operands.size()) != usage.operandCount) {
        PrintUsage(usage, stderr);
        return 2;
    }
    return std::nullopt;
}
