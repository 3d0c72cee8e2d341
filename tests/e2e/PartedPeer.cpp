/*
 * Runs GNU parted in script mode (-s), so it asks no questions, with a 60-second limit, from the
 * image's own folder. MakePartedImage lets parted write a map on a sparse image of the old-limit
 * size and then sets the image to the asked size. PartedLines reads parted's machine-readable
 * print in sectors, free space included.
 */
#include "tests/e2e/PartedPeer.h"

#include "tests/e2e/ProgramRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace e2e {

namespace {

ToolRun RunParted(std::vector<std::string> arguments, const fs::path& image) {
    arguments.insert(arguments.begin(), {PARTED_PROGRAM, "-s"});
    return RunTool(arguments, {}, image.parent_path(), std::chrono::seconds(60));
}

} // namespace

void MakePartedImage(const fs::path& image, unsigned long long bytes,
                     const std::vector<std::string>& partedCommands) {
    { std::ofstream create(image); }
    // The file is grown sparse to 0x0FFFFFFF blocks of 512 bytes before parted runs, so the map
    // parted makes is sized for that many blocks.
    fs::resize_file(image, 0x0FFFFFFFull * 512);
    std::vector<std::string> arguments{image.string()};
    arguments.insert(arguments.end(), partedCommands.begin(), partedCommands.end());
    ToolRun run = RunParted(arguments, image);
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    // The map keeps the size parted saw. Only the file grows or shrinks to bytes, which leaves the
    // map's end short of the drive's.
    fs::resize_file(image, bytes);
}

std::vector<std::string> PartedLines(const fs::path& image) {
    ToolRun run = RunParted({"-m", image.string(), "unit", "s", "print", "free"}, image);
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    std::vector<std::string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line != "BYT;")
            lines.push_back(line);
    return lines;
}

} // namespace e2e
