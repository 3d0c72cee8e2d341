// Entering the simulated host: what the application does first, before it
// looks at anything of the machine.
#pragma once

#include <string>

namespace host {

// The value of CAPEXT_HOST that serves this machine's own drives.
inline constexpr const char* kSystemHost = "system";

// The host folder: CAPEXT_HOST when it is set, otherwise the demo host in
// ${XDG_DATA_HOME:-$HOME/.local/share}/CapacityExtender/demo-host.
std::string HostFolderPath();

// Chooses the host (with CAPEXT_DISKS the named disks, with CAPEXT_HOST=system
// this machine's drives that hold an Apple Partition Map, each made into a
// host folder of this run; otherwise a host folder, making the demo host on
// first use), makes its folder the current directory and the root of device
// paths, tells whether the person running the program needs root's rights
// for its devices, loads its registry.plist into the I/O Registry and lets
// the driver stand-in serve the maker's driver objects. A registry file that
// cannot be loaded leaves the registry empty, after one line on standard
// error, and RegistryProblem() says why. False, after one line on standard
// error, when there is no usable host folder at all.
[[nodiscard]] bool EnterSimulatedHost();

// Why the host's registry file could not be loaded, in one line naming the
// file and its line; empty when it was.
const std::string& RegistryProblem();

} // namespace host
