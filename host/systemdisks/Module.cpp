// The module's entry: the program calls this factory after loading it.
#include "host/systemdisks/Queries.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) const host::SystemDiskCalls*
CapextSystemDiskCalls() {
    return &host::systemdisks::kCalls;
}

// The factory has the form the program expects.
static_assert(std::is_same_v<decltype(&CapextSystemDiskCalls), host::SystemDiskFactory>);
