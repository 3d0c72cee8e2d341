// A disk image's whole content as one number, to tell that a run left a disk
// exactly as it was, or made it exactly like another.
#pragma once

#include <cstdint>
#include <filesystem>

namespace e2e {

// A hash of the image's size and of every 512-byte block that holds anything
// but zeros, with its place. Only the parts of a sparse image that hold data
// are read, so a drive of 160 GB takes a moment; blocks of zeros count the
// same whether they are written or a hole.
uint64_t DiskHash(const std::filesystem::path& image);

} // namespace e2e
