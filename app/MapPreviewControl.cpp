#include "app/MapPreviewControl.h"

#include "app/ControlHelpers.h"
#include "app/LocalizedText.h"
#include "app/OutcomeAlerts.h"
#include "drives/DriveTable.h"
#include "format/ByteSizeText.h"
#include "partition/MapPreview.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/DriveMapControl.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

namespace {

constexpr SInt32 kDriveMapNumber = 1;

// The keys of the preview's texts. First what the button would make of a
// map it would extend: ^0 the new volume's name, ^1 and ^2 its first and
// last block, ^3 its size, ^4 the blocks of the free entry behind it, ^5 and
// ^6 that entry's first and last block. Then the captions, in their order.
constexpr const char* kTexts[1 + kDriveMapCaptionCount] = {
    ("Extend will turn the free space at the end of the map into the new volume ^0, blocks ^1 "
     "to ^2 (^3), followed by a free entry of ^4 blocks, ^5 to ^6."),
    "Partition map",
    "Volume",
    "Other partition",
    "Free space",
    "Beyond the map",
    "New volume",
    "#",
    "Name",
    "Type",
    "Start",
    "End",
    "Size",
    "Now",
    "After Extend"};
constexpr const char* kNewVolumeText = kTexts[0];
constexpr const char* const* kCaptionKeys = kTexts + 1;

MapPreview gPreview;
DriveMapContent gContent;

template <size_t room> void CopyText(char (&field)[room], std::string_view text) {
    const size_t length = text.copy(field, room - 1);
    field[length] = '\0';
}

std::string SizeText(UInt64 blocks) {
    char text[kByteSizeTextRoom];
    BytesSInt64ToCStrWLabel(static_cast<SInt64>(blocks << 9), text);
    return text;
}

UInt16 RoleOf(const Partition& entry) {
    if (entry.pmParType() == "Apple_partition_map") {
        return kDriveMapRoleMap;
    }
    if (PartitionIsFree(entry)) {
        return kDriveMapRoleFree;
    }
    return PartitionIsHFS(entry) ? kDriveMapRoleVolume : kDriveMapRoleOther;
}

DriveMapExtent ExtentOf(UInt32 number, UInt16 role, UInt64 start, UInt64 blocks,
                        std::string_view name = {}, std::string_view type = {}) {
    DriveMapExtent extent{};
    extent.number = number;
    extent.role = role;
    extent.start = start;
    extent.blocks = blocks;
    CopyText(extent.name, name);
    CopyText(extent.type, type);
    CopyText(extent.sizeText, SizeText(blocks));
    return extent;
}

DriveMapExtent EntryExtent(const Partition& entry, UInt32 number, UInt16 role) {
    return ExtentOf(number, role, entry.pmPyPartStart(), entry.pmPartBlkCnt(), entry.pmPartName(),
                    entry.pmParType());
}

const Partition* Slots(const UInt8* image) {
    return reinterpret_cast<const Partition*>(image + kBlockSize);
}

// Where the map says the drive ends: the driver descriptor's block count, or
// without a descriptor the end of the furthest entry.
UInt64 MapEnd(const UInt8* image, UInt32 entries) {
    const Block0& descriptor = *reinterpret_cast<const Block0*>(image);
    if (descriptor.sbSig() == kDriverDescriptorSignature) {
        return descriptor.sbBlkCount();
    }
    UInt64 end = 0;
    for (UInt32 i = 0; i < entries; ++i) {
        end =
            std::max(end, UInt64(Slots(image)[i].pmPyPartStart()) + Slots(image)[i].pmPartBlkCnt());
    }
    return end;
}

// The drive as read: the map's entries and the capacity beyond the map's end.
void FillExtents(const MapPreview& preview) {
    if (preview.outcome == MapOutcome::readFailed) {
        return;
    }
    const UInt32 entries = CountSignedSlots(Slots(preview.asRead));
    for (UInt32 i = 0; i < entries; ++i) {
        const Partition& entry = Slots(preview.asRead)[i];
        gContent.extents[gContent.extentCount++] = EntryExtent(entry, i + 1, RoleOf(entry));
    }
    gContent.mapBlocks = MapEnd(preview.asRead, entries);
    if (preview.driveBlocks > gContent.mapBlocks) {
        gContent.extents[gContent.extentCount++] =
            ExtentOf(0, kDriveMapRoleBeyondMap, gContent.mapBlocks,
                     preview.driveBlocks - gContent.mapBlocks);
    }
}

// The map as the button would hand it over; its last entry but one is the
// new volume, the last the free entry behind it. Answers the new volume's
// sentence.
CFStringRef FillResult(const MapPreview& preview) {
    const UInt32 entries = std::min(Slots(preview.extended)[0].pmMapBlkCnt(), kMapSlotCount);
    for (UInt32 i = 0; i < entries; ++i) {
        const Partition& entry = Slots(preview.extended)[i];
        const UInt16 role = i + 2 == entries ? UInt16(kDriveMapRoleNewVolume) : RoleOf(entry);
        gContent.result[gContent.resultCount++] = EntryExtent(entry, i + 1, role);
    }
    const Partition& volume = Slots(preview.extended)[entries - 2];
    const Partition& free = Slots(preview.extended)[entries - 1];
    auto last = [](const Partition& entry) {
        return std::to_string(UInt64(entry.pmPyPartStart()) + entry.pmPartBlkCnt() - 1);
    };
    const std::string params[] = {std::string(volume.pmPartName()),
                                  std::to_string(volume.pmPyPartStart()),
                                  last(volume),
                                  SizeText(volume.pmPartBlkCnt()),
                                  std::to_string(free.pmPartBlkCnt()),
                                  std::to_string(free.pmPyPartStart()),
                                  last(free)};
    return CopyLocalizedText(kNewVolumeText, params);
}

void ReleaseTexts() {
    for (CFStringRef text : {gContent.outcomeKey, gContent.outcomeText, gContent.detailText}) {
        if (text != nullptr) {
            CFRelease(text);
        }
    }
    for (CFStringRef caption : gContent.captions) {
        if (caption != nullptr) {
            CFRelease(caption);
        }
    }
}

ControlRef DriveMapControl(WindowRef window) {
    ControlRef control = nullptr;
    GetThisWindowControlRef(window, 'dmap', kDriveMapNumber, &control);
    return control;
}

} // namespace

