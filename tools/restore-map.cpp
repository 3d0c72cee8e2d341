// restore-map [--force] BACKUP DEVICE: puts a map area kept by the driver
// (32 KB, blocks 0 to 63) back on a device or disk image. The backup must be
// a whole map that fits the device, and must belong to it: the description
// kept beside it names the same drive (its BSD name, the device's file name,
// and its block count), unless --force is given. What it replaces is kept in
// the device's own backup folder first, and without that copy nothing is
// written.
#include "host/MapWriter.h"
#include "tools/BackupChecks.h"
#include "tools/CommandLine.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* DiskStateText(host::DiskState state) {
    switch (state) {
    case host::DiskState::unchanged:
        return "nothing was written; the device is unchanged";
    case host::DiskState::restored:
        return "writing failed, so the device's previous map was put back";
    case host::DiskState::replaced:
        return "the backup is on the device";
    case host::DiskState::unknown:
        break;
    }
    return "writing failed and the device's previous map could not be put back: its map is "
           "unknown";
}

constexpr const char* kSummary =
    "Puts BACKUP, a map area (32 KB) that the driver kept, back on DEVICE, a disk image or\n"
    "a block device. The backup must be a whole map that fits the device and must belong\n"
    "to it (--force writes a copy of another drive all the same). The map it replaces is\n"
    "kept in the device's backup folder first; without that copy nothing is written.\n"
    "\n"
    "  --force     write a copy that names another drive\n"
    "  -h, --help  show this text and end\n"
    "\n"
    "Exit status: 0 when the copy is on the device, 1 when nothing or not all of it was\n"
    "written (standard error says what became of the device), 2 for a wrong command line.";

} // namespace

int main(int argc, char** argv) {
    ToolArguments arguments;
    if (std::optional<int> status = CheckCommandLine(
            {"restore-map", "BACKUP DEVICE", 2, "--force", kSummary}, argc, argv, &arguments))
        return *status;
    const fs::path backup = arguments.operands[0], device = arguments.operands[1];

    // A longer file (or a device named in the wrong place) is refused
    // without reading all of it.
    std::vector<UInt8> image;
    std::string problem;
    if (!ReadBackupMapArea(backup, &image, &problem)) {
        std::fprintf(stderr, "restore-map: %s\n", problem.c_str());
        return 1;
    }
    if (!arguments.flagGiven) {
        problem = ForeignBackupProblem(backup, device);
        if (!problem.empty()) {
            std::fprintf(stderr,
                         "restore-map: %s; nothing was written (--force writes it all the same)\n",
                         problem.c_str());
            return 1;
        }
    }
    host::MapReplacement outcome =
        host::ReplaceMapArea(device.string(), device.filename().string(), image, std::nullopt,
                             host::BackupFolderFor(device.string()));
    if (outcome.status != kIOReturnSuccess) {
        std::fprintf(stderr, "restore-map: %s\n", outcome.problem.c_str());
        std::fprintf(stderr, "restore-map: %s\n", DiskStateText(outcome.diskState));
        if (!outcome.backupPath.empty())
            std::fprintf(stderr, "restore-map: the map it would have replaced is kept in %s\n",
                         outcome.backupPath.c_str());
        return 1;
    }
    std::printf("restored %s from %s; the map it replaced is kept in %s\n", device.c_str(),
                backup.c_str(), outcome.backupPath.c_str());
    if (!outcome.notice.empty())
        std::fprintf(stderr,
                     "restore-map: %s; the restored map is seen once the disk is attached again\n",
                     outcome.notice.c_str());
    return 0;
}
