// A small simulated host for the driver tests: one drive of the maker's
// driver whose whole-disk media is "disk9", a sparse disk image behind
// dev/disk9, and the driver stand-in installed.
#pragma once

#include "host/DriverStandIn.h"
#include "partition/MapImageBuilder.h"
#include "platform/corefoundation/CFHelpers.h"
#include "platform/iokit/Registry.h"
#include "platform/posix/DevicePaths.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkedExample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

class HostFixture : public ::testing::Test {
  protected:
    // The host's disk9 is the drive of the worked example.
    void SetUp() override {
        posix::SetHostRoot(host_.path().string());
        std::filesystem::create_directories(host_.path() / "disks");
        std::filesystem::create_directories(host_.path() / "dev");
        CreateDiskImage(host_ / "disks/disk9.img", kWorkedDriveBytes, OldMap());
        std::filesystem::create_symlink("../disks/disk9.img", host_.path() / "dev/disk9");

        auto plane = std::make_shared<iokit::Plane>();
        auto root = plane->AddEntry(iokit::kNoEntry, "IORegistryEntry", "Root");
        auto nub = plane->AddEntry(root, "ATADeviceNub", "ATADeviceNub", {"IOService"});
        driver_ = plane->At(plane->AddEntry(nub, kDriverClassName, kDriverClassName,
                                            {"IOBlockStorageDriver", "IOService"}));
        media_ = plane->At(plane->AddEntry(driver_->index(), "IOMedia", "Media", {"IOService"}));
        SetBSDName("disk9");
        iokit::SetRegistryPlane(plane);
        host::InstallDriverStandIn((host_.path() / "var/backups").string());
    }

    void TearDown() override {
        iokit::SetRegistryPlane(nullptr);
        iokit::RemoveAllPropertyHandlers();
        posix::SetHostRoot("");
    }

    void SetBSDName(std::string_view name) {
        cf::Owned<CFStringRef> value(CFStringCreateWithBytes(
            kCFAllocatorDefault, reinterpret_cast<const UInt8*>(name.data()), CFIndex(name.size()),
            kCFStringEncodingUTF8, false));
        ASSERT_TRUE(value);
        media_->SetProperty(CFSTR("BSD Name"), value.get());
    }

    // The map as a drive formatted under the 128 GiB limit holds it.
    static MapImage OldMap() {
        return MapImageBuilder(0x0FFFFFFF)
            .addHFS("Archive", 64, (kWorkedFreeStart - 64))
            .addFree(kWorkedFreeStart, kWorkedFreeBlocks)
            .build();
    }

    // The same map extended to the end of the drive.
    static MapImage ExtendedMap() {
        return MapImageBuilder(kWorkedDriveBlocks)
            .addHFS("Archive", 64, (kWorkedFreeStart - 64))
            .add({"Apple_HFS_Untitled_2", "Apple_HFS", kWorkedFreeStart, kWorkedVolumeBlocks,
                  0x40000033})
            .add({"Extra", "Apple_Free", kWorkedTailStart, 16, 0})
            .build();
    }

    static std::vector<UInt8> Bytes(const MapImage& map) {
        return std::vector<UInt8>(map.bytes.begin(), map.bytes.end());
    }

    // Sets key on the driver's entry, found by walking the plane, as the
    // application does.
    IOReturn SetOnDriver(CFStringRef key, CFTypeRef value) {
        io_iterator_t iterator = 0;
        EXPECT_EQ(KERN_SUCCESS, IORegistryCreateIterator(kIOMasterPortDefault, kIOServicePlane,
                                                         kIORegistryIterateRecursively, &iterator));
        IOReturn status = kIOReturnNotFound;
        while (io_object_t object = IOIteratorNext(iterator)) {
            if (IOObjectConformsTo(object, kDriverClassName))
                status = IORegistryEntrySetCFProperty(object, key, value);
            IOObjectRelease(object);
        }
        IOObjectRelease(iterator);
        return status;
    }

    static cf::Owned<CFDataRef> Data(const std::vector<UInt8>& bytes) {
        return cf::Owned<CFDataRef>(
            CFDataCreate(kCFAllocatorDefault, bytes.data(), CFIndex(bytes.size())));
    }

    // The hand-off of an image made from the map the device holds now.
    IOReturn HandOver(CFTypeRef value) {
        EXPECT_EQ(kIOReturnSuccess,
                  SetOnDriver(CFSTR(kExpectedPartitionMapKey), Data(DeviceMapArea()).get()));
        return SetOnDriver(CFSTR(kReplacePartitionMapKey), value);
    }

    IOReturn HandOver(const std::vector<UInt8>& image) { return HandOver(Data(image).get()); }

    // A value of the result dictionary the driver left: a string, or "" when
    // there is none; a boolean as "true" or "false".
    std::string Result(CFStringRef key) const {
        CFTypeRef result = driver_->Property(CFSTR(kReplacePartitionMapResultKey));
        if (!result || CFGetTypeID(result) != CFDictionaryGetTypeID())
            return "";
        CFTypeRef value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(result), key);
        if (value && CFGetTypeID(value) == CFBooleanGetTypeID())
            return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "true" : "false";
        return value && CFGetTypeID(value) == CFStringGetTypeID()
                   ? cf::ToUTF8(static_cast<CFStringRef>(value))
                   : "";
    }

    std::vector<UInt8> DeviceMapArea() const {
        return Bytes(ReadMapImage(host_ / "disks/disk9.img"));
    }

    // The copies of map areas in the host's backup folder (not their
    // descriptions).
    std::vector<std::filesystem::path> Backups() const {
        std::vector<std::filesystem::path> found;
        std::error_code ec;
        for (const auto& item :
             std::filesystem::directory_iterator(host_.path() / "var/backups", ec))
            if (item.path().extension() == ".apm")
                found.push_back(item.path());
        std::sort(found.begin(), found.end());
        return found;
    }

    static std::vector<UInt8> FileBytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<UInt8>(std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>());
    }

    TempFolder host_;
    // Entries of the plane, which the loaded plane keeps alive.
    std::optional<iokit::Entry> driver_;
    std::optional<iokit::Entry> media_;
};
