#include "host/DriverStandIn.h"

#include "host/MapWriter.h"
#include "partition/MapRecords.h"
#include "platform/corefoundation/CFHelpers.h"
#include "platform/posix/DevicePaths.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace host {

namespace {

bool HasType(CFTypeRef value, CFTypeID type) {
    return value && CFGetTypeID(value) == type;
}

// The bytes of a 32 KB data value; empty for anything else.
std::span<const UInt8> MapAreaBytes(CFTypeRef value) {
    if (!HasType(value, CFDataGetTypeID()))
        return {};
    auto data = static_cast<CFDataRef>(value);
    return {CFDataGetBytePtr(data), size_t(CFDataGetLength(data))};
}

// Where the maps the driver replaces are kept, as the host set it.
std::string& BackupFolder() {
    static auto* folder = new std::string;
    return *folder;
}

// The map area each entry's next image was made from, as the program set it.
using EntryPlace = std::pair<const iokit::Plane*, iokit::EntryIndex>;
std::map<EntryPlace, std::vector<UInt8>>& ExpectedMaps() {
    static auto* maps = new std::map<EntryPlace, std::vector<UInt8>>;
    return *maps;
}

EntryPlace PlaceOf(iokit::Entry entry) {
    return {&entry.plane(), entry.index()};
}

const char* DiskStateName(DiskState state) {
    switch (state) {
    case DiskState::unchanged:
        return kDiskStateUnchanged;
    case DiskState::replaced:
        return kDiskStateReplaced;
    case DiskState::restored:
        return kDiskStateRestored;
    case DiskState::unknown:
        break;
    }
    return kDiskStateUnknown;
}

// Leaves the result dictionary on the entry and answers its status; a
// refusal is also said in one line on standard error, as a driver's log.
IOReturn Answer(iokit::Entry entry, const MapReplacement& outcome) {
    cf::Owned<CFMutableDictionaryRef> result(CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    cf::Owned<CFStringRef> state(cf::CreateString(DiskStateName(outcome.diskState)));
    CFDictionarySetValue(result.get(), CFSTR(kResultDiskStateKey), state.get());
    CFDictionarySetValue(result.get(), CFSTR(kResultMapChangedKey),
                         outcome.mapChanged ? kCFBooleanTrue : kCFBooleanFalse);
    cf::Owned<CFStringRef> backup(cf::CreateString(outcome.backupPath));
    if (!outcome.backupPath.empty() && backup)
        CFDictionarySetValue(result.get(), CFSTR(kResultBackupPathKey), backup.get());
    cf::Owned<CFStringRef> reason(cf::CreateString(outcome.problem));
    if (outcome.diskNotReady && reason)
        CFDictionarySetValue(result.get(), CFSTR(kResultReasonKey), reason.get());
    entry.SetProperty(CFSTR(kReplacePartitionMapResultKey), result.get());

    if (outcome.status != kIOReturnSuccess) {
        std::string why = outcome.problem;
        if (!outcome.backupPath.empty())
            why += " (the previous map is kept in " + outcome.backupPath + ")";
        std::fprintf(stderr, "%s: refused \"" kReplacePartitionMapKey "\": %s\n", kDriverClassName,
                     why.c_str());
    } else if (!outcome.notice.empty()) {
        std::fprintf(stderr, "%s: %s; the new volume appears once the disk is attached again\n",
                     kDriverClassName, outcome.notice.c_str());
    }
    return outcome.status;
}

IOReturn Refuse(iokit::Entry entry, IOReturn status, std::string why) {
    MapReplacement outcome;
    outcome.status = status;
    outcome.problem = std::move(why);
    return Answer(entry, outcome);
}

// The whole drive's BSD name: the first "BSD Name" at or below the entry,
// when it is a plain ASCII file name; empty otherwise.
std::string WholeDriveName(const iokit::Entry entry) {
    CFTypeRef value =
        iokit::FindProperty(entry, CFSTR("BSD Name"), iokit::SearchScope::EntryThenDescendants);
    if (!HasType(value, CFStringGetTypeID()))
        return {};
    std::string name = cf::ToUTF8(static_cast<CFStringRef>(value));
    for (unsigned char c : name) {
        if (c >= 0x80)
            return {};
    }
    return posix::IsPlainFileName(name) ? name : std::string();
}

IOReturn ReplacePartitionMap(iokit::Entry entry, CFTypeRef value) {
    // An expected map serves one image only.
    auto found = ExpectedMaps().find(PlaceOf(entry));
    const std::vector<UInt8> expected =
        found != ExpectedMaps().end() ? std::move(found->second) : std::vector<UInt8>();
    if (found != ExpectedMaps().end())
        ExpectedMaps().erase(found);

    // The host owner's switch for trying the refused path: never an answer
    // of success, whatever number it holds.
    if (CFTypeRef refusal = entry.Property(CFSTR("ReplacePartitionMapRefusal"))) {
        SInt32 status = 0;
        if (HasType(refusal, CFNumberGetTypeID()))
            CFNumberGetValue(static_cast<CFNumberRef>(refusal), kCFNumberSInt32Type, &status);
        return Refuse(entry, status != 0 ? status : kIOReturnError,
                      "\"ReplacePartitionMapRefusal\" is set");
    }
    if (!HasType(value, CFDataGetTypeID()))
        return Refuse(entry, kIOReturnBadArgument, "the value is not data");
    // Without the map it was made from, a change another program made since
    // could be written over unseen.
    if (expected.empty())
        return Refuse(entry, kIOReturnNotPermitted,
                      "no \"" kExpectedPartitionMapKey "\" was set for this image");

    std::string name = WholeDriveName(entry);
    if (name.empty())
        return Refuse(entry, kIOReturnNoDevice, "no usable \"BSD Name\" at or below the driver");
    std::string device = posix::ResolveHostPath(("/dev/" + name).c_str());
    if (device.empty())
        return Refuse(entry, kIOReturnNoDevice, "no host folder is set");
    // A node that leads to a disk outside the host (a host made from real
    // disks) is named by the disk itself, as every message must name it.
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(device, error);
    if (!error && target.is_absolute())
        device = target.string();
    return Answer(entry,
                  ReplaceMapArea(device, name, MapAreaBytes(value), expected, BackupFolder()));
}

} // namespace

IOReturn DriverSetProperty(iokit::Entry entry, CFStringRef key, CFTypeRef value) {
    if (CFEqual(key, CFSTR(kExpectedPartitionMapKey))) {
        std::span<const UInt8> bytes = MapAreaBytes(value);
        if (bytes.size() != kMapImageSize)
            return kIOReturnBadArgument;
        ExpectedMaps()[PlaceOf(entry)].assign(bytes.begin(), bytes.end());
        return kIOReturnSuccess;
    }
    if (CFEqual(key, CFSTR(kReplacePartitionMapKey)))
        return ReplacePartitionMap(entry, value);
    return kIOReturnUnsupported;
}

void InstallDriverStandIn(const std::string& backupFolder) {
    BackupFolder() = backupFolder;
    iokit::SetPropertyHandler(kDriverClassName, DriverSetProperty);
}

} // namespace host
