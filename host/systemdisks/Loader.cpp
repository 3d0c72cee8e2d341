// The calls for the program: from its module of the disk libraries, loaded
// on first use.
#include "host/SystemDiskCalls.h"

#include "platform/posix/PlugIns.h"

namespace host {

const SystemDiskCalls* SystemDiskLibraries(std::string* problem) {
    // Why the module cannot be loaded; it is tried once.
    static auto* failure = new std::string;
    static const SystemDiskCalls* const calls = [] {
        auto factory = reinterpret_cast<SystemDiskFactory>(
            posix::PlugInSymbol(kSystemDisksModule, kSystemDisksFactorySymbol, failure));
        return factory ? factory() : nullptr;
    }();
    if (!calls)
        *problem = *failure;
    return calls;
}

} // namespace host
