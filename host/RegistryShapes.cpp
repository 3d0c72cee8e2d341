/*
 * Builds the recurring parts of a drive's registry entries: class chains, media icon dictionaries,
 * device and protocol characteristics, and driver entries. It also builds the SystemVersion
 * document and puts icon files where IconPath says the program finds them. Every Value returned is
 * a new reference in the manner of RegistryTree, so these pieces nest straight into Entry and Dict
 * calls and are released with the tree's root.
 */
#include "host/RegistryShapes.h"

#include "host/DriverStandIn.h"

namespace host::shapes {

using namespace tree;

namespace fs = std::filesystem;

const IconFile kInternalIcon{"com.apple.iokit.IOStorageFamily", "Internal.icns",
                             DriveIconKind::Internal};
const IconFile kExternalIcon{"com.apple.iokit.IOStorageFamily", "External.icns",
                             DriveIconKind::External};
const IconFile kFireWireIcon{"com.apple.iokit.IOSCSIArchitectureModelFamily", "FireWireHD.icns",
                             DriveIconKind::FireWire};
const IconFile kUSBIcon{"com.apple.iokit.IOSCSIArchitectureModelFamily", "USBHD.icns",
                        DriveIconKind::USB};
const IconFile kSCSIIcon{kDriverBundle, "SCSIHD.icns", DriveIconKind::SCSI};

namespace {

// Where a media icon lies in the host, by the icon path rule of the program.
std::string IconPath(const IconFile& icon) {
    std::string bundle = icon.bundle;
    const std::string prefix = "com.apple.iokit.";
    // Only a leading prefix is cut: "com.apple.iokit.IOStorageFamily" with "Internal.icns" gives
    // System/Library/Extensions/IOStorageFamily.kext/Contents/Resources/Internal.icns, while
    // kDriverBundle, which lacks the prefix, names its kext in full.
    std::string extension = bundle.rfind(prefix, 0) == 0 ? bundle.substr(prefix.size()) : bundle;
    return "System/Library/Extensions/" + extension + ".kext/Contents/Resources/" + icon.file;
}

} // namespace

std::vector<std::string> Supers(std::initializer_list<const char*> nearest) {
    std::vector<std::string> chain(nearest.begin(), nearest.end());
    // For example Supers({"IOBlockStorageDriver", "IOStorage"}) gives those two followed by
    // IOService, IORegistryEntry and OSObject.
    for (const char* base : {"IOService", "IORegistryEntry", "OSObject"})
        chain.push_back(base);
    return chain;
}

Value MediaIcon(const IconFile& icon) {
    return Dict(
        {{"CFBundleIdentifier", Str(icon.bundle)}, {"IOBundleResourceFile", Str(icon.file)}});
}

bool WriteIconFiles(const fs::path& dir, std::initializer_list<const IconFile*> icons,
                    std::string* error) {
    for (const IconFile* icon : icons) {
        fs::path path = dir / IconPath(*icon);
        // create_directories without an error_code throws on failure rather than reporting through
        // *error; the loop stops at the first icon that fails, leaving the earlier files written.
        fs::create_directories(path.parent_path());
        if (!WriteDriveIconFile(icon->kind, path.string(), error))
            return false;
    }
    return true;
}

Value DeviceCharacteristics(const std::string& vendor, const std::string& product,
                            const std::string& revision) {
    return Dict({{"Vendor Name", Str(vendor)},
                 {"Product Name", Str(product)},
                 {"Product Revision Level", Str(revision)}});
}

Value Protocol(const std::string& interconnect, const std::string& location, Properties more) {
    Properties properties{{"Physical Interconnect", Str(interconnect)},
                          {"Physical Interconnect Location", Str(location)}};
    properties.insert(properties.end(), more.begin(), more.end());
    return Dict(properties);
}

Value Driver(const char* className, Value wholeMedia) {
    // The class names are compared by content, not by pointer; the driver class itself starts its
    // chain at IOBlockStorageDriver, while any other class, such as kBridgeDriverClass, gets
    // kDriverClassName as its nearest superclass.
    std::vector<std::string> supers =
        className == std::string(kDriverClassName)
            ? Supers({"IOBlockStorageDriver", "IOStorage"})
            : Supers({kDriverClassName, "IOBlockStorageDriver", "IOStorage"});
    return Entry(className, className, supers,
                 {{"IOClass", Str(className)},
                  {"CFBundleIdentifier", Str(kDriverBundle)},
                  {"IOProviderClass", Str("IOService")}},
                 {wholeMedia});
}

Value SystemVersion() {
    return Dict({{"ProductName", Str("Mac OS X")},
                 {"ProductVersion", Str("10.3.9")},
                 {"ProductBuildVersion", Str("7W98")}});
}

} // namespace host::shapes
