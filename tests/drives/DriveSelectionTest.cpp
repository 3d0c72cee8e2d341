/*
 * Tests picking a drive in the main window's popup: the size gate, opening the raw device, the
 * texts, icon and push button shown, the drive-map preview, and the stop alerts. ListDrives loads
 * one driver entry per drive and runs FindAllATADrives; AddDevice creates the device nodes the
 * picks open. Choose sets the popup value and then calls DoPopupMenuSelection. The chosen record
 * and open descriptor persist between picks in gActiveDrive and gUnixReadFileRef. startUp_ records
 * what SetUp left on screen, and ExpectNoDrive compares against it after refused or empty picks.
 */
#include "drives/DriveSelection.h"

#include "MainWindowFixture.h"
#include "drives/Discovery.h"

#include <gtest/gtest.h>

#include "partition/MapBuffer.h"
#include "partition/MapImageBuilder.h"
#include "platform/toolbox/IconServices.h"
#include "tests/support/WorkedExample.h"

#include <cstring>
#include <fcntl.h>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>

namespace {

using namespace drivetest;

// Both alert texts are compared word for word with what the window reports.
constexpr const char* kTooSmall = "Please select a drive greater than 128 Gigabytes in size.";
constexpr const char* kCannotOpen =
    "The chosen drive could not be opened, so it cannot be extended.";
constexpr const char* kBig = "2000398934016"; // a 2 TB drive
constexpr const char* kIconPath =
    "System/Library/Extensions/IOStorageFamily.kext/Contents/Resources/Internal.icns";

bool IsOpen(int descriptor) {
    // F_GETFD returns -1 on a closed descriptor, which lets the tests check that a replaced device
    // was closed.
    return fcntl(descriptor, F_GETFD) != -1;
}

// What the main window shows of the chosen drive.
struct DriveShown {
    std::string interface; // static text 1
    std::string size;      // static text 2
    std::optional<std::string> icon;
    bool pushActive = false;
    // preview is set whenever the 'dmap' control holds a drive map.
    bool preview = false; // the drive map has content
    bool operator==(const DriveShown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DriveShown& shown) {
    return out << "{\"" << shown.interface << "\", \"" << shown.size << "\", "
               << shown.icon.value_or("no icon") << ", push "
               << (shown.pushActive ? "active" : "inactive") << ", "
               << (shown.preview ? "preview" : "no preview") << "}";
}

class DriveSelectionTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Taken after the base SetUp, so it holds exactly the state start-up left.
        startUp_ = DriveShownNow();
    }

    DriveShown DriveShownNow() {
        // The braces fill the fields in declaration order: interface, size, icon, push, preview.
        return {Shown('stxt', 1).text, Shown('stxt', 2).text, Shown('icon', 3).iconPath,
                Shown('push', 1).active, Shown('dmap', 1).driveMap.has_value()};
    }

    // No drive chosen: nothing active or open, the window as start-up left it
    // and the unknown-device icon the only one in the drive icon slot.
    void ExpectNoDrive() {
        EXPECT_EQ(nullptr, gActiveDrive);
        EXPECT_EQ(0, gUnixReadFileRef);
        EXPECT_EQ(startUp_, DriveShownNow());
        IconRef registered = nullptr;
        // Looking up the drive icon slot returns whatever icon is registered there, which must be
        // the unknown-drive icon.
        EXPECT_EQ(noErr, GetIconRef(0, kIconCreator, kDriveIconSlot, &registered));
        EXPECT_EQ(gUnknownDriveIconRef, registered);
        EXPECT_EQ(nullptr, gCurrentDriveIconRef);
    }

    // The window shows record index as chosen, with the push button active.
    void ExpectShown(int index) {
        // A reference into the array, so its address can be compared with the gActiveDrive
        // pointer.
        const SavedDriveInfo& drive = gSavedDriveInfoArray[index];
        EXPECT_EQ(&drive, gActiveDrive);
        EXPECT_GT(gUnixReadFileRef, 0);
        const DriveShown shown = DriveShownNow();
        // ListDrives gives every drive this protocol, so the interface text shows it.
        EXPECT_EQ("Fibre Channel Interface", shown.interface);
        EXPECT_EQ(drive.sizeText, shown.size);
        EXPECT_NE("", shown.size);
        ASSERT_TRUE(shown.icon.has_value());
        // find rather than equality, since the icon shown carries a longer path that contains the
        // relative kIconPath.
        EXPECT_NE(std::string::npos, shown.icon->find(kIconPath));
        EXPECT_TRUE(shown.pushActive);
        EXPECT_TRUE(shown.preview);
    }

    DriveShown startUp_;

