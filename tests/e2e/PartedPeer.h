// GNU parted as the peer: it makes maps the program extends, and reads back
// what the program wrote.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

// A sparse image of bytes whose map parted made with partedCommands
// ("mklabel mac mkpart ...") while the image held 0x0FFFFFFF blocks, the
// most a map of the old limit covers; the image then grows. A failed run
// fails the calling test.
void MakePartedImage(const std::filesystem::path& image, unsigned long long bytes,
                     const std::vector<std::string>& partedCommands);

// parted's machine-readable lines for the partitions of an image, in
// sectors, free space included: "number:start:end:size:(fs|free):name:flags;"
// after the disk's own line. A failed run fails the calling test.
std::vector<std::string> PartedLines(const std::filesystem::path& image);

} // namespace e2e
