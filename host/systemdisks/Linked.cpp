// The calls for the programs that link the disk libraries themselves: the
// tools and the tests, which do not run from the bundle.
#include "host/systemdisks/Queries.h"

namespace host {

const SystemDiskCalls* SystemDiskLibraries(std::string*) {
    return &systemdisks::kCalls;
}

} // namespace host
