/*
 * Builds a demo host folder and checks it from several sides. Its disk images must hold maps that
 * both the map checker and parted accept. Its registry plane must list the driver's drives with
 * matching device nodes, sizes and icons, and the driver on it must replace a map. Entering a host
 * changes the working folder, the registry plane, the property handlers and the host root, so the
 * fixture's TearDown undoes each of them. Other tests cover where the host folder comes from, a
 * broken registry file, a missing folder and a folder already in use.
 */
#include "host/DemoHost.h"
#include "host/DriverStandIn.h"
#include "host/HostStartUp.h"
#include "partition/MapCheck.h"
#include "partition/MapImageBuilder.h"
#include "platform/corefoundation/CFHelpers.h"
#include "platform/iokit/IOKitLib.h"
#include "platform/iokit/Registry.h"
#include "platform/posix/DevicePaths.h"

#include "DriverEntries.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkedExample.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One driver entry of the plane and what the program will read around it.
struct Drive {
    // Registry entry reference taken from DriverEntries. Each test that lists drives releases
    // every one of these at its end.
    io_object_t service = 0;
    std::string bsdName;
    // Stays 0 when no Size property is found for the entry.
    SInt64 size = 0;
    std::string interconnect;
    // Relative to the host folder, built from the icon's bundle identifier and its resource file.
    std::string iconPath;
};

// Tries each option set in the order given and returns the first value found, which the caller
// owns. With {2, 1}, a match under the first set wins even if the second would find a different
// value.
CFTypeRef Search(io_object_t entry, CFStringRef key, std::initializer_list<IOOptionBits> options) {
    for (IOOptionBits option : options) {
        if (CFTypeRef value = IORegistryEntrySearchCFProperty(entry, kIOServicePlane, key,
                                                              kCFAllocatorDefault, option))
            return value;
    }
    return nullptr;
}

// Answers an empty string for a null or non-dictionary value rather than casting it.
std::string StringIn(CFTypeRef dict, CFStringRef key) {
    if (!dict || CFGetTypeID(dict) != CFDictionaryGetTypeID())
        return {};
    return cf::ToUTF8(
        static_cast<CFStringRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(dict), key)));
}

// Restores the environment, the working folder and the plane after a test.
class DemoHostTest : public ::testing::Test {
  protected:
    // The working folder is saved because entering a simulated host changes it.
    void SetUp() override { cwd_ = fs::current_path(); }
    // Undoes in one place what EnterSimulatedHost and the tests set up, so the next test starts
    // with no plane, no handlers and no host root.
    void TearDown() override {
        fs::current_path(cwd_);
        iokit::SetRegistryPlane(nullptr);
        iokit::RemoveAllPropertyHandlers();
        posix::SetHostRoot("");
    }

    std::vector<Drive> ListedDrives() {
        std::vector<Drive> drives;
        for (io_object_t object : DriverEntries()) {
            Drive drive;
            drive.service = object;
            cf::Owned<CFTypeRef> name(Search(object, CFSTR("BSD Name"), {2, 1}));
            drive.bsdName = cf::ToUTF8(static_cast<CFStringRef>(name.get()));
            cf::Owned<CFTypeRef> size(Search(object, CFSTR("Size"), {2, 1}));
            // Size is read as a 64-bit integer. When it is absent, drive.size keeps 0.
            if (size)
                CFNumberGetValue(static_cast<CFNumberRef>(size.get()), kCFNumberSInt64Type,
                                 &drive.size);
            cf::Owned<CFTypeRef> protocol(
                Search(object, CFSTR("Protocol Characteristics"), {3, 1}));
            drive.interconnect = StringIn(protocol.get(), CFSTR("Physical Interconnect"));
            cf::Owned<CFTypeRef> icon(Search(object, CFSTR("IOMediaIcon"), {3, 1}));
            std::string bundle = StringIn(icon.get(), CFSTR("CFBundleIdentifier"));
            // An identifier starting with the 16-character prefix com.apple.iokit. loses that
            // prefix, so com.apple.iokit.X names the folder X.kext. Other identifiers are used
            // whole.
            if (bundle.rfind("com.apple.iokit.", 0) == 0)
                bundle = bundle.substr(16);
            drive.iconPath = "System/Library/Extensions/" + bundle + ".kext/Contents/Resources/" +
                             StringIn(icon.get(), CFSTR("IOBundleResourceFile"));
            drives.push_back(drive);
        }
        return drives;
    }

    ScopedEnvironment env_;
    fs::path cwd_;
};

