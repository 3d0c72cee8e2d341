// Files for the readers that take a path: each input is written into a
// folder of the process's own (scripts/fuzz points TMPDIR at /dev/shm, so no
// input reaches a disk), removed when the run ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace fuzz {

const std::filesystem::path& ScratchFolder();

// Writes bytes to the path below the scratch folder (making its folders),
// replacing what was there; answers the whole path.
std::string WriteScratchFile(const std::string& relativePath, std::span<const uint8_t> bytes);

} // namespace fuzz
