/*
 * Builds a demo host folder: a version file, a registry plist that describes a machine with drives
 * on ATA, SCSI, FireWire and USB buses, a partitioned disk image for each demo drive, device links
 * to those images, and icon files. MakeDemoHost checks the target, builds everything through
 * Populate in a sibling folder named after the process ID, and renames that folder into place only
 * when Populate succeeds. Populate takes the drive list from DemoDrives once and hands the same
 * list to DemoRegistry and to the image loop, so registry names and image files match.
 * DemoRegistry picks drives by position, so the order of DemoDrives is part of the contract.
 */
#include "host/DemoHost.h"

#include "host/DriveIcons.h"
#include "host/DriverStandIn.h"
#include "host/RegistryShapes.h"
#include "host/RegistryTree.h"
#include "partition/MapImageBuilder.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <unistd.h>
#include <utility>
#include <vector>

namespace host {

namespace fs = std::filesystem;

namespace {

// The plane is written as nested RegistryTree expressions.
using namespace tree;

using namespace shapes;

// One demo drive; the same value feeds its registry entries and its disk image, so both always
// describe the same size and map.
struct DemoDrive {
    std::string bsdName; // "disk1"
    UInt64 bytes;
    MapImage map;
    std::string product; // as the drive reports it, padded with spaces
};

// Any partial block at the end is dropped, and the count is cut to 32 bits.
UInt32 Blocks(UInt64 bytes) {
    return UInt32(bytes / kBlockSize);
}

// The whole drive's media, its partition scheme and a media object for each
// partition that is not free space, as the storage family publishes them.
Value WholeMedia(const DemoDrive& drive, const IconFile* icon = nullptr) {
    std::vector<Value> partitions;
    // The number of map entries is read from slot 1's map block count; slots are numbered from 1,
    // so k runs from 1 to count inclusive.
    UInt32 count = drive.map.slot(1).pmMapBlkCnt();
    for (UInt32 k = 1; k <= count; ++k) {
        const Partition& p = drive.map.slot(k);
        // Slice names use the slot number k, so skipping free entries leaves gaps: a volume in
        // slot 3 after a free slot 2 is named disk1s3, with no disk1s2.
        if (PartitionIsFree(p))
            continue;
        std::string name(p.pmPartName());
        // Block counts are widened to SInt64 before being multiplied by kBlockSize, so large
        // partitions give byte sizes and offsets without 32-bit overflow.
        partitions.push_back(Entry("IOMedia", name, Supers({"IOStorage"}),
                                   {{"BSD Name", Str(drive.bsdName + "s" + std::to_string(k))},
                                    {"Size", Int64(SInt64(p.pmPartBlkCnt()) * kBlockSize)},
                                    {"Base", Int64(SInt64(p.pmPyPartStart()) * kBlockSize)},
                                    {"Preferred Block Size", Int64(kBlockSize)},
                                    {"Partition ID", Int32(SInt32(k))},
                                    {"Content", Str(std::string(p.pmParType()))},
                                    {"Whole", Bool(false)},
                                    {"Leaf", Bool(true)},
                                    {"Writable", Bool(true)}}));
    }
    // BSD Unit is parsed from the name after its first four characters, so "disk7" gives 7; the
    // name must begin with a four-letter prefix for this to hold.
    Properties properties{{"BSD Name", Str(drive.bsdName)},
                          {"BSD Unit", Int32(std::atoi(drive.bsdName.c_str() + 4))},
                          {"Size", Int64(SInt64(drive.bytes))},
                          {"Preferred Block Size", Int64(kBlockSize)},
                          {"Content", Str("Apple_partition_scheme")},
                          {"Whole", Bool(true)},
                          {"Leaf", Bool(false)},
                          {"Writable", Bool(true)},
                          {"Removable", Bool(false)},
                          {"Ejectable", Bool(false)}};
    // Only callers that pass an icon give the whole media an IOMediaIcon; in DemoRegistry only the
    // FireWire drive does.
    if (icon)
        properties.emplace_back("IOMediaIcon", MediaIcon(*icon));
    // The media name is the product text up to its first double space, e.g. "Pocket 200  " gives
    // "Pocket 200 Media"; with no double space, find returns npos and the whole text is kept.
    std::string mediaName = drive.product.substr(0, drive.product.find("  ")) + " Media";
    // Nesting is whole media, then one partition scheme entry, then a media entry for each
    // non-free slot.
    return Entry("IOMedia", mediaName, Supers({"IOStorage"}), properties,
                 {Entry("IOApplePartitionScheme", "IOApplePartitionScheme",
                        Supers({"IOPartitionScheme", "IOStorage"}),
                        {{"Content Mask", Str("Apple_partition_scheme")}}, partitions)});
}

// A drive on one of the maker's ATA-6 channels.
Value ATADrive(int unit, const DemoDrive& drive, const char* driverClass = kDriverClassName,
               const char* vendor = "TARNWICK") {
    // The whole media sits under a driver entry of driverClass, which defaults to
    // kDriverClassName; unit is the drive's position on its channel.
    return Entry("ATADeviceNub", "ATADeviceNub", Supers({"IOATADevice"}),
                 {{"unit number", Int32(unit)},
                  {"device type", Str("ATA")},
                  {"Protocol Characteristics", Protocol("ATA", "Internal")},
                  {"Device Characteristics", DeviceCharacteristics(vendor, drive.product, "1.02")},
                  {"IOMediaIcon", MediaIcon(kInternalIcon)}},
                 {Driver(driverClass, WholeMedia(drive))});
}

// bus is used both as the entry name's suffix and as the last byte of AAPL,bus-id; the name
// property is a zero-terminated byte string.
Value ATAChannel(UInt8 bus, const std::string& controllerClass, const std::vector<Value>& units) {
    return Entry("IOPCIDevice", "pci-ata@" + std::to_string(bus), Supers({}),
                 {{"AAPL,bus-id", Bytes({0, 0, 0, bus})},
                  {"name", Bytes({'p', 'c', 'i', '-', 'a', 't', 'a', 0})}},
                 {Entry(controllerClass, controllerClass, Supers({"IOATAController"}), {}, units)});
}

// Returns disk1 to disk7 in order, and DemoRegistry uses them as d[0] to d[6], so reordering or
// removing drives here moves them to other buses there.
std::vector<DemoDrive> DemoDrives() {
    // The builder is taken by value, so build runs on the lambda's own copy of each chained
    // MapImageBuilder.
    auto drive = [](std::string name, UInt64 bytes, MapImageBuilder map, std::string product) {
        return DemoDrive{std::move(name), bytes, map.build(), std::move(product)};
    };
    // Maps made under the old 128 GiB limit stop at block 0x0FFFFFFF.
    constexpr UInt32 kOldLimit = 0x0FFFFFFF;
    // In the disk1 map, Archive runs from block 64 to 268,000,000 and the free entry's 435,455
    // blocks end at 268,435,455, which is kOldLimit.
    std::vector<DemoDrive> drives;

    // Ready to extend: the free space at the end of the map becomes a volume.
    drives.push_back(drive(
        "disk1", 160'041'885'696ull,
        MapImageBuilder(kOldLimit).addHFS("Archive", 64, 267'999'936).addFree(268'000'000, 435'455),
        "TARNWICK TW1600A        "));
    // Extended before: a second volume to 17 blocks before the end.
    const UInt64 updatedBytes = 250'059'350'016ull;
    // Projects ends at kOldLimit, where the second volume starts; that volume stops 17 blocks
    // before the end and the free entry covers 16 of them.
    const UInt32 updatedBlocks = Blocks(updatedBytes);
    drives.push_back(
        drive("disk2", updatedBytes,
              MapImageBuilder(updatedBlocks)
                  .addHFS("Projects", 64, kOldLimit - 64)
                  .addHFS("Apple_HFS_Untitled_2", kOldLimit, updatedBlocks - kOldLimit - 17)
                  .addFree(updatedBlocks - 17, 16),
              "TARNWICK TW2500B        "));
    // Under 128 GiB: nothing to gain.
    const UInt64 smallBytes = 80'026'361'856ull;
    // Scratch runs from block 64 to smallBlocks - 10 and the free entry fills the last ten blocks.
    const UInt32 smallBlocks = Blocks(smallBytes);
    drives.push_back(drive("disk3", smallBytes,
                           MapImageBuilder(smallBlocks)
                               .addHFS("Scratch", 64, smallBlocks - 64 - 10)
                               .addFree(smallBlocks - 10, 10),
                           "OSLUND 80GXP  "));
    // The map ends in a volume, not in free space.
    drives.push_back(drive("disk4", 200'049'647'616ull,
                           MapImageBuilder(kOldLimit).addHFS("Media", 64, kOldLimit - 64),
                           "TARNWICK TW2000A        "));
    // SCSI: two volumes before the free space, so the new one is the third.
    drives.push_back(drive("disk5", 146'815'737'856ull,
                           MapImageBuilder(kOldLimit)
                               .addHFS("Server", 64, 99'999'936)
                               .addHFS("Logs", 100'000'000, 100'000'000)
                               .addFree(200'000'000, kOldLimit - 200'000'000),
                           "ST146  "));
    // FireWire: the map ends in two neighbouring free entries.
    drives.push_back(drive("disk6", 300'090'728'448ull,
                           MapImageBuilder(kOldLimit)
                               .addHFS("Backup", 64, 249'999'936)
                               .addFree(250'000'000, 10'000'000)
                               .addFree(260'000'000, kOldLimit - 260'000'000),
                           "Halvard FW300  "));
    // USB.
    drives.push_back(drive("disk7", 200'049'647'616ull,
                           MapImageBuilder(kOldLimit)
                               .addHFS("Photos", 64, kOldLimit - 64 - 64)
                               .addFree(kOldLimit - 64, 64),
                           "Pocket 200  "));
    return drives;
}

// d must hold at least seven drives, indexed as DemoDrives orders them; the built-in disk0 exists
// only in the registry, since Populate makes images only for the list it passes in.
Value DemoRegistry(const std::vector<DemoDrive>& d) {
    // The built-in drive of the machine's own ATA driver: not the maker's
    // class, so the program leaves it out.
    DemoDrive builtIn{"disk0", 40'020'664'320ull,
                      MapImageBuilder(Blocks(40'020'664'320ull))
                          .addHFS("Macintosh HD", 64, Blocks(40'020'664'320ull) - 64)
                          .build(),
                      "OSLUND 40GX  "};
    // The internal bus holds the built-in ATA drive under the stock block storage driver, the
    // FireWire drive d[5] with its icon, and the USB drive d[6].
    Value internalBus = Entry(
        "AppleMacRiscPCI", "pci", Supers({"IOPCIBridge"}), {},
        {Entry("IOPCIDevice", "ata-6", Supers({}), {{"AAPL,bus-id", Bytes({0, 0, 0, 0})}},
               {Entry("AppleKeyLargoATA", "AppleKeyLargoATA", Supers({"IOATAController"}), {},
                      {Entry("ATADeviceNub", "ATADeviceNub", Supers({"IOATADevice"}),
                             {{"unit number", Int32(0)},
                              {"Protocol Characteristics", Protocol("ATA", "Internal")},
                              {"Device Characteristics",
                               DeviceCharacteristics("OSLUND", builtIn.product, "2.10")},
                              {"IOMediaIcon", MediaIcon(kInternalIcon)}},
                             {Entry("IOATABlockStorageDriver", "IOATABlockStorageDriver",
                                    Supers({"IOBlockStorageDriver", "IOStorage"}), {},
                                    {WholeMedia(builtIn)})})})}),
         Entry("IOPCIDevice", "firewire", Supers({}), {},
               {Entry(
                   "AppleFWOHCI", "AppleFWOHCI", Supers({"IOFireWireController"}), {},
                   {Entry(
                       "IOFireWireDevice", "node@30650001a2b3c4", Supers({"IOFireWireNub"}),
                       {{"GUID", Int64(0x0030650001A2B3C4ll)},
                        {"FireWire Product Name", Str("Halvard FW300")}},
                       {Entry(
                           "IOFireWireSBP2Target", "IOFireWireSBP2Target", Supers({}), {},
                           {Entry("IOFireWireSerialBusProtocolTransport",
                                  "IOFireWireSerialBusProtocolTransport",
                                  Supers({"IOSCSIProtocolServices"}),
                                  {{"Protocol Characteristics", Protocol("FireWire", "External")}},
                                  {Entry("IOSCSIPeripheralDeviceType00",
                                         "IOSCSIPeripheralDeviceType00",
                                         Supers({"IOSCSIBlockCommandsDevice"}),
                                         {{"Device Characteristics",
                                           DeviceCharacteristics("Halvard", d[5].product, "0100")}},
                                         {Driver(kBridgeDriverClass,
                                                 WholeMedia(d[5], &kFireWireIcon))})})})})})}),
         Entry(
             "IOPCIDevice", "usb", Supers({}), {},
             {Entry(
                 "AppleUSBEHCI", "AppleUSBEHCI", Supers({"IOUSBController"}), {},
                 {Entry(
                     "IOUSBDevice", "Pocket 200", Supers({"IOUSBNub"}),
                     {{"locationID", Int32(0x1A100000)}, {"USB Product Name", Str("Pocket 200")}},
                     {Entry(
                         "IOUSBInterface", "IOUSBInterface", Supers({"IOUSBNub"}), {},
                         {Entry(
                             "IOUSBMassStorageClass", "IOUSBMassStorageClass",
                             Supers({"IOSCSIProtocolServices"}),
                             {{"Protocol Characteristics", Protocol("USB", "External")}},
                             {Entry("IOSCSIPeripheralDeviceType00", "IOSCSIPeripheralDeviceType00",
                                    Supers({"IOSCSIBlockCommandsDevice"}),
                                    {{"Device Characteristics",
                                      DeviceCharacteristics("Halvard", d[6].product, "1.00")},
                                     {"IOMediaIcon", MediaIcon(kUSBIcon)}},
                                    {Driver(kBridgeDriverClass, WholeMedia(d[6]))})})})})})})});

    // The card bus holds two ATA channels with d[0] to d[3], d[2] being given another vendor, and
    // the SCSI drive d[4]; SCSI, FireWire and USB drives hang under kBridgeDriverClass instead of
    // the default driver class.
    Value cardBus = Entry(
        "AppleMacRiscPCI", "pci", Supers({"IOPCIBridge"}), {},
        {ATAChannel(1, "com_Varnholme_ATA6Controller", {ATADrive(0, d[0]), ATADrive(1, d[1])}),
         ATAChannel(2, "com_Varnholme_ATA6Controller",
                    {ATADrive(0, d[2], kDriverClassName, "OSLUND"), ATADrive(1, d[3])}),
         Entry("IOPCIDevice", "pci-scsi", Supers({}), {},
               {Entry("com_Kestral_SCSIController", "com_Kestral_SCSIController",
                      Supers({"IOSCSIParallelInterfaceController"}), {},
                      {Entry("IOSCSIParallelInterfaceDevice", "IOSCSIParallelInterfaceDevice",
                             Supers({"IOSCSIProtocolServices"}),
                             {{"Protocol Characteristics",
                               Protocol("SCSI Parallel Interface", "Internal",
                                        {{"SCSI Target Identifier", Int64(3)},
                                         {"SCSI Logical Unit Number", Int64(0)}})}},
                             {Entry("IOSCSIPeripheralDeviceType00", "IOSCSIPeripheralDeviceType00",
                                    Supers({"IOSCSIBlockCommandsDevice"}),
                                    {{"Device Characteristics",
                                      DeviceCharacteristics("KESTRAL", d[4].product, "0004")},
                                     {"IOMediaIcon", MediaIcon(kSCSIIcon)}},
                                    {Driver(kBridgeDriverClass, WholeMedia(d[4]))})})})})});

    // The platform entry lists the card bus before the internal bus.
    return Entry(
        "IORegistryEntry", "Root", {"OSObject"}, {},
        {Entry("IOPlatformExpertDevice", "PowerMac3,6", Supers({}),
               {{"model", Bytes({'P', 'o', 'w', 'e', 'r', 'M', 'a', 'c', '3', ',', '6', 0})}},
               {Entry("AppleMacRISC2PE", "AppleMacRISC2PE", Supers({"IOPlatformExpert"}), {},
                      {cardBus, internalBus})})});
}

// Everything of the demo host, written into dir.
bool Populate(const fs::path& dir, std::string* error) {
    // One list feeds both the registry and the images, so every BSD name in the plist has a
    // matching image and device link.
    std::vector<DemoDrive> drives = DemoDrives();
    // The folders are made first so that the version file, the images and the links below have
    // somewhere to go.
    for (const char* sub : {"System/Library/CoreServices", "dev", "disks", "var/backups"})
        fs::create_directories(dir / sub);
    // The || stops at the first failure, so the registry is not written if the version file fails.
    if (!WriteTree(SystemVersion(), dir / kSystemVersionPath, error) ||
        !WriteTree(DemoRegistry(drives), dir / "registry.plist", error))
        return false;
    for (const DemoDrive& drive : drives) {
        std::string image = "disks/" + drive.bsdName + ".img";
        // Each drive gets one image under disks, plus a block link and an r-prefixed raw link
        // under dev that reach it through the relative path "../disks/…", so links stay valid if
        // the whole folder is moved.
        CreateDiskImage((dir / image).string(), drive.bytes, drive.map);
        fs::create_symlink("../" + image, dir / "dev" / drive.bsdName);
        fs::create_symlink("../" + image, dir / "dev" / ("r" + drive.bsdName));
    }
    // Icons come last; Populate's result is this call's result.
    return WriteIconFiles(dir, {&kInternalIcon, &kFireWireIcon, &kUSBIcon, &kSCSIIcon}, error);
}

} // namespace

// The path is made absolute and normalized; a trailing slash leaves an empty filename, so
// "/tmp/host/" is reduced to "/tmp/host".
bool MakeDemoHost(const std::string& dirText, std::string* error) {
    std::string problem;
    fs::path dir = fs::absolute(fs::path(dirText)).lexically_normal();
    if (!dir.has_filename())
        dir = dir.parent_path();
    // Built beside its place and moved there whole, so that an interrupted
    // run never leaves a half-made host behind.
    fs::path partial = dir;
    // E.g. "/tmp/host" becomes "/tmp/host.partial-4242" for process ID 4242.
    partial += ".partial-" + std::to_string(::getpid());
    try {
        // An existing empty folder is accepted and the rename then replaces it; a file or a folder
        // with contents is refused.
        if (fs::exists(dir) && !(fs::is_directory(dir) && fs::is_empty(dir))) {
            problem = dir.string() + " already exists and is not an empty folder";
        } else {
            // Clears any leftover folder with the same partial name before building into it.
            fs::remove_all(partial);
            fs::create_directories(partial);
            // When Populate fails, problem already holds its text and no rename takes place.
            if (Populate(partial, &problem))
                fs::rename(partial, dir);
        }
    } catch (const std::exception& e) {
        // Errors thrown by the filesystem calls above end up here as the problem text.
        problem = e.what();
    }
    std::error_code ignored;
    // The non-throwing overload is used: after a rename the partial path is already gone,
    // otherwise the unfinished folder is removed, and any error in doing so is dropped.
    fs::remove_all(partial, ignored);
    // Success is judged only by problem being empty; with a null error pointer the text is simply
    // dropped.
    if (!problem.empty() && error)
        *error = "cannot make the demo host in " + dir.string() + ": " + problem;
    return problem.empty();
}

} // namespace host