TEST_F(DemoHostTest, EveryDiskImageHoldsAMapThatPartedReadsAndTheDriverAccepts) {
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(host::MakeDemoHost(folder / "demo", &error)) << error;
    int images = 0;
    for (const auto& item : fs::directory_iterator(folder.path() / "demo/disks")) {
        ++images;
        std::string path = item.path().string();
        MapImage map = ReadMapImage(path);
        // The map is checked against the image's size in 512-byte blocks, so a 1,048,576-byte
        // image counts as 2048 blocks.
        EXPECT_EQ("", DescribeMapDamage(FindMapDamage(map.bytes, fs::file_size(item.path()) / 512)))
            << path;

        const CommandOutput run = Capture({PARTED_PROGRAM, "-s", path, "unit", "s", "print"});
        // Standard output and errors are joined, so a warning on either stream fails the checks
        // below.
        const std::string output = run.output + run.errors;
        EXPECT_EQ(0, run.status) << path << "\n" << output;
        EXPECT_NE(std::string::npos, output.find("Partition Table: mac")) << output;
        EXPECT_EQ(std::string::npos, output.find("Warning")) << output;
        EXPECT_EQ(std::string::npos, output.find("Error")) << output;
    }
    // The demo host is expected to hold exactly seven disk images.
    EXPECT_EQ(7, images);
}

TEST_F(DemoHostTest, TheDemoPlaneListsTheMakersDrivesWithTheirDevicesSizesAndIcons) {
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(host::MakeDemoHost(folder / "demo", &error)) << error;
    // CAPEXT_HOST points EnterSimulatedHost at the folder just made, which then becomes the
    // working folder.
    env_.Set("CAPEXT_HOST", folder / "demo");
    ASSERT_TRUE(host::EnterSimulatedHost());
    EXPECT_EQ(fs::canonical(folder.path() / "demo"), fs::canonical(fs::current_path()));

    auto drives = ListedDrives();
    ASSERT_EQ(7u, drives.size()) << "the built-in drive of another driver class is not listed";
    std::set<std::string> interconnects;
    for (const Drive& drive : drives) {
        SCOPED_TRACE(drive.bsdName);
        interconnects.insert(drive.interconnect);
        // Both the block node and the raw node, resolved against the working folder, must exist
        // and be exactly as long as the drive's Size.
        for (std::string node : {"dev/" + drive.bsdName, "dev/r" + drive.bsdName}) {
            ASSERT_TRUE(fs::exists(node)) << node;
            EXPECT_EQ(UInt64(drive.size), fs::file_size(node)) << "the whole drive's Size";
        }
        // Relative, as the program opens it from the host folder.
        EXPECT_TRUE(fs::is_regular_file(drive.iconPath)) << drive.iconPath;
    }
    // The seven drives together must cover exactly these four interconnects, no more and no fewer.
    EXPECT_EQ((std::set<std::string>{"ATA", "FireWire", "SCSI Parallel Interface", "USB"}),
              interconnects);

    // The worked example: ATA bus 1, master, 160,041,885,696 bytes.
    const Drive& first = drives[0];
    EXPECT_EQ("disk1", first.bsdName);
    EXPECT_EQ(kWorkedDriveBytes, first.size);
    cf::Owned<CFTypeRef> bus(Search(first.service, CFSTR("AAPL,bus-id"), {3}));
    // The bus id must be CFData, and its four bytes must hold 1 in the last byte, matching bus 1
    // of the worked example.
    ASSERT_TRUE(bus && CFGetTypeID(bus.get()) == CFDataGetTypeID());
    auto busData = static_cast<CFDataRef>(bus.get());
    EXPECT_EQ((std::vector<UInt8>{0, 0, 0, 1}),
              std::vector<UInt8>(CFDataGetBytePtr(busData),
                                 CFDataGetBytePtr(busData) + CFDataGetLength(busData)));
    cf::Owned<CFTypeRef> unit(Search(first.service, CFSTR("unit number"), {3}));
    // Starts at -1, so a value that CFNumberGetValue fails to fill cannot pass as 0.
    SInt32 unitNumber = -1;
    ASSERT_TRUE(unit);
    CFNumberGetValue(static_cast<CFNumberRef>(unit.get()), kCFNumberSInt32Type, &unitNumber);
    EXPECT_EQ(0, unitNumber);
    // Each service from ListedDrives is released here, because the Drive values do not release it
    // themselves.
    for (const Drive& drive : drives)
        IOObjectRelease(drive.service);
}

