/*
 * Gives each fuzz input a real file under one temporary folder, so readers that take a path can
 * open it. The folder is made on the first call and kept for the rest of the process.
 */
#include "tests/fuzz/harness/ScratchFiles.h"

#include "tests/fuzz/harness/Findings.h"
#include "tests/support/TempFolder.h"

#include <fstream>

namespace fuzz {

// The function-local static makes the folder once, on the first call, and every later call answers
// the same path.
const std::filesystem::path& ScratchFolder() {
    static TempFolder folder;
    return folder.path();
}

std::string WriteScratchFile(const std::string& relativePath, std::span<const uint8_t> bytes) {
    const std::filesystem::path path = ScratchFolder() / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    // The stream is checked after close, so a failed final flush also counts. A failed write is
    // reported as a violation, yet the path is still returned.
    if (!file.good())
        ReportViolation("the scratch file cannot be written", path.string());
    return path.string();
}

} // namespace fuzz
