// Hosts made from real disks: each disk, however attached, becomes a drive
// that the program's own readers describe as a Mac would.
#include "host/DiskHost.h"
#include "drives/RegistryReaders.h"
#include "host/DiskValues.h"
#include "host/DriverStandIn.h"
#include "host/RegistryFile.h"
#include "platform/iokit/IOKitLib.h"
#include "platform/iokit/Registry.h"
#include "tests/support/TempFolder.h"

#include "DriverEntries.h"
#include "tests/support/WorkedExample.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the program's registry readers answer for one drive.
struct ReadDrive {
    std::string product, interface, rawDevice, icon;
    SInt64 size = 0;
};

// What the readers give for every drive of the plane, in plane order.
std::vector<ReadDrive> ReadDrives() {
    std::vector<ReadDrive> drives;
    // Each entry is released once it has been read, so the vector keeps only copied strings and
    // sizes.
    for (io_object_t object : DriverEntries()) {
        ReadDrive drive;
        char text[kRegistryTextSize];
        IOKitUtilsGetDeviceProductNameCStr(object, text);
        drive.product = text;
        Str255 interface = {0};
        IOKitUtilsGetDeviceInterfaceInfo(object, interface);
        // The interface is a Str255 Pascal string: byte 0 holds the length and the text follows.
        // It is therefore copied from byte 1 for that many bytes.
        drive.interface.assign(reinterpret_cast<const char*>(interface + 1), interface[0]);
        char path[kRegistryPathSize];
        IOKitUtilsGetBDSName(object, path);
        drive.rawDevice = path;
        // The same buffer is reused for the icon path, after rawDevice has already copied the
        // device path out of it.
        IOKitGetMediaIconFullPath(object, path);
        drive.icon = path;
        IOKitUtilsGetDeviceSizeInBytes(object, &drive.size);
        drives.push_back(drive);
        IOObjectRelease(object);
    }
    return drives;
}

// Makes a disk with the given attachment, a device node named after it, and the worked example's
// size. Callers set the fields specific to each attachment.
host::Disk Attached(host::Attachment attachment, const std::string& name) {
    host::Disk disk;
    disk.path = "/dev/" + name;
    disk.name = name;
    disk.product = "TARNWICK TW1600A";
    disk.bytes = kWorkedDriveBytes;
    disk.attachment = attachment;
    return disk;
}

