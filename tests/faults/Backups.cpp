/*
 * Checks the backup copies a test finds in a folder: FinalCopies and FolderListing list the
 * folder's names in sorted order, and CopyFaults judges one copy by its name, file type, mode,
 * bytes and the property list beside it. Each failed check adds a line to the fault text instead
 * of stopping, so one call reports all faults at once; an empty result means the copy passed.
 */
#include "tests/faults/Backups.h"

#include "platform/corefoundation/CFHelpers.h"
#include "platform/corefoundation/PropertyList.h"
#include "tests/support/TextFiles.h"

#include <algorithm>
#include <regex>
#include <sys/stat.h>

namespace faults {

namespace {

// The property list beside the copy: a dictionary naming the drive.
std::string SidecarFaults(const fs::path& sidecar, const DriveName& drive) {
    std::string error;
    cf::Owned<CFPropertyListRef> plist(CreatePropertyListFromXMLFile(sidecar.c_str(), &error));
    // An unreadable or non-dictionary list ends the check at once, since the key checks below need
    // a dictionary.
    if (!plist)
        return "its property list: " + error + "\n";
    if (CFGetTypeID(plist.get()) != CFDictionaryGetTypeID())
        return "its property list is not a dictionary\n";
    auto dict = static_cast<CFDictionaryRef>(plist.get());
    auto value = [&](const char* key) {
        cf::Owned<CFStringRef> name(cf::CreateString(key));
        return CFDictionaryGetValue(dict, name.get());
    };
    std::string faults;
    CFTypeRef name = value("BSD Name");
    if (!name || CFGetTypeID(name) != CFStringGetTypeID() ||
        cf::ToUTF8(static_cast<CFStringRef>(name)) != drive.bsdName)
        faults += "its property list does not give \"BSD Name\" " + drive.bsdName + "\n";
    CFTypeRef count = value("Block Count");
    SInt64 blocks = -1;
    if (!count || CFGetTypeID(count) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(count), kCFNumberSInt64Type, &blocks) ||
        UInt64(blocks) != drive.blockCount)
        faults += "its property list does not give \"Block Count\" " +
                  std::to_string(drive.blockCount) + "\n";
    // Created only has to be a non-empty string; its format is not checked.
    CFTypeRef created = value("Created");
    if (!created || CFGetTypeID(created) != CFStringGetTypeID() ||
        cf::ToUTF8(static_cast<CFStringRef>(created)).empty())
        faults += "its property list has no \"Created\" string\n";
    return faults;
}

} // namespace

std::vector<fs::path> FinalCopies(const fs::path& folder) {
    std::vector<fs::path> copies;
    // The error code makes a missing or unreadable folder yield an empty list instead of throwing.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        std::string name = entry.path().filename().string();
        // Names starting with a dot are skipped even when they end in .apm.
        if (name[0] != '.' && entry.path().extension() == ".apm")
            copies.push_back(entry.path());
    }
    // Sorted so the result does not depend on the order in which the directory lists its entries.
    std::sort(copies.begin(), copies.end());
    return copies;
}

std::vector<std::string> FolderListing(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string CopyFaults(const fs::path& path, const Bytes& mapArea, const DriveName& drive) {
    // The drive's name and block count are fixed in the pattern; the time is eight digits, T, six
    // digits and Z, and a suffix such as -2 is optional.
    const std::regex name(drive.bsdName + "-" + std::to_string(drive.blockCount) +
                          "-blocks-[0-9]{8}T[0-9]{6}Z(-[0-9]+)?\\.apm");
    std::string faults;
    if (!std::regex_match(path.filename().string(), name))
        faults += "its name is not " + drive.bsdName + "-<blocks>-blocks-<UTC time>[-N].apm\n";
    struct stat info;
    // lstat does not follow links, so a symbolic link to a good file counts as not a file, and the
    // remaining checks are skipped.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return faults + "it is not a file\n";
    // Every permission bit, setuid, setgid and sticky included, must match owner read and write
    // exactly.
    if ((info.st_mode & 07777) != 0600)
        faults += "its mode is not 0600\n";
    std::string bytes = ReadFile(path);
    // A size mismatch is reported instead of a content comparison, which needs equal lengths.
    if (bytes.size() != mapArea.size())
        faults += "it holds " + std::to_string(bytes.size()) + " bytes\n";
    else if (!std::equal(bytes.begin(), bytes.end(), mapArea.begin(),
                         [](char a, UInt8 b) { return UInt8(a) == b; }))
        faults += "it does not hold the map that was on the disk\n";
    // The sidecar has the copy's stem with .plist, and its faults follow the copy's own.
    return faults + SidecarFaults(fs::path(path).replace_extension(".plist"), drive);
}

} // namespace faults
