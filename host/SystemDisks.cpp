#include "host/SystemDisks.h"

#include "platform/posix/DevicePaths.h"
#include "platform/posix/DiskLibraryHandles.h"
#include "platform/posix/FileRights.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace host {

namespace fs = std::filesystem;

namespace {

using posix::BlkidProbe;
using posix::Udev;
using posix::UdevDevice;
using posix::UdevEnumerate;

std::string Attribute(udev_device* device, const char* name) {
    const char* value = udev_device_get_sysattr_value(device, name);
    return value ? value : "";
}

bool Is(const char* text, const char* expected) {
    return text && std::strcmp(text, expected) == 0;
}

bool IsWholeDisk(udev_device* device) {
    return Is(udev_device_get_subsystem(device), "block") &&
           Is(udev_device_get_devtype(device), "disk");
}

UInt64 SizeInBytes(udev_device* device) {
    return std::strtoull(Attribute(device, "size").c_str(), nullptr, 10) * 512;
}

// The number after prefix when text is prefix followed by digits only.
std::optional<unsigned> NumberAfter(const char* text, const char* prefix) {
    const size_t length = std::strlen(prefix);
    if (!text || std::strncmp(text, prefix, length) != 0 || !std::isdigit(UInt8(text[length])))
        return std::nullopt;
    char* end = nullptr;
    const unsigned long number = std::strtoul(text + length, &end, 10);
    return *end == '\0' && number <= 0xFFFF ? std::optional<unsigned>(number) : std::nullopt;
}

// "bus-port.port.port" of a USB device: its location ID.
std::optional<UInt32> LocationOfUSBDevice(udev_device* device) {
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

// Names a disk the host has not given yet: wanted, or wanted followed by
// "-2", "-3", ...; a name that is not a plain ASCII file name becomes
// "image".
std::string UniqueName(std::string wanted, std::set<std::string>* taken) {
    bool plain = posix::IsPlainFileName(wanted);
    for (unsigned char c : wanted)
        plain = plain && c > ' ' && c < 0x7F;
    if (!plain)
        wanted = "image";
    std::string name = wanted;
    for (int n = 2; !taken->insert(name).second; ++n)
        name = wanted + "-" + std::to_string(n);
    return name;
}

Disk DescribeBlockDevice(udev_device* device, std::set<std::string>* taken) {
    Disk disk;
    disk.path = udev_device_get_devnode(device);
    disk.name = UniqueName(udev_device_get_sysname(device), taken);
    disk.bytes = SizeInBytes(device);
    const std::string backing = Attribute(device, "loop/backing_file");
    if (!backing.empty()) {
        disk.product = PlainProductName(fs::path(backing).filename().string());
        disk.external = true;
    } else {
        disk.product = ProductOf(device);
        ReadAttachment(device, &disk);
    }
    if (disk.product.empty())
        disk.product = disk.name;
    return disk;
}

// True when the disk's first blocks hold an Apple Partition Map.
bool HoldsAppleMap(const std::string& path) {
    const posix::RootFileRights rights(path);
    BlkidProbe probe(blkid_new_probe_from_filename(path.c_str()));
    if (!probe)
        return false;
    blkid_probe_enable_superblocks(probe.get(), 0);
    blkid_probe_enable_partitions(probe.get(), 1);
    const char* type = nullptr;
    return blkid_do_safeprobe(probe.get()) == 0 &&
           blkid_probe_lookup_value(probe.get(), "PTTYPE", &type, nullptr) == 0 && Is(type, "mac");
}

// Every whole disk of the system with a medium, in the order it lists them.
template <typename Visit> void ForEachWholeDisk(Visit visit) {
    Udev context(udev_new());
    UdevEnumerate enumerate(context ? udev_enumerate_new(context.get()) : nullptr);
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "block") < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0)
        return;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        UdevDevice device(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (device && IsWholeDisk(device.get()) && udev_device_get_devnode(device.get()) &&
            SizeInBytes(device.get()) > 0)
            visit(device.get());
    }
}

} // namespace

std::optional<UInt32> USBLocationID(unsigned bus, const std::vector<unsigned>& ports) {
    if (bus > 0xFF || ports.size() > 6)
        return std::nullopt;
    UInt32 location = UInt32(bus) << 24;
    int shift = 20;
    for (unsigned port : ports) {
        if (port == 0 || port > 0xF)
            return std::nullopt;
        location |= UInt32(port) << shift;
        shift -= 4;
    }
    return location;
}

std::string PlainProductName(const std::string& text) {
    std::string name;
    bool space = false;
    for (unsigned char c : text) {
        if (std::isspace(c)) {
            space = !name.empty();
            continue;
        }
        if (space)
            name += ' ';
        space = false;
        name += c >= 0x21 && c < 0x7F ? char(c) : '?';
    }
    return name;
}

std::vector<std::string> WholeDiskPaths() {
    std::vector<std::string> paths;
    ForEachWholeDisk(
        [&](udev_device* device) { paths.push_back(udev_device_get_devnode(device)); });
    return paths;
}

std::vector<Disk> FindMappedDisks() {
    std::vector<Disk> disks;
    std::set<std::string> taken;
    ForEachWholeDisk([&](udev_device* device) {
        if (HoldsAppleMap(udev_device_get_devnode(device)))
            disks.push_back(DescribeBlockDevice(device, &taken));
    });
    return disks;
}

bool DescribeDisks(const std::vector<std::string>& paths, std::vector<Disk>* disks,
                   std::string* problem) {
    Udev context(udev_new());
    std::set<std::string> taken;
    for (const std::string& given : paths) {
        std::error_code error;
        const std::string path = fs::absolute(given, error).lexically_normal().string();
        struct stat st {};
        if (given.empty() || ::stat(path.c_str(), &st) != 0) {
            *problem = "cannot use the disk \"" + given +
                       "\": " + (given.empty() ? "an empty path" : std::strerror(errno));
            return false;
        }
        if (S_ISREG(st.st_mode)) {
            Disk disk;
            disk.path = path;
            const std::string file = fs::path(path).filename().string();
            disk.name = UniqueName(file, &taken);
            disk.product = PlainProductName(file);
            disk.bytes = UInt64(st.st_size);
            disk.external = true;
            disks->push_back(disk);
            continue;
        }
        UdevDevice device(S_ISBLK(st.st_mode) && context
                              ? udev_device_new_from_devnum(context.get(), 'b', st.st_rdev)
                              : nullptr);
        if (!device || !IsWholeDisk(device.get())) {
            *problem = "cannot use the disk \"" + given + "\": " +
                       (device ? "it is a partition; name the whole disk"
                               : "it is neither a disk image file nor a block device");
            return false;
        }
        Disk disk = DescribeBlockDevice(device.get(), &taken);
        disk.path = path;
        disks->push_back(disk);
    }
    return true;
}

} // namespace host
