/*
 * Attaches and detaches loop devices by running losetup with a 20-second limit, in the test's
 * scratch folder. The constructor asks losetup for a free device and its name. The first output
 * line becomes path_ only when losetup exits 0 and the line starts with /dev/loop; otherwise
 * problem_ keeps losetup's errors, or its output when there are none. Detach clears path_ only
 * after losetup succeeds.
 */
#include "tests/e2e/LoopDevice.h"

#include "tests/e2e/ProgramRun.h"

namespace e2e {

namespace {

constexpr const char* kLosetup = "/usr/sbin/losetup";
constexpr std::chrono::seconds kLosetupLimit{20};

} // namespace

LoopDevice::LoopDevice(const fs::path& image, const fs::path& scratch, LoopOptions options)
    : scratch_(scratch) {
    std::vector<std::string> command{kLosetup, "--find", "--show", "--sector-size",
                                     std::to_string(options.blockSize)};
    if (options.readOnly)
        command.push_back("--read-only");
    command.push_back(image.string());
    ToolRun run = RunTool(command, {}, scratch_, kLosetupLimit);
    std::string device = run.output.substr(0, run.output.find('\n'));
    if (run.exitStatus == 0 && device.starts_with("/dev/loop"))
        path_ = device;
    else
        problem_ = run.errors.empty() ? run.output : run.errors;
}

LoopDevice::~LoopDevice() {
    Detach();
}

bool LoopDevice::Detach() {
    // Nothing is attached, or it was already detached. A second call, such as the destructor's
    // after an explicit Detach, runs no losetup.
    if (path_.empty())
        return true;
    ToolRun run = RunTool({kLosetup, "--detach", path_.string()}, {}, scratch_, kLosetupLimit);
    if (run.exitStatus != 0)
        return false;
    path_.clear();
    return true;
}

} // namespace e2e
