/*
 * Builds a host folder from a list of real disks. PopulateDiskHost makes the folders, then writes
 * the system version file and registry.plist. registry.plist holds the tree from DiskRegistry,
 * which puts each disk's attachment chain (AttachedDisk) under one platform entry. Each chain ends
 * in a driver entry with the disk's whole IOMedia below it. The dev/ nodes are symlinks to each
 * disk's own path, and the icon files are written last. Filesystem failures throw and are turned
 * into false with the message in *error.
 */
#include "host/DiskHost.h"

#include "host/DriverStandIn.h"
#include "host/RegistryShapes.h"
#include "host/RegistryTree.h"
#include "partition/MapRecords.h"

namespace host {

namespace fs = std::filesystem;

namespace {

using namespace tree;
using namespace shapes;

// USB and FireWire have their own icons whatever disk.external says; every other attachment, SCSI
// included, picks the external or internal icon by that flag.
const IconFile& IconOf(const Disk& disk) {
    switch (disk.attachment) {
    case Attachment::usb:
        return kUSBIcon;
    case Attachment::fireWire:
        return kFireWireIcon;
    default:
        return disk.external ? kExternalIcon : kInternalIcon;
    }
}

// The whole-disk media that every chain ends in. "Content" is always the Apple partition scheme,
// and "Removable" and "Ejectable" both follow disk.external. The size is the disk's byte count
// stored as a signed 64-bit number.
Value WholeMedia(const Disk& disk) {
    return Entry("IOMedia", disk.product + " Media", Supers({"IOStorage"}),
                 {{"BSD Name", Str(disk.name)},
                  {"Size", Int64(SInt64(disk.bytes))},
                  {"Preferred Block Size", Int64(kBlockSize)},
                  {"Content", Str("Apple_partition_scheme")},
                  {"Whole", Bool(true)},
                  {"Leaf", Bool(false)},
                  {"Writable", Bool(true)},
                  {"Removable", Bool(disk.external)},
                  {"Ejectable", Bool(disk.external)},
                  {"IOMediaIcon", MediaIcon(IconOf(disk))}});
}

// Only the product name is filled in; the other two fields are left empty.
Value Characteristics(const Disk& disk) {
    return DeviceCharacteristics("", disk.product, "");
}

// The SCSI peripheral that a bridge (USB, FireWire, SCSI) publishes over the
// maker's bridge driver.
Value Peripheral(const Disk& disk) {
    // The media sits under kBridgeDriverClass here, not kDriverClassName as on the ATA path.
    return Entry("IOSCSIPeripheralDeviceType00", "IOSCSIPeripheralDeviceType00",
                 Supers({"IOSCSIBlockCommandsDevice"}),
                 {{"Device Characteristics", Characteristics(disk)}},
                 {Driver(kBridgeDriverClass, WholeMedia(disk))});
}

// The disk with the devices its attachment puts above it.
Value AttachedDisk(const Disk& disk) {
    // Each attachment returns a different chain of entries. Only ATA puts the media under
    // kDriverClassName, nested as PCI device, controller, nub, driver.
    switch (disk.attachment) {
    case Attachment::ata:
        // The bus as text: the program prints it as it stands.
        return Entry("IOPCIDevice", "pci-ata", Supers({}),
                     {{"io-device-location", TextBytes(std::to_string(disk.ataPort))}},
                     {Entry("IOATAController", "IOATAController", Supers({}), {},
                            {Entry("ATADeviceNub", "ATADeviceNub", Supers({"IOATADevice"}),
                                   {{"unit number", Int32(SInt32(disk.ataDevice))},
                                    {"Protocol Characteristics", Protocol("ATA", "Internal")},
                                    {"Device Characteristics", Characteristics(disk)}},
                                   {Driver(kDriverClassName, WholeMedia(disk))})})});
    // "locationID" is added only when the disk has one, so a USB disk without it shows just its
    // product name.
    case Attachment::usb: {
        Properties device{{"USB Product Name", Str(disk.product)}};
        if (disk.usbLocationID)
            device.emplace_back("locationID", Int64(*disk.usbLocationID));
        return Entry("IOUSBDevice", disk.product, Supers({"IOUSBNub"}), device,
                     {Entry("IOUSBInterface", "IOUSBInterface", Supers({"IOUSBNub"}), {},
                            {Entry("IOUSBMassStorageClass", "IOUSBMassStorageClass",
                                   Supers({"IOSCSIProtocolServices"}),
                                   {{"Protocol Characteristics", Protocol("USB", "External")}},
                                   {Peripheral(disk)})})});
    }
    // The GUID's unsigned bits are stored as a signed 64-bit value.
    case Attachment::fireWire:
        return Entry(
            "IOFireWireDevice", "IOFireWireDevice", Supers({"IOFireWireNub"}),
            {{"GUID", Int64(SInt64(*disk.fireWireGUID))}},
            {Entry("IOFireWireSerialBusProtocolTransport", "IOFireWireSerialBusProtocolTransport",
                   Supers({"IOSCSIProtocolServices"}),
                   {{"Protocol Characteristics", Protocol("FireWire", "External")}},
                   {Peripheral(disk)})});
    // The protocol name comes from disk.sas and the location from disk.external. Target and LUN go
    // inside the protocol characteristics rather than on the entry.
    case Attachment::scsi:
        return Entry("IOSCSIParallelInterfaceDevice", "IOSCSIParallelInterfaceDevice",
                     Supers({"IOSCSIProtocolServices"}),
                     {{"Protocol Characteristics",
                       Protocol(disk.sas ? "Serial Attached SCSI" : "SCSI Parallel Interface",
                                disk.external ? "External" : "Internal",
                                {{"SCSI Target Identifier", Int64(disk.scsiTarget)},
                                 {"SCSI Logical Unit Number", Int64(disk.scsiLun)}})}},
                     {Peripheral(disk)});
    // Leaves the switch so that an unknown attachment gets the plain block-storage entry below.
    case Attachment::other:
        break;
    }
    // No rule of the program knows these: no "Protocol Characteristics".
    return Entry("IOBlockStorageDevice", "IOBlockStorageDevice", Supers({}),
                 {{"Device Characteristics", Characteristics(disk)}},
                 {Driver(kBridgeDriverClass, WholeMedia(disk))});
}

// One subtree per disk, in the order given. An empty list still gives a root and an empty platform
// entry.
Value DiskRegistry(const std::vector<Disk>& disks) {
    std::vector<Value> attached;
    for (const Disk& disk : disks)
        attached.push_back(AttachedDisk(disk));
    return Entry("IORegistryEntry", "Root", {"OSObject"}, {},
                 {Entry("IOPlatformExpertDevice", "Linux", Supers({}), {}, attached)});
}

} // namespace

// dir is expected to be empty: an existing node of the same name makes create_symlink throw, which
// the catch turns into false.
bool PopulateDiskHost(const fs::path& dir, const std::vector<Disk>& disks, std::string* error) {
    try {
        // The parents must exist before the plists and the symlinks are written into them.
        for (const char* sub : {"System/Library/CoreServices", "dev"})
            fs::create_directories(dir / sub);
        if (!WriteTree(SystemVersion(), dir / kSystemVersionPath, error) ||
            !WriteTree(DiskRegistry(disks), dir / "registry.plist", error))
            return false;
        // Two nodes per disk, block and raw, both pointing at disk.path. For example, name "disk2"
        // gives dev/disk2 and dev/rdisk2. Two disks with the same name throw on the second link.
        for (const Disk& disk : disks) {
            fs::create_symlink(disk.path, dir / "dev" / disk.name);
            fs::create_symlink(disk.path, dir / "dev" / ("r" + disk.name));
        }
        // All four icons are written whatever attachments the disks have, so every IOMediaIcon
        // above can be resolved.
        return WriteIconFiles(dir, {&kInternalIcon, &kExternalIcon, &kFireWireIcon, &kUSBIcon},
                              error);
    } catch (const std::exception& e) {
        *error = e.what();
        return false;
    }
}

} // namespace host
