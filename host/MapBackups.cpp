/*
 * Keeps a drive's map area as a pair of files, the copy and a property list naming the drive, and
 * reads that drive back from the list. WriteMapBackup makes the folder and builds the list's XML
 * with CreateSidecarText. It writes both files under temporary dot-names with WriteNewFile, then
 * PlaceBackup renames them to the first free stamped name, list first. The folder is flushed, and
 * the temporary names are unlinked on every path. ReadBackupIdentity finds the list by swapping
 * the copy's extension and checks its two keys.
 */
#include "host/MapBackups.h"

#include "platform/corefoundation/CFHelpers.h"
#include "platform/corefoundation/PropertyList.h"
#include "platform/posix/FileIO.h"
#include "platform/posix/FileRights.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace host {

namespace {

namespace fs = std::filesystem;

// Macros rather than constants, so each can go inside CFSTR and also be joined with adjacent
// string literals in the message of ReadBackupIdentity.
#define kBackupBSDNameKey "BSD Name"
#define kBackupBlockCountKey "Block Count"
#define kBackupCreatedKey "Created"

// A sidecar is a few hundred bytes; anything much larger is not one.
constexpr size_t kSidecarMaxBytes = 64 << 10;

// The format gives 16 characters (8 date digits, "T", 6 time digits, "Z"), well inside the 32-byte
// buffer, and no dots, so replace_extension later only ever swaps ".apm".
std::string UTCStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// "f/disk2-64-blocks-S.apm" becomes "f/disk2-64-blocks-S.plist".
std::string SidecarPath(const std::string& backupPath) {
    return fs::path(backupPath).replace_extension(".plist").string();
}

bool CreateSidecarText(const DriveIdentity& drive, const std::string& created, std::string* xml,
                       std::string* problem) {
    cf::Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    cf::Owned<CFStringRef> name(cf::CreateString(drive.bsdName));
    // CFNumber has no unsigned 64-bit type, so the count is stored signed and ReadBackupIdentity
    // refuses a negative one.
    const SInt64 blocks = SInt64(drive.blockCount);
    cf::Owned<CFNumberRef> count(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &blocks));
    cf::Owned<CFStringRef> stamp(cf::CreateString(created));
    // One check covers every failed creation; the Owned wrappers release whatever was made.
    if (!dict || !name || !count || !stamp) {
        *problem = "cannot describe the drive " + drive.bsdName;
        return false;
    }
    CFDictionarySetValue(dict.get(), CFSTR(kBackupBSDNameKey), name.get());
    CFDictionarySetValue(dict.get(), CFSTR(kBackupBlockCountKey), count.get());
    CFDictionarySetValue(dict.get(), CFSTR(kBackupCreatedKey), stamp.get());
    return WritePropertyListToXMLData(dict.get(), xml, problem);
}

// A new file at path holding bytes, flushed, readable by its owner only.
bool WriteNewFile(const std::string& path, std::span<const UInt8> bytes, std::string* problem) {
    // O_EXCL with O_NOFOLLOW makes the open fail when anything, a symbolic link included, already
    // has the name, so no existing file is written through.
    posix::FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    // The fsync puts the bytes on disk before a rename can make them visible under a backup name.
    if (!file.ok() || !posix::WriteAll(file.get(), bytes, 0) || ::fsync(file.get()) != 0) {
        *problem = posix::SystemError("cannot write the backup " + path);
        return false;
    }
    return true;
}

// Renames from to to unless to exists; false with errno EEXIST then.
bool RenameUnlessTaken(const std::string& from, const std::string& to) {
    // The existence check and the rename are one atomic step, so two writers can never claim the
    // same name.
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// Renames the two temporary files to the first free "<base>[-N].plist/.apm"
// pair, the copy last; its path, or empty with errno set.
std::string PlaceBackup(const std::string& base, const std::string& sidecarTemp,
                        const std::string& copyTemp) {
    // The first attempt uses base itself, later ones "-2" up to "-999": "S.plist" is taken, so
    // "S-2.plist" is tried next.
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const std::string stem = base + (attempt > 1 ? "-" + std::to_string(attempt) : "");
        // The list is placed before the copy, so a copy under its final name always has its drive
        // beside it.
        if (!RenameUnlessTaken(sidecarTemp, stem + ".plist")) {
            if (errno == EEXIST) {
                continue;
            }
            // errno still holds the rename's failure for the caller's message.
            return {};
        }
        if (RenameUnlessTaken(copyTemp, stem + ".apm")) {
            return stem + ".apm";
        }
        // Saved because the rename back below may overwrite errno.
        const int error = errno;
        // Put the sidecar back where it was, to try the next name with it.
        if (::rename((stem + ".plist").c_str(), sidecarTemp.c_str()) != 0 || error != EEXIST) {
            errno = error;
            return {};
        }
    }
    // All 999 names were taken.
    errno = EEXIST;
    return {};
}

} // namespace