TEST(DiskHost, EveryAttachmentReadsAsTheMacDescribesIt) {
    struct Case {
        host::Disk disk;
        const char* interface;
        const char* iconFile;
    };
    std::vector<Case> cases;
    host::Disk ata = Attached(host::Attachment::ata, "sda");
    ata.ataPort = 3;
    cases.push_back({ata, "ATA Bus 3: Master", "Internal.icns"});
    host::Disk slave = Attached(host::Attachment::ata, "sdb");
    slave.ataPort = 12;
    slave.ataDevice = 1;
    cases.push_back({slave, "ATA Bus 12: Slave", "Internal.icns"});
    host::Disk usb = Attached(host::Attachment::usb, "sdc");
    // Bus 26 with port 1 gives 0x1A100000, which the interface text prints in decimal as
    // 437256192.
    usb.usbLocationID = host::USBLocationID(26, {1});
    usb.external = true;
    cases.push_back({usb, "USB:  locationID = 437256192", "USBHD.icns"});
    host::Disk usbFarAway = Attached(host::Attachment::usb, "sdd");
    usbFarAway.external = true;
    // A USB disk with no location has an empty interface text but still gets the USB icon.
    cases.push_back({usbFarAway, "", "USBHD.icns"});
    host::Disk fireWire = Attached(host::Attachment::fireWire, "sde");
    fireWire.fireWireGUID = 0x0030E0F4E0123456;
    fireWire.external = true;
    cases.push_back({fireWire, "FireWire:  GUID = 0030E0F4E0123456", "FireWireHD.icns"});
    host::Disk scsi = Attached(host::Attachment::scsi, "sdf");
    scsi.scsiTarget = 3;
    cases.push_back({scsi, "SCSI Parallel Interface:  ID = 3", "Internal.icns"});
    host::Disk sas = Attached(host::Attachment::scsi, "sdg");
    sas.sas = true;
    sas.scsiTarget = 5;
    cases.push_back({sas, "Serial Attached SCSI:  ID = 5", "Internal.icns"});
    // A disk attached by none of ATA, USB, FireWire or SCSI reads with no interface text.
    host::Disk nvme = Attached(host::Attachment::other, "nvme0n1");
    cases.push_back({nvme, "", "Internal.icns"});
    // A disk image outside /dev, marked external, takes the external icon.
    host::Disk image = Attached(host::Attachment::other, "old-mac.img");
    image.path = "/srv/images/old-mac.img";
    image.product = "old-mac.img";
    image.external = true;
    cases.push_back({image, "", "External.icns"});

    std::vector<host::Disk> disks;
    for (const Case& c : cases)
        disks.push_back(c.disk);
    TempFolder folder;
    std::string error;
    // The host folder is filled from the disks in order, and the registry file written there is
    // loaded back as the plane.
    ASSERT_TRUE(host::PopulateDiskHost(folder.path(), disks, &error)) << error;
    auto plane = host::LoadRegistryFile(folder / "registry.plist", &error);
    ASSERT_TRUE(plane) << error;
    iokit::SetRegistryPlane(plane);
    // The plane is installed only while reading and cleared at once, because no fixture resets it
    // for these tests.
    const std::vector<ReadDrive> read = ReadDrives();
    iokit::SetRegistryPlane(nullptr);

    // Results are paired with cases by index. This holds because the plane lists drives in the
    // order the disks were given.
    ASSERT_EQ(read.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const host::Disk& disk = cases[i].disk;
        SCOPED_TRACE(disk.name);
        EXPECT_EQ(read[i].product, disk.product);
        EXPECT_EQ(read[i].interface, cases[i].interface);
        EXPECT_EQ(read[i].rawDevice, "/dev/r" + disk.name);
        EXPECT_EQ(read[i].size, kWorkedDriveBytes);
        EXPECT_TRUE(read[i].icon.ends_with(cases[i].iconFile)) << read[i].icon;
        // The icon path is relative to the host folder, so the file must exist below that folder.
        EXPECT_TRUE(fs::exists(folder.path() / read[i].icon)) << read[i].icon;
        // Both nodes lead to the disk itself.
        for (const std::string& node : {disk.name, "r" + disk.name})
            EXPECT_EQ(fs::read_symlink(folder.path() / "dev" / node), disk.path);
    }
}

TEST(DiskHost, USBLocationIDsPutTheBusInTheTopByteAndAPortInEachNibble) {
    struct Case {
        unsigned bus;
        std::vector<unsigned> ports;
        std::optional<UInt32> location;
    };
    // Bus 1 takes the top byte and ports {1, 4, 2} fill the next three nibbles, giving 0x01142000.
    // Six nibbles lie below the bus byte, so a seventh port cannot fit.
    const Case cases[] = {
        {26, {1}, 0x1A100000},
        {1, {1, 4, 2}, 0x01142000},
        {255, {15, 15, 15, 15, 15, 15}, 0xFFFFFFFF},
        {256, {1}, std::nullopt},                 // the bus does not fit its byte
        {1, {16}, std::nullopt},                  // nor a port its nibble
        {1, {0}, std::nullopt},                   // ports count from 1
        {1, {1, 1, 1, 1, 1, 1, 1}, std::nullopt}, // more hubs than nibbles
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::USBLocationID(c.bus, c.ports), c.location)
            << c.bus << " " << c.ports.size();
}

TEST(DiskHost, ProductNamesArePlainASCIIWithSingleSpaces) {
    const std::pair<const char*, const char*> cases[] = {
        {"WDC WD1600JB-00G  ", "WDC WD1600JB-00G"},
        {"  SAMSUNG   HD160JJ\n", "SAMSUNG HD160JJ"},
        {"Ölé disk.img", "??l?? disk.img"},
        {"tab\there", "tab here"},
        {"", ""},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(host::PlainProductName(text), name) << text;
}

} // namespace
