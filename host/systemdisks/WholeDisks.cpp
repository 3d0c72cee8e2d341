// Whole disks as libudev lists and describes them, and the partition table
// type libblkid finds on them.
#include "host/DiskValues.h"
#include "host/systemdisks/DiskLibraryHandles.h"
#include "host/systemdisks/Queries.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace host::systemdisks {

namespace {

// An absent attribute gives "", so callers can compare or parse it without a null check; an absent
// size parses as 0.
std::string Attribute(udev_device* device, const char* name) {
    const char* value = udev_device_get_sysattr_value(device, name);
    return value ? value : "";
}

// A null text never matches, so devices with no subsystem or type are simply rejected.
bool Is(const char* text, const char* expected) {
    return text && std::strcmp(text, expected) == 0;
}

bool IsWholeDisk(udev_device* device) {
    return Is(udev_device_get_subsystem(device), "block") &&
           Is(udev_device_get_devtype(device), "disk");
}

// The size attribute counts 512-byte units; a missing or unparsable one gives 0, and
// WholeDiskPaths skips disks of size 0.
UInt64 SizeInBytes(udev_device* device) {
    return std::strtoull(Attribute(device, "size").c_str(), nullptr, 10) * 512;
}

// The number after prefix when text is prefix followed by digits only.
std::optional<unsigned> NumberAfter(const char* text, const char* prefix) {
    // The digit check rejects the leading spaces and signs that strtoul would accept, and *end
    // must be the terminator. So "ata3" with prefix "ata" gives 3, while "ata3.00" and "ata" give
    // nothing. Values above 0xFFFF are refused.
    const size_t length = std::strlen(prefix);
    if (!text || std::strncmp(text, prefix, length) != 0 || !std::isdigit(UInt8(text[length])))
        return std::nullopt;
    char* end = nullptr;
    const unsigned long number = std::strtoul(text + length, &end, 10);
    return *end == '\0' && number <= 0xFFFF ? std::optional<unsigned>(number) : std::nullopt;
}

// "bus-port.port.port" of a USB device: its location ID.
std::optional<UInt32> LocationOfUSBDevice(udev_device* device) {
    // For example "1-2.3": the bus is 1, then the pieces "2" and "3" become the ports. Any empty
    // piece, as in "1-" or "1-2.", or a non-numeric piece gives nothing. A name without a dash,
    // such as a root hub's, also gives nothing.
    const std::string name = udev_device_get_sysname(device);
    const size_t dash = name.find('-');
    if (dash == std::string::npos)
        return std::nullopt;
    std::vector<unsigned> ports;
    size_t begin = dash + 1;
    while (begin <= name.size()) {
        size_t end = name.find('.', begin);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(begin, end - begin);
        auto port = NumberAfter(part.c_str(), "");
        if (!port)
            return std::nullopt;
        ports.push_back(*port);
        begin = end + 1;
    }
    auto bus = NumberAfter(name.substr(0, dash).c_str(), "");
    return bus ? USBLocationID(*bus, ports) : std::nullopt;
}

// How the disk is attached, from the devices above it.
void ReadAttachment(udev_device* disk, Disk* out) {
    udev_device* usb = nullptr;
    std::optional<UInt64> guid;
    std::optional<unsigned> ataPort;
    bool scsi = false;
    // Walks every ancestor up to the root. Each kind of evidence keeps its first, nearest match;
    // out->sas is set by any ancestor.
    for (udev_device* p = udev_device_get_parent(disk); p; p = udev_device_get_parent(p)) {
        const char* subsystem = udev_device_get_subsystem(p);
        const char* type = udev_device_get_devtype(p);
        const char* name = udev_device_get_sysname(p);
        if (!scsi && Is(subsystem, "scsi") && Is(type, "scsi_device")) {
            unsigned host = 0, channel = 0, target = 0, lun = 0;
            scsi = std::sscanf(name, "%u:%u:%u:%u", &host, &channel, &target, &lun) == 4;
            out->scsiTarget = target;
            out->scsiLun = lun;
        }
        if (name && std::strncmp(name, "end_device-", 11) == 0)
            out->sas = true;
        if (!usb && Is(subsystem, "usb") && Is(type, "usb_device"))
            usb = p;
        if (!guid && Is(subsystem, "firewire")) {
            const std::string text = Attribute(p, "guid");
            if (!text.empty())
                guid = std::strtoull(text.c_str(), nullptr, 16);
        }
        if (!ataPort)
            ataPort = NumberAfter(name, "ata");
    }
    // When several kinds match, USB wins over FireWire, FireWire over ATA, and ATA over SCSI.
    if (usb) {
        out->attachment = Attachment::usb;
        out->usbLocationID = LocationOfUSBDevice(usb);
    } else if (guid) {
        out->attachment = Attachment::fireWire;
        out->fireWireGUID = guid;
    } else if (ataPort) {
        out->attachment = Attachment::ata;
        out->ataPort = *ataPort;
        out->ataDevice = out->scsiTarget; // libata numbers the device as the target
    } else if (scsi) {
        out->attachment = Attachment::scsi;
    }
    out->external = usb || guid || Attribute(disk, "removable") == "1";
}

// Vendor and model as the nearest device above the disk that knows its
// model gives them; the ATA layer's vendor "ATA" says nothing of the maker.
std::string ProductOf(udev_device* disk) {
    // The search starts at the disk itself, so the disk's own model comes before a parent's. A
    // vendor starting with "0x" is dropped, leaving only the model.
    for (udev_device* p = disk; p; p = udev_device_get_parent(p)) {
        std::string model = PlainProductName(Attribute(p, "model"));
        if (model.empty())
            continue;
        std::string vendor = PlainProductName(Attribute(p, "vendor"));
        if (vendor.empty() || vendor == "ATA" || vendor.rfind("0x", 0) == 0)
            return model;
        return vendor + " " + model;
    }
    return {};
}

} // namespace

