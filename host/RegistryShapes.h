// The shapes in which the storage families of the Mac publish a drive in the
// IOService plane, as the hosts write them into registry.plist: the pieces
// that the demo host and the hosts made from real disks share.
#pragma once

#include "host/DriveIcons.h"
#include "host/RegistryTree.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace host::shapes {

inline constexpr const char* kDriverBundle = "com.Varnholme.driver.ATA6";

// The class chain of a service: the nearest classes given, then the ones
// every service ends in.
std::vector<std::string> Supers(std::initializer_list<const char*> nearest);

// A media icon: the kext that holds it, its file, and the art drawn for it.
struct IconFile {
    const char* bundle;
    const char* file;
    DriveIconKind kind;
};
extern const IconFile kInternalIcon;
extern const IconFile kExternalIcon;
extern const IconFile kFireWireIcon;
extern const IconFile kUSBIcon;
extern const IconFile kSCSIIcon; // the maker ships its own, in its own kext

// The "IOMediaIcon" dictionary naming icon.
tree::Value MediaIcon(const IconFile& icon);
// Writes each icon where the program looks for it in the host folder dir;
// false with *error set on failure.
[[nodiscard]] bool WriteIconFiles(const std::filesystem::path& dir,
                                  std::initializer_list<const IconFile*> icons, std::string* error);

tree::Value DeviceCharacteristics(const std::string& vendor, const std::string& product,
                                  const std::string& revision);
// "Protocol Characteristics": how the drive is connected, with what more
// the connection calls for.
tree::Value Protocol(const std::string& interconnect, const std::string& location,
                     tree::Properties more = {});

// An entry of the maker's driver class (or of a class derived from it,
// bridgeClass) over the drive's whole media.
tree::Value Driver(const char* className, tree::Value wholeMedia);
inline constexpr const char* kBridgeDriverClass = "com_Varnholme_ATA6BridgeStorageDriver";

// The system's version as Gestalt reads it: one the program runs on.
tree::Value SystemVersion();
// Where SystemVersion goes in a host folder.
inline constexpr const char* kSystemVersionPath = "System/Library/CoreServices/SystemVersion.plist";

} // namespace host::shapes
