// The checks restore-map makes before it puts a backup back: the backup is
// a whole map area, and it belongs to the drive it is to go on.
#pragma once

#include "platform/MacTypes.h"

#include <filesystem>
#include <string>
#include <vector>

// Reads the backup into *image: exactly one map area of 32 KB (a longer file
// is refused without reading all of it). False with *problem set to one line
// otherwise.
[[nodiscard]] bool ReadBackupMapArea(const std::filesystem::path& backup, std::vector<UInt8>* image,
                                     std::string* problem);

// Empty when backup belongs to the drive at device: the description beside
// it names the device's file (without the "r" of a raw device node) and its
// block count. Why not otherwise.
[[nodiscard]] std::string ForeignBackupProblem(const std::filesystem::path& backup,
                                               const std::filesystem::path& device);