    // Lists one drive per (BSD name, size); a name without a device node
    // stands for a drive whose open fails.
    void ListDrives(const std::vector<std::pair<std::string, std::string>>& drives) {
        std::string entries;
        // Each drive's product name is its BSD name, and every drive shares one protocol and icon.
        for (const auto& [name, size] : drives) {
            entries += DriverEntry(Characteristics(name) + Protocol("Fibre Channel Interface") +
                                   MediaIcon("com.apple.iokit.IOStorageFamily", "Internal.icns") +
                                   String("BSD Name", name) + Integer("Size", size));
        }
        LoadRegistry(entries);
        ASSERT_EQ(KERN_SUCCESS, FindAllATADrives());
    }

    void Choose(SInt16 item) {
        // The value is set first because the selection handler reads the chosen item from the
        // control.
        SetControlValue(Popup(), item);
        DoPopupMenuSelection(Popup());
    }
};

TEST_F(DriveSelectionTest, SizeGateComparesTheWholeBlockCount) {
    const struct {
        const char* size;
        bool accepted;
    } cases[] = {
        {"137438952960", true},  // 0x0FFFFFFF blocks
        {"137438952959", false}, // one byte less
        {"0", false},            // no size in the registry
        {"2199023255552", true}, // 2 TiB: 2^32 blocks, whose low 32 bits are 0
        {"2199023256064", true}, // 2^32 + 1 blocks
        {"-512", false},
    };
    std::vector<std::pair<std::string, std::string>> drives;
    // Every case gets its own disk and device node, so only the size decides whether the pick is
    // accepted.
    for (size_t i = 0; i < std::size(cases); ++i) {
        drives.emplace_back("disk" + std::to_string(i + 1), cases[i].size);
        AddDevice("rdisk" + std::to_string(i + 1));
    }
    ListDrives(drives);

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].size);
        // The descriptor and active drive from the previous case are cleared so each case starts
        // with no drive, and an accepted pick cannot be mistaken for the one before it.
        if (gUnixReadFileRef > 0)
            close(gUnixReadFileRef);
        gUnixReadFileRef = 0;
        gActiveDrive = nullptr;
        view_->alerts.clear();

        // Items 1 and 2 are not drives, so case i is popup item i + 3.
        const SInt16 item = static_cast<SInt16>(i + 3);
        Choose(item);
        if (cases[i].accepted) {
            EXPECT_EQ(&gSavedDriveInfoArray[i], gActiveDrive);
            EXPECT_GT(gUnixReadFileRef, 0);
            EXPECT_TRUE(view_->alerts.empty());
            EXPECT_EQ(item, GetControlValue(Popup()));
        } else {
            // A refused size leaves no drive, raises one alert of type 0, and puts the popup back
            // at item 1.
            ExpectNoDrive();
            ASSERT_EQ(1u, view_->alerts.size());
            EXPECT_EQ(kTooSmall, view_->alerts[0].message);
            EXPECT_EQ(0, view_->alerts[0].type);
            EXPECT_EQ(1, GetControlValue(Popup()));
        }
    }
}

TEST_F(DriveSelectionTest, StartUpShowsNoDriveWithTheInterfaceFilesTextsAndTheUnknownIcon) {
    // The interface file gives static texts 1 and 2 no text.
    EXPECT_EQ((DriveShown{"", "", unknownIconPath(), false, false}), startUp_);
    ExpectNoDrive();
}

// A pick that is refused, after a drive was accepted, leaves no drive: the
// stop alert, the popup back at item 1, the earlier device closed. The earlier
// drive can be chosen again, and the refused one is told again.
TEST_F(DriveSelectionTest, APickRefusedAfterAnAcceptedOneLeavesNoDriveAndIsTold) {
    const struct {
        const char* what;
        const char* secondSize;
        bool secondHasDevice;
        const char* message;
    } cases[] = {
        {"below the gate", "1000", true, kTooSmall},
        {"a device that cannot be opened", kBig, false, kCannotOpen},
    };
    // rdisk1 exists for both cases, so the first pick is always accepted.
    AddDevice("rdisk1");
    AddIcon(kIconPath);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view_->alerts.clear();
        // The host folder carries over between cases: the first case creates rdisk2, and the
        // second removes it so that opening it fails.
        if (c.secondHasDevice)
            AddDevice("rdisk2");
        else
            std::filesystem::remove(host_.path() / "dev/rdisk2");
        ListDrives({{"disk1", kBig}, {"disk2", c.secondSize}});

        Choose(3);
        // The descriptor is kept so the test can later check that the refused pick closed it.
        const int descriptor = gUnixReadFileRef;
        ExpectShown(0);
        ASSERT_TRUE(IsOpen(descriptor));

        Choose(4);
        ASSERT_EQ(1u, view_->alerts.size());
        EXPECT_EQ(c.message, view_->alerts[0].message);
        EXPECT_EQ(std::nullopt, view_->alerts[0].secondary);
        EXPECT_EQ(0, view_->alerts[0].type);
        EXPECT_EQ("Error", view_->alerts[0].title);
        EXPECT_EQ(1, GetControlValue(Popup()));
        ExpectNoDrive();
        EXPECT_FALSE(IsOpen(descriptor));

        // Picking the refused drive again raises the alert again; a second alert is appended.
        Choose(4);
        ASSERT_EQ(2u, view_->alerts.size());
        EXPECT_EQ(c.message, view_->alerts[1].message);
        ExpectNoDrive();

        // The earlier drive is accepted again with no new alert.
        Choose(3);
        ExpectShown(0);
        EXPECT_EQ(2u, view_->alerts.size());
    }
}

