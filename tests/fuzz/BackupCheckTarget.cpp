// restore-map's checks of a backup. The input is the device's size in bytes
// (8 bytes, big-endian), a byte choosing the device's name, the description
// kept beside the backup up to a NUL byte, and then the backup itself.
#include "tests/fuzz/harness/Findings.h"
#include "tests/fuzz/harness/ScratchFiles.h"
#include "tools/BackupChecks.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A whole drive's node, its raw node, another drive's, and none at all.
const char* const kDeviceNames[] = {"disk2", "rdisk2", "disk3", "disk9"};

struct BackupInput {
    SInt64 deviceBytes = 0;
    std::string deviceName;
    std::span<const uint8_t> description;
    std::span<const uint8_t> backup;
};

bool ReadInput(const uint8_t* data, size_t size, BackupInput* input) {
    if (size < 9)
        return false;
    UInt64 bytes = 0;
    for (size_t i = 0; i < 8; ++i)
        bytes = bytes << 8 | data[i];
    input->deviceBytes = SInt64(bytes);
    input->deviceName = kDeviceNames[data[8] % std::size(kDeviceNames)];
    const auto* rest = data + 9;
    const auto* end = data + size;
    const auto* nul = static_cast<const uint8_t*>(std::memchr(rest, 0, size_t(end - rest)));
    if (nul == nullptr)
        return false;
    input->description = {rest, nul};
    input->backup = {nul + 1, end};
    return input->deviceBytes >= 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BackupInput input;
    if (!ReadInput(data, size, &input))
        return -1;
    const std::string backup = fuzz::WriteScratchFile("var/backups/disk2-backup.apm", input.backup);
    fuzz::WriteScratchFile("var/backups/disk2-backup.plist", input.description);
    const std::filesystem::path device = fuzz::ScratchFolder() / "dev" / input.deviceName;
    if (input.deviceName != "disk9") {
        fuzz::WriteScratchFile("dev/" + input.deviceName, {});
        fuzz::Require(::truncate(device.c_str(), off_t(input.deviceBytes)) == 0 || errno == EFBIG,
                      "the device file cannot be sized", device.string());
    }

    std::vector<UInt8> image;
    std::string problem;
    const bool whole = ReadBackupMapArea(backup, &image, &problem);
    fuzz::Require(whole == (input.backup.size() == 32768),
                  "a backup is taken for a map area by another size than 32 KB");
    fuzz::Require(!whole || std::equal(image.begin(), image.end(), input.backup.begin()),
                  "the map area read is not the backup's bytes");
    fuzz::RequireOneLine(problem, "a backup's problem is not one line");
    fuzz::RequireOneLine(ForeignBackupProblem(backup, device),
                         "a foreign backup's problem is not one line");
    return 0;
}