TEST_F(DemoHostTest, TheDriverOnTheDemoHostExtendsTheWorkedExample) {
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(host::MakeDemoHost(folder / "demo", &error)) << error;
    env_.Set("CAPEXT_HOST", folder / "demo");
    ASSERT_TRUE(host::EnterSimulatedHost());
    auto drives = ListedDrives();
    ASSERT_FALSE(drives.empty());
    // The extended map keeps the archive volume and adds two entries: a second volume in the
    // worked example's free space, and a 16-block free entry at its tail.
    MapImage extended = MapImageBuilder(kWorkedDriveBlocks)
                            .addHFS("Archive", 64, (kWorkedFreeStart - 64))
                            .add({"Apple_HFS_Untitled_2", "Apple_HFS", kWorkedFreeStart,
                                  kWorkedVolumeBlocks, 0x40000033})
                            .add({"Extra", "Apple_Free", kWorkedTailStart, 16, 0})
                            .build();
    MapImage read = ReadMapImage("dev/rdisk1");
    // The expectation is the first 0x8000 bytes, 64 blocks of 512, of what the raw device holds
    // now.
    cf::Owned<CFDataRef> expected(CFDataCreate(kCFAllocatorDefault, read.bytes.data(), 0x8000));
    cf::Owned<CFDataRef> data(CFDataCreate(kCFAllocatorDefault, extended.bytes.data(), 0x8000));
    EXPECT_EQ(kIOReturnSuccess,
              IORegistryEntrySetCFProperty(drives[0].service, CFSTR("ExpectedPartitionMap"),
                                           expected.get()));
    EXPECT_EQ(kIOReturnSuccess, IORegistryEntrySetCFProperty(
                                    drives[0].service, CFSTR("ReplacePartitionMap"), data.get()));
    // Reading the device again shows that the new map was written through to the host's disk
    // image.
    EXPECT_EQ(extended.bytes, ReadMapImage("dev/rdisk1").bytes);
    // The copy of the old map and the description of its drive.
    EXPECT_EQ(2, std::distance(fs::directory_iterator("var/backups"), fs::directory_iterator()));
    for (const Drive& drive : drives)
        IOObjectRelease(drive.service);
}

TEST_F(DemoHostTest, WithoutCAPEXT_HOSTTheDemoHostIsMadeOnFirstUseAndKept) {
    TempFolder data;
    // With CAPEXT_HOST unset, the host folder falls back to a folder under XDG_DATA_HOME.
    env_.Set("CAPEXT_HOST", std::nullopt);
    env_.Set("XDG_DATA_HOME", data.path().string());
    const fs::path demo = data.path() / "CapacityExtender/demo-host";
    EXPECT_EQ(demo.string(), host::HostFolderPath());
    // The first entry builds the demo host there, enters it, and sets the host root to it.
    ASSERT_TRUE(host::EnterSimulatedHost());
    EXPECT_EQ(fs::canonical(demo), fs::canonical(fs::current_path()));
    EXPECT_EQ(fs::canonical(demo).string(), fs::canonical(posix::HostRoot()).string());
    EXPECT_EQ(7u, ListedDrives().size());

    // A marker written into the existing host must survive a second entry, showing that the folder
    // is not rebuilt.
    data.Write("CapacityExtender/demo-host/var/backups/mark", "kept");
    ASSERT_TRUE(host::EnterSimulatedHost());
    EXPECT_TRUE(fs::exists(demo / "var/backups/mark")) << "an existing demo host is used as it is";
}

TEST_F(DemoHostTest, ABadRegistryFileLeavesTheRegistryEmptyAfterOneLine) {
    TempFolder folder;
    // The dict element is never closed, so the property list cannot be parsed.
    std::string registry =
        folder.Write("registry.plist", "<?xml version=\"1.0\"?>\n<plist>\n<dict>\n</plist>\n");
    env_.Set("CAPEXT_HOST", folder.path().string());
    testing::internal::CaptureStderr();
    // Entering still succeeds. Only one error line, naming registry.plist with a line number, is
    // printed.
    EXPECT_TRUE(host::EnterSimulatedHost());
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(1, std::count(message.begin(), message.end(), '\n')) << message;
    EXPECT_NE(std::string::npos, message.find("registry.plist: line ")) << message;
    io_iterator_t iterator = 0;
    // Nothing was loaded from the bad file, so no service plane can be iterated.
    EXPECT_NE(KERN_SUCCESS, IORegistryCreateIterator(kIOMasterPortDefault, kIOServicePlane,
                                                     kIORegistryIterateRecursively, &iterator));
}

TEST_F(DemoHostTest, AHostFolderThatIsNotThereIsNotMade) {
    TempFolder folder;
    env_.Set("CAPEXT_HOST", folder / "elsewhere");
    testing::internal::CaptureStderr();
    // A named host folder that does not exist is an error that mentions its name, and the folder
    // is not created.
    EXPECT_FALSE(host::EnterSimulatedHost());
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("elsewhere"));
    EXPECT_FALSE(fs::exists(folder.path() / "elsewhere"));
}

TEST_F(DemoHostTest, MakeDemoHostWillNotWriteIntoAFolderInUse) {
    TempFolder folder;
    folder.Write("busy/file", "x");
    std::string error;
    // A non-empty folder is refused and the error names it. Its one existing file stays the
    // folder's only entry.
    EXPECT_FALSE(host::MakeDemoHost(folder / "busy", &error));
    EXPECT_NE(std::string::npos, error.find("busy")) << error;
    EXPECT_EQ(
        1, std::distance(fs::directory_iterator(folder.path() / "busy"), fs::directory_iterator()));
}

} // namespace