// The preview works on a copy of the chosen drive's map area: the I/O
// buffer the button reads into, and the map pointers over it, stay as they
// were. A device too short for the map area shows the read's failure.
TEST_F(DriveSelectionTest, ThePreviewShowsTheChosenDrivesMapAndLeavesTheIOBufferAlone) {
    // The I/O buffer is global and set up only once, so an earlier test may already have created
    // it.
    if (myIOBuffer == nullptr) {
        ASSERT_EQ(IOBufferSetUp::ready, SetUpIOBuffer());
    }
    // The 0xA5 pattern reveals any byte the preview writes into the buffer.
    std::memset(myIOBuffer, 0xA5, kMapImageSize);
    // The map covers 0x0FFFFFFF blocks, with an HFS volume from block 64 up to kWorkedFreeStart
    // and free space from there, on a drive of kWorkedDriveBlocks.
    const MapImage map = MapImageBuilder(0x0FFFFFFF)
                             .addHFS("Archive", 64, (kWorkedFreeStart - 64))
                             .addFree(kWorkedFreeStart, kWorkedFreeBlocks)
                             .build();
    // disk1's device holds the map image, while rdisk2 from AddDevice is too short for the map
    // area.
    host_.Write("dev/rdisk1", std::string(map.bytes.begin(), map.bytes.end()));
    AddDevice("rdisk2");
    ListDrives({{"disk1", std::to_string(kWorkedDriveBytes)}, {"disk2", kBig}});

    Choose(3);
    std::optional<toolbox::DriveMapInfo> preview = Shown('dmap', 1).driveMap;
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(kWorkedDriveBlocks, preview->driveBlocks);
    EXPECT_EQ(0x0FFFFFFFu, preview->mapBlocks);
    ASSERT_EQ(4u, preview->extents.size());
    EXPECT_EQ(toolbox::ExtentRole::map, preview->extents[0].role);
    EXPECT_EQ("Archive", preview->extents[1].name);
    EXPECT_EQ("127.8 GB", preview->extents[1].size);
    EXPECT_EQ(toolbox::ExtentRole::free, preview->extents[2].role);
    // The blocks past the map's 0x0FFFFFFF, up to the drive's end, appear as a beyondMap extent.
    EXPECT_EQ((toolbox::ExtentInfo{0, toolbox::ExtentRole::beyondMap, 0x0FFFFFFF,
                                   kWorkedDriveBlocks - 0x0FFFFFFF, "", "", "21.0 GB"}),
              preview->extents[3]);
    ASSERT_EQ(4u, preview->result.size());
    // The proposed result turns the free extent into a new Apple_HFS volume of kWorkedVolumeBlocks
    // at index 2.
    EXPECT_EQ(
        (toolbox::ExtentInfo{3, toolbox::ExtentRole::newVolume, kWorkedFreeStart,
                             kWorkedVolumeBlocks, "Apple_HFS_Untitled_2", "Apple_HFS", "21.3 GB"}),
        preview->result[2]);
    EXPECT_EQ("A new drive volume has been created with the extra capacity of the drive.",
              preview->outcomeKey);
    EXPECT_EQ("Now", preview->captions.now);
    // The buffer and the map pointers over it are exactly as before the preview.
    for (Size i = 0; i < kMapImageSize; ++i)
        ASSERT_EQ(0xA5, static_cast<UInt8>(myIOBuffer[i])) << "byte " << i;
    EXPECT_EQ(myIOBuffer, gFullPartMapPtr);
    EXPECT_EQ(reinterpret_cast<Ptr>(gBlock0Ptr), myIOBuffer);
    EXPECT_EQ(reinterpret_cast<Ptr>(gFirstPartPtr), myIOBuffer + kBlockSize);

    Choose(4);
    preview = Shown('dmap', 1).driveMap;
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ("ReadBytesFromBlock512 Failed. Sorry, unable to fix Partition Map on the currently "
              "selected drive.",
              preview->outcomeKey);
    // When the read fails, the preview holds only the failure text and no extents.
    EXPECT_TRUE(preview->extents.empty());
    EXPECT_TRUE(preview->result.empty());

    Choose(1);
    EXPECT_FALSE(Shown('dmap', 1).driveMap.has_value());
    // The buffer is shared by later tests, so the pattern is wiped.
    std::memset(myIOBuffer, 0, kMapImageSize);
}

