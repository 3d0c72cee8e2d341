/*
 * Builds a fake host folder tree from the drives and system version a test gives TestHost, and
 * supplies the prepared drives the end-to-end tests share. AddDrive and SetSystemVersion only
 * record state; Write turns that state into files: SystemVersion.plist, a registry.plist whose
 * IORegistryEntry root has one PCI channel per drive, a disk image with block and raw device links
 * for each drive that has a map, and the media icon file the registry entries point at. DriveEntry
 * nests the media under the driver, the driver under the ATA nub and the nub under the PCI device.
 * Write reads the drive list once, so every AddDrive call must come before it.
 */
#include "tests/e2e/TestHost.h"

#include "drives/DriverInterface.h"
#include "host/DriveIcons.h"
#include "host/RegistryTree.h"

#include <fstream>
#include <stdexcept>
#include <utility>

namespace e2e {

namespace {

using namespace host::tree;

// The media icon every test drive shows, where the program looks for it.
constexpr const char* kIconPath =
    "System/Library/Extensions/IOStorageFamily.kext/Contents/Resources/Internal.icns";

// One drive on its own ATA channel: the device nub with its characteristics,
// the maker's driver, and the whole drive's media below it.
Value DriveEntry(int bus, const std::string& bsdName, const TestDrive& drive) {
    // The refusal property is added to the driver entry only when set, so other drives carry just
    // the bundle identifier.
    Properties driver{{"CFBundleIdentifier", Str("com.Varnholme.driver.ATA6")}};
    if (drive.refusal)
        driver.emplace_back("ReplacePartitionMapRefusal", Int32(*drive.refusal));
    // The media carries the drive's registry size as Size and names Internal.icns in the
    // IOStorageFamily bundle, which Write places at kIconPath inside the host.
    Value media =
        Entry("IOMedia", "IOMedia", {"IOStorage", "IOService"},
              {{"BSD Name", Str(bsdName)},
               {"Size", Int64(drive.sizeInBytes)},
               {"Whole", Bool(true)},
               {"IOMediaIcon", Dict({{"CFBundleIdentifier", Str("com.apple.iokit.IOStorageFamily")},
                                     {"IOBundleResourceFile", Str("Internal.icns")}})}});
    Value driverEntry = Entry(kDriverClassName, kDriverClassName,
                              {"IOBlockStorageDriver", "IOStorage", "IOService"}, driver, {media});
    // The two trailing spaces on the product name are padding the program must drop; StartUpTest
    // expects the popup to show the names without them.
    Value nub = Entry(
        "ATADeviceNub", "ATADeviceNub", {"IOATADevice", "IOService"},
        {{"unit number", Int32(0)},
         {"Protocol Characteristics", Dict({{"Physical Interconnect", Str("ATA")},
                                            {"Physical Interconnect Location", Str("Internal")}})},
         {"Device Characteristics", Dict({{"Product Name", Str(drive.productName + "  ")}})}},
        {driverEntry});
    // The bus number goes into the last byte of AAPL,bus-id; the UInt8 cast keeps only its low
    // eight bits, so a bus of 256 would read as 0.
    return Entry("IOPCIDevice", "IOPCIDevice", {"IOService"},
                 {{"AAPL,bus-id", Bytes({0, 0, 0, static_cast<UInt8>(bus)})}}, {nub});
}

// Any write failure becomes an exception, so test setup stops instead of going on with a
// half-written host.
void WritePlist(Value plist, const fs::path& path) {
    std::string error;
    if (!WriteTree(plist, path, &error))
        throw std::runtime_error(error);
}

} // namespace

MapImageBuilder WorkedExampleMap() {
    // The map spans kOldLimitBlocks: the HFS volume runs from block 64 up to kWorkedFreeStart, and
    // the free partition starts right there.
    return MapImageBuilder(kOldLimitBlocks)
        .addHFS("Archive", 64, kWorkedFreeStart - 64)
        .addFree(kWorkedFreeStart, kWorkedFreeBlocks);
}

TestDrive WorkedExampleDrive() {
    TestDrive drive;
    drive.map = WorkedExampleMap().build();
    return drive;
}

TestDrive DriveWithMap(std::optional<MapImage> map, SInt64 bytes) {
    TestDrive drive;
    drive.map = std::move(map);
    drive.sizeInBytes = bytes;
    return drive;
}

std::vector<OutcomeDrive> OutcomeDrives() {
    constexpr UInt32 kOldLimit = kOldLimitBlocks;
    const std::string kUnable =
        " Sorry, unable to fix Partition Map on the currently selected drive.";
    TestDrive shortDevice = DriveWithMap(WorkedExampleMap().build());
    // 20 KB is below kMapImageSize, so Write stores only the first 20480 bytes of the map and
    // reading the whole map area from the device fails.
    shortDevice.deviceBytes = 20 * 1024;
    TestDrive refusing = DriveWithMap(WorkedExampleMap().build());
    refusing.refusal = -536870212; // kIOReturnNotPermitted
    // Both the map and the drive span updatedBlocks blocks of 512 bytes, with free space from the
    // old limit to one block short of the end; this is the only case expected to end with a note
    // (kind 1) rather than an error.
    const UInt32 updatedBlocks = 488'397'168;
    return {
        {"short device", shortDevice, 0, "ReadBytesFromBlock512 Failed." + kUnable, {}},
        {"no map", DriveWithMap(MapImage{}), 0, "No valid partition map found.", {}},
        {"ends in a volume",
         DriveWithMap(MapImageBuilder(kOldLimit).addHFS("Media", 64, kOldLimit - 64).build()),
         0,
         "Last Partition is not Free! Sorry, Unable to fix Partition Map on the currently "
         "selected drive",
         {}},
        {"updated by another tool",
         DriveWithMap(MapImageBuilder(updatedBlocks)
                          .addHFS("Projects", 64, kOldLimit - 64)
                          .addFree(kOldLimit, updatedBlocks - kOldLimit - 1)
                          .build(),
                      SInt64(updatedBlocks) * 512),
         1,
         "This drive has already been updated.",
         {}},
        {"2 TiB",
         DriveWithMap(WorkedExampleMap().build(), SInt64(1) << 41),
         0,
         "This drive is too large for an Apple Partition Map." + kUnable,
         {}},
        {"map partition full",
         DriveWithMap(MapImageBuilder(kOldLimit, 3)
                          .addHFS("Archive", 64, kWorkedFreeStart - 64)
                          .addFree(kWorkedFreeStart, kWorkedFreeBlocks)
                          .build()),
         0,
         "The partition map has no room for another entry." + kUnable,
         {}},
        {"free space too small",
         DriveWithMap(MapImageBuilder(kOldLimit)
                          .addHFS("Archive", 64, kOldLimit - 15 - 64)
                          .addFree(kOldLimit - 15, 15)
                          .build(),
                      SInt64(kOldLimit) * 512),
         0,
         "There is not enough free space at the end of the drive for a new volume.",
         {}},
        {"volume behind the free space",
         DriveWithMap(MapImageBuilder(kOldLimit)
                          .addHFS("Archive", 64, kWorkedFreeStart - 64)
                          .addHFS("Late", 300'000'000, 1000)
                          .addFree(kWorkedFreeStart, kWorkedFreeBlocks)
                          .build()),
         0,
         "The free partition at the end of the map overlaps another partition." + kUnable,
         {}},
        {"driver refuses", refusing, 0,
         "IORegistryEntrySetCFProperty Failed. Sorry, Unable to fix Partition Map on the "
         "currently selected drive",
         "Nothing was written; the drive was left unchanged."},
        {"the map's own partition over a volume",
         DriveWithMap(MapImageBuilder(kOldLimit, 100)
                          .addHFS("Archive", 64, kWorkedFreeStart - 64)
                          .addFree(kWorkedFreeStart, kWorkedFreeBlocks)
                          .build()),
         0, "The partition map on this drive is damaged, so nothing was changed.",
         "Entries 1 and 2 overlap."},
    };
}

// base_ is declared before path_ and scratch_, so the temporary folder exists before both paths
// are built from it; host and scratch are siblings, keeping the test's own files out of the host
// tree.
TestHost::TestHost() : path_(base_.path() / "host"), scratch_(base_.path() / "scratch") {
    fs::create_directories(path_);
    fs::create_directories(scratch_);
}

void TestHost::SetSystemVersion(std::optional<std::string> productVersion) {
    systemVersion_ = std::move(productVersion);
}

std::string TestHost::AddDrive(TestDrive drive) {
    // Names count up from disk1 in the order drives are added, which is also the order of their
    // bus numbers in Write.
    std::string bsdName = "disk" + std::to_string(drives_.size() + 1);
    drives_.emplace_back(bsdName, std::move(drive));
    return bsdName;
}

fs::path TestHost::ImagePath(const std::string& bsdName) const {
    return path_ / "disks" / (bsdName + ".img");
}

void TestHost::Write() {
    if (systemVersion_) {
        fs::create_directories(path_ / "System/Library/CoreServices");
        WritePlist(
            Dict({{"ProductName", Str("Mac OS X")}, {"ProductVersion", Str(*systemVersion_)}}),
            path_ / "System/Library/CoreServices/SystemVersion.plist");
    }
    fs::create_directories(path_ / "dev");
    fs::create_directories(path_ / "disks");
    std::vector<Value> channels;
    int bus = 0;
    // Buses are numbered from 1, one per drive, in insertion order.
    for (const auto& [bsdName, drive] : drives_) {
        channels.push_back(DriveEntry(++bus, bsdName, drive));
        // A drive without a map still gets its registry entry, but no image and no device nodes.
        if (!drive.map)
            continue;
        // The image is deviceBytes long when given, otherwise the registry size, so a test can
        // make the two disagree.
        UInt64 bytes = drive.deviceBytes.value_or(static_cast<UInt64>(drive.sizeInBytes));
        if (bytes < kMapImageSize) {
            // A device too short to hold the map area: its first bytes only.
            std::ofstream(ImagePath(bsdName), std::ios::binary)
                .write(reinterpret_cast<const char*>(drive.map->bytes.data()),
                       static_cast<std::streamsize>(bytes));
        } else {
            CreateDiskImage(ImagePath(bsdName).string(), bytes, *drive.map);
        }
        // Relative links keep the host folder usable wherever it lies; the block node and the raw
        // r node both lead to the same image.
        fs::create_symlink("../disks/" + bsdName + ".img", path_ / "dev" / bsdName);
        fs::create_symlink("../disks/" + bsdName + ".img", path_ / "dev" / ("r" + bsdName));
    }
    // Written only after the loop, so the root holds every channel.
    WritePlist(Entry("IORegistryEntry", "IORegistryEntry", {}, {}, channels),
               path_ / "registry.plist");

    // The icon file is written on every call, so each drive's IOMediaIcon entry resolves inside
    // the host rather than on the running system.
    fs::path icon = path_ / kIconPath;
    fs::create_directories(icon.parent_path());
    std::string error;
    if (!host::WriteDriveIconFile(host::DriveIconKind::Internal, icon.string(), &error))
        throw std::runtime_error(error);
}

} // namespace e2e