void ShowChosenDrivePreview(WindowRef window) {
    ControlRef control = DriveMapControl(window);
    if (gActiveDrive == nullptr || control == nullptr) {
        return;
    }
    PreviewMapExtension(gUnixReadFileRef, gActiveDrive->sizeInBytes, &gPreview);

    gContent = DriveMapContent{};
    gContent.driveBlocks = gPreview.driveBlocks;
    FillExtents(gPreview);
    const bool extends = gPreview.outcome == MapOutcome::readyToHandOver;
    // The button's message: for a map it would extend, the note that follows
    // the driver's acceptance.
    const OutcomeAlert* alert = FindOutcomeAlert(extends ? MapOutcome::accepted : gPreview.outcome);
    gContent.outcomeKey =
        CFStringCreateWithCString(kCFAllocatorDefault, alert->message, kCFStringEncodingUTF8);
    gContent.outcomeText = extends ? FillResult(gPreview) : CopyLocalizedText(alert->message);
    if (gPreview.outcome == MapOutcome::damagedMap) {
        gContent.detailText = CopyLocalizedText(MapDamageText(gPreview.damage.kind),
                                                MapDamageParams(gPreview.damage));
    }
    for (int i = 0; i < kDriveMapCaptionCount; ++i) {
        gContent.captions[i] = CopyLocalizedText(kCaptionKeys[i]);
    }
    SetControlData(control, kControlEntireControl, kControlDriveMapContentTag, sizeof gContent,
                   &gContent);
    ReleaseTexts();
}

std::span<const char* const> MapPreviewTexts() {
    return kTexts;
}

void ClearDrivePreview(WindowRef window) {
    if (ControlRef control = DriveMapControl(window)) {
        SetControlData(control, kControlEntireControl, kControlDriveMapContentTag, 0, nullptr);
    }
}