TEST_F(DriveSelectionTest, TheStartUpTextsAreTheOnesKeptAtStartUp) {
    SetStatTextControlWCStr(gMainWindow, 1, "No drive chosen");
    SetStatTextControlWCStr(gMainWindow, 2, "");
    // The texts saved here, not those from the interface file, are what a refused pick restores.
    SaveStartUpDriveTexts();
    AddDevice("rdisk1");
    ListDrives({{"disk1", kBig}, {"disk2", "1000"}});

    Choose(3);
    EXPECT_EQ("Fibre Channel Interface", Shown('stxt', 1).text);
    Choose(4);
    EXPECT_EQ("No drive chosen", Shown('stxt', 1).text);
    EXPECT_EQ("", Shown('stxt', 2).text);
}

TEST_F(DriveSelectionTest, WithoutTheUnknownIconNoDriveShowsNoIcon) {
    gPathToUnknownIcon[0] = '\0'; // as start-up leaves it when the path does not fit
    AddDevice("rdisk1");
    AddIcon(kIconPath);
    ListDrives({{"disk1", kBig}, {"disk2", "1000"}});

    Choose(3);
    ASSERT_TRUE(Shown('icon', 3).iconPath.has_value());
    Choose(4);
    // Without the unknown icon's path, no icon is shown and nothing is registered in the drive
    // slot.
    EXPECT_EQ(std::nullopt, Shown('icon', 3).iconPath);
    EXPECT_EQ(nullptr, gUnknownDriveIconRef);
    EXPECT_EQ(nullptr, gCurrentDriveIconRef);
    IconRef registered = nullptr;
    EXPECT_EQ(noSuchIconErr, GetIconRef(0, kIconCreator, kDriveIconSlot, &registered));
}

TEST_F(DriveSelectionTest, ItemsThatAreNoDriveDoNothing) {
    AddDevice("rdisk1");
    ListDrives({{"disk1", kBig}, {"disk2", "1000"}});

    // Items 1 and 2 keep their value, raise no alert, and choose no drive.
    for (SInt16 item : {1, 2}) {
        Choose(item);
        EXPECT_EQ(item, GetControlValue(Popup()));
    }
    EXPECT_TRUE(view_->alerts.empty());
    ExpectNoDrive();

    EXPECT_EQ(&gSavedDriveInfoArray[0], DriveRecordForPopupItem(3));
    EXPECT_EQ(&gSavedDriveInfoArray[1], DriveRecordForPopupItem(4));
    // Only items 3 and 4 map to records here; item 5 and beyond have no listed drive, and items
    // below 3 are never drives.
    for (SInt32 item : {-1, 0, 1, 2, 5, 22, 23, 1000})
        EXPECT_EQ(nullptr, DriveRecordForPopupItem(item)) << "item " << item;
}

TEST_F(DriveSelectionTest, ThePopupsOwnItemAfterADriveLeavesNoDriveSilently) {
    AddDevice("rdisk1");
    AddIcon(kIconPath);
    ListDrives({{"disk1", kBig}});

    Choose(3);
    const int descriptor = gUnixReadFileRef;
    ExpectShown(0);
    // "Choose a drive" names no drive: the earlier one is no longer active.
    Choose(1);
    EXPECT_EQ(1, GetControlValue(Popup()));
    EXPECT_TRUE(view_->alerts.empty());
    ExpectNoDrive();
    EXPECT_FALSE(IsOpen(descriptor));
}

TEST_F(DriveSelectionTest, EachChoiceClosesTheDescriptorItReplaces) {
    AddDevice("rdisk1");
    AddDevice("rdisk2");
    ListDrives({{"disk1", kBig}, {"disk2", kBig}});

    // Every accepted pick opens the device, even when the same drive is picked again.
    Choose(3);
    const int first = gUnixReadFileRef;
    ASSERT_GT(first, 0);
    Choose(3); // the same drive again is opened again
    const int again = gUnixReadFileRef;
    ASSERT_GT(again, 0);
    // The repeat pick gets a different descriptor number, and the one it replaces is closed.
    EXPECT_NE(first, again);
    EXPECT_FALSE(IsOpen(first));

    Choose(4);
    const int second = gUnixReadFileRef;
    EXPECT_GT(second, 0);
    // Switching drives closes the previous descriptor and keeps only the new one open.
    EXPECT_FALSE(IsOpen(again));
    EXPECT_TRUE(IsOpen(second));
    EXPECT_EQ(&gSavedDriveInfoArray[1], gActiveDrive);
    EXPECT_EQ("Fibre Channel Interface", Shown('stxt', 1).text);
    EXPECT_TRUE(view_->alerts.empty());
}

} // namespace