// "/dev/sdb" gives kSystemBackupFolder, "h/dev/disk2" gives "h/var/backups", "img/d.img" gives
// "img", and a bare "d.img" gives ".".
std::string BackupFolderFor(const std::string& devicePath) {
    const fs::path folder = fs::path(devicePath).parent_path();
    if (folder.lexically_normal() == "/dev") {
        return kSystemBackupFolder;
    }
    if (folder.filename() == "dev") {
        return (folder.parent_path() / "var" / "backups").string();
    }
    return folder.empty() ? std::string(".") : folder.string();
}

std::string WriteMapBackup(const std::string& folder, const DriveIdentity& drive,
                           std::span<const UInt8> mapArea, std::string* problem) {
    // Made with root's rights only in a folder the person cannot redirect:
    // then the files are root's own, readable by root alone.
    const posix::RootFileRights rights(folder);
    std::error_code error;
    // A folder made here is its owner's alone: what a disk held is nobody
    // else's business.
    if (fs::create_directories(folder, error)) {
        fs::permissions(folder, fs::perms::owner_all, error);
    }
    // The error may come from either call above.
    if (error) {
        *problem = "cannot make the backup folder " + folder + ": " + error.message();
        return {};
    }
    const std::string created = UTCStamp();
    std::string xml;
    if (!CreateSidecarText(drive, created, &xml, problem)) {
        return {};
    }
    const std::string base = folder + "/" + drive.bsdName + "-" + std::to_string(drive.blockCount) +
                             "-blocks-" + created;
    // Temporary names no other process (nor one killed earlier) has used.
    const std::string unique =
        std::to_string(::getpid()) + "-" + std::to_string(std::random_device()());
    const std::string sidecarTemp = folder + "/." + drive.bsdName + "-" + unique + ".plist.tmp";
    const std::string copyTemp = folder + "/." + drive.bsdName + "-" + unique + ".apm.tmp";

    std::string path;
    // The copy is written only after the list was; each failure sets *problem itself.
    if (WriteNewFile(sidecarTemp, {reinterpret_cast<const UInt8*>(xml.data()), xml.size()},
                     problem) &&
        WriteNewFile(copyTemp, mapArea, problem)) {
        path = PlaceBackup(base, sidecarTemp, copyTemp);
        if (path.empty()) {
            *problem = posix::SystemError("cannot name the backup " + base + ".apm");
        } else if (!posix::FlushFolder(folder)) {
            *problem = posix::SystemError("cannot flush the backup folder " + folder);
            ::unlink(path.c_str());
            ::unlink(SidecarPath(path).c_str());
            path.clear();
        }
    }
    ::unlink(sidecarTemp.c_str());
    ::unlink(copyTemp.c_str());
    return path;
}

bool ReadBackupIdentity(const std::string& backupPath, DriveIdentity* drive, std::string* problem) {
    const std::string sidecar = SidecarPath(backupPath);
    std::string error;
    // The bound keeps an oversized file from being read.
    cf::Owned<CFPropertyListRef> plist(
        CreatePropertyListFromXMLFile(sidecar.c_str(), &error, kSidecarMaxBytes));
    if (!plist) {
        *problem = "no description of the drive it belongs to: " + error;
        return false;
    }
    if (CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) {
        *problem = sidecar + ": not a dictionary";
        return false;
    }
    auto dict = static_cast<CFDictionaryRef>(plist.get());
    CFTypeRef name = CFDictionaryGetValue(dict, CFSTR(kBackupBSDNameKey));
    CFTypeRef count = CFDictionaryGetValue(dict, CFSTR(kBackupBlockCountKey));
    SInt64 blocks = 0;
    if (name == nullptr || CFGetTypeID(name) != CFStringGetTypeID() || count == nullptr ||
        CFGetTypeID(count) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(count), kCFNumberSInt64Type, &blocks) ||
        blocks < 0) {
        *problem = sidecar + ": no \"" kBackupBSDNameKey "\" and \"" kBackupBlockCountKey "\"";
        return false;
    }
    drive->bsdName = cf::ToUTF8(static_cast<CFStringRef>(name));
    drive->blockCount = UInt64(blocks);
    return true;
}

} // namespace host
