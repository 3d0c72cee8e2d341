// A holder of one Core Foundation reference that releases it when it goes:
// for any code that calls Core Foundation, the application's included, so
// that no early return leaks what a Create or Copy call gave.
#pragma once

#include "platform/corefoundation/CoreFoundation.h"

#include <utility>

namespace cf {

// Holds one reference (from a Create or Copy call, or retained) and releases
// it when destroyed.
template <class Ref> class Owned {
  public:
    Owned() = default;
    explicit Owned(Ref ref) : ref_(ref) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.ref_, nullptr));
        return *this;
    }
    ~Owned() { reset(); }

    Ref get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }
    // Gives up ownership: the caller now owns the reference.
    Ref release() { return std::exchange(ref_, nullptr); }
    void reset(Ref ref = nullptr) {
        if (ref_ != nullptr)
            CFRelease(ref_);
        ref_ = ref;
    }

  private:
    Ref ref_ = nullptr;
};

} // namespace cf