// Gives device nodes of whole block disks with a nonzero size, leaving out partitions. Any libudev
// failure gives an empty list.
std::vector<std::string> WholeDiskPaths() {
    std::vector<std::string> paths;
    Udev context(udev_new());
    // Without a context, no enumerator is made and the list comes back empty.
    UdevEnumerate enumerate(context ? udev_enumerate_new(context.get()) : nullptr);
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "block") < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0)
        return paths;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        UdevDevice device(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (device && IsWholeDisk(device.get()) && udev_device_get_devnode(device.get()) &&
            SizeInBytes(device.get()) > 0)
            paths.push_back(udev_device_get_devnode(device.get()));
    }
    return paths;
}

// Probes the open device from offset 0 to its end, for partition tables only, with superblock
// probing turned off. True only when libblkid finds exactly one table and calls it "mac". An
// ambiguous or failed probe gives false.
bool HoldsAppleMap(int fd) {
    BlkidProbe probe(blkid_new_probe());
    if (!probe || blkid_probe_set_device(probe.get(), fd, 0, 0) != 0)
        return false;
    blkid_probe_enable_superblocks(probe.get(), 0);
    blkid_probe_enable_partitions(probe.get(), 1);
    const char* type = nullptr;
    return blkid_do_safeprobe(probe.get()) == 0 &&
           blkid_probe_lookup_value(probe.get(), "PTTYPE", &type, nullptr) == 0 && Is(type, "mac");
}

// Gives unknown when libudev knows no such block device, and partition for any block device that
// is not a whole disk. Only a whole disk gets disk filled in.
BlockDeviceKind DescribeBlockDevice(dev_t number, Disk* disk) {
    Udev context(udev_new());
    UdevDevice device(context ? udev_device_new_from_devnum(context.get(), 'b', number) : nullptr);
    if (!device)
        return BlockDeviceKind::unknown;
    if (!IsWholeDisk(device.get()))
        return BlockDeviceKind::partition;
    const char* node = udev_device_get_devnode(device.get());
    disk->path = node ? node : "";
    disk->name = udev_device_get_sysname(device.get());
    disk->bytes = SizeInBytes(device.get());
    // The attribute holds something only for a loop device with a backing file. Such a device
    // takes the file's name as its product, counts as external, and gets no attachment.
    const std::string backing = Attribute(device.get(), "loop/backing_file");
    if (!backing.empty()) {
        disk->product = PlainProductName(std::filesystem::path(backing).filename().string());
        disk->external = true;
    } else {
        disk->product = ProductOf(device.get());
        ReadAttachment(device.get(), disk);
    }
    return BlockDeviceKind::wholeDisk;
}

} // namespace host::systemdisks
