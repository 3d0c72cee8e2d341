// A loop device the test attaches over an image file of its own: the only
// kind of real block device a test may use. It is detached when the object
// goes, also when the test fails.
#pragma once

#include <filesystem>
#include <string>

namespace e2e {

// How the loop device presents its image.
struct LoopOptions {
    bool readOnly = false;
    unsigned blockSize = 512; // its logical block size
};

class LoopDevice {
  public:
    // Attaches a free loop device over image (losetup, as root); scratch
    // takes losetup's output. attached() tells whether it worked.
    LoopDevice(const std::filesystem::path& image, const std::filesystem::path& scratch,
               LoopOptions options = {});
    ~LoopDevice();
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    bool attached() const { return !path_.empty(); }
    // "/dev/loopN".
    const std::filesystem::path& path() const { return path_; }
    // What losetup said when it could not attach one.
    const std::string& problem() const { return problem_; }

    // Detaches it now, so that the image holds everything written through
    // it; true when it is detached.
    bool Detach();

  private:
    std::filesystem::path scratch_;
    std::filesystem::path path_;
    std::string problem_;
};

} // namespace e2e
