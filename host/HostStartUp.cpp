#include "host/HostStartUp.h"

#include "host/DemoHost.h"
#include "host/DiskHost.h"
#include "host/DriverStandIn.h"
#include "host/MapBackups.h"
#include "host/RegistryFile.h"
#include "platform/iokit/Registry.h"
#include "platform/posix/DevicePaths.h"
#include "platform/posix/FileIO.h"
#include "platform/posix/FileRights.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMessagePrefix = "CapacityExtender: ";

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string& Problem() {
    static auto* problem = new std::string;
    return *problem;
}

bool Complain(const std::string& message) {
    std::fprintf(stderr, "%s%s\n", kMessagePrefix, message.c_str());
    return false;
}

// True when the person running the program cannot do with this host what the
// program does: open its devices for reading and writing, and keep backups.
// A host the person controls never needs root: they could point its devices
// anywhere, and root would then act on their say.
bool HostNeedsRoot(const std::string& root) {
    if (::geteuid() == 0 || posix::PathControlledBy(root, ::getuid()))
        return false;
    std::error_code ec;
    for (const auto& device : fs::directory_iterator(root + "/dev", ec)) {
        if (::faccessat(AT_FDCWD, device.path().c_str(), R_OK | W_OK, AT_EACCESS) != 0)
            return true;
    }
    const std::string backups = posix::NearestExistingPath(BackupFolderFor(root + "/dev/disk"));
    return ::faccessat(AT_FDCWD, backups.c_str(), W_OK | X_OK, AT_EACCESS) != 0;
}

// Makes the folder the process's host is loaded from its root, the host's
// dev/ the root of device paths, and loads its registry. The driver keeps its
// copies of replaced maps in backupFolder.
bool EnterHostFolder(const std::string& folder, bool needsRoot, const std::string& backupFolder) {
    std::error_code ec;
    // The real path: whether the host needs root, and whose rights open its
    // devices, depend on where it really is, not on the links that lead there.
    fs::path root = fs::canonical(folder, ec);
    if (ec || ::chdir(root.c_str()) != 0)
        return Complain("cannot enter the host folder " + folder);
    std::string rootText = root.string();
    while (rootText.size() > 1 && rootText.back() == '/')
        rootText.pop_back();
    posix::SetHostRoot(rootText);
    posix::SetHostNeedsRoot(needsRoot);

    std::string error;
    auto plane = LoadRegistryFile(rootText + "/registry.plist", &error);
    Problem() = plane ? std::string() : error;
    if (!plane)
        Complain(error);
    iokit::SetRegistryPlane(plane);
    InstallDriverStandIn(backupFolder.empty() ? BackupFolderFor(rootText + "/dev/disk")
                                              : backupFolder);
    return true;
}

// The disk host's folder of this run, removed when the program ends.
std::string& MadeHostFolder() {
    static auto* folder = new std::string;
    return *folder;
}

void RemoveMadeHostFolder() {
    const posix::RootFileRights rights(MadeHostFolder());
    std::error_code ignored;
    fs::remove_all(MadeHostFolder(), ignored);
}

// A new, empty folder for this run's disk host: for root under /run, where
// only root can write (the folder is readable by all, since the files of a
// process acting for a person are read with that person's rights); for
// anyone else in their runtime folder. Empty, after a line on standard error,
// when none can be made.
std::string MakeDiskHostFolder() {
    std::string base;
    if (::geteuid() == 0) {
        base = "/run/capacity-extender";
        const posix::RootFileRights rights(base);
        ::mkdir(base.c_str(), 0755);
        struct stat st {};
        if (::lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0 ||
            (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            Complain(base + " is not a folder that only root can change");
            return {};
        }
    } else {
        base = Environment("XDG_RUNTIME_DIR");
        std::error_code ec;
        if (base.empty() || !fs::is_directory(base, ec))
            base = fs::temp_directory_path(ec).string();
    }
    std::string folder = base + "/host-XXXXXX";
    const posix::RootFileRights rights(base);
    if (!::mkdtemp(folder.data()) || ::chmod(folder.c_str(), 0755) != 0) {
        Complain(posix::SystemError("cannot make a host folder in " + base));
        return {};
    }
    MadeHostFolder() = folder;
    std::atexit(RemoveMadeHostFolder);
    return folder;
}

// Where the driver keeps the maps it replaces on real disks: for root, a
// persistent folder of root's; for anyone else, their own state folder.
std::string DiskBackupFolder() {
    if (::geteuid() == 0)
        return kSystemBackupFolder;
    std::string state = Environment("XDG_STATE_HOME");
    if (state.empty() && !Environment("HOME").empty())
        state = Environment("HOME") + "/.local/state";
    return state.empty() ? std::string() : state + "/capacity-extender/backups";
}

std::vector<std::string> SplitPaths(const std::string& list) {
    std::vector<std::string> paths;
    size_t begin = 0;
    while (begin <= list.size()) {
        size_t end = list.find(':', begin);
        if (end == std::string::npos)
            end = list.size();
        paths.push_back(list.substr(begin, end - begin));
        begin = end + 1;
    }
    return paths;
}

// A host of real disks: this machine's mapped disks (system), or the named
// ones. A process that cannot read and write every disk it would serve
// serves none and says that it needs root; the relaunched root process
// serves them all.
bool EnterDiskHost(bool system) {
    std::vector<std::string> paths;
    std::vector<Disk> disks;
    std::string problem;
    auto cannotLook = [&] { return Complain("cannot look at this machine's disks: " + problem); };
    if (!system) {
        if (!DescribeDisks(SplitPaths(Environment("CAPEXT_DISKS")), &disks, &problem))
            return Complain(problem);
        // The relaunched process starts in another folder: it is told the
        // disks by their absolute paths.
        std::string absolute;
        for (const Disk& disk : disks) {
            paths.push_back(disk.path);
            absolute += (absolute.empty() ? "" : ":") + disk.path;
        }
        ::setenv("CAPEXT_DISKS", absolute.c_str(), 1);
    } else if (!WholeDiskPaths(&paths, &problem)) {
        return cannotLook();
    }
    bool needsRoot = false;
    for (const std::string& path : paths) {
        if (::geteuid() != 0 && ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
            needsRoot = true;
    }
    if (needsRoot)
        disks.clear();
    else if (system && !FindMappedDisks(&disks, &problem))
        return cannotLook();

    const std::string folder = MakeDiskHostFolder();
    if (folder.empty())
        return false;
    std::string error;
    {
        const posix::RootFileRights rights(folder);
        if (!PopulateDiskHost(folder, disks, &error))
            return Complain("cannot make the host in " + folder + ": " + error);
    }
    return EnterHostFolder(folder, needsRoot, DiskBackupFolder());
}

} // namespace

const std::string& RegistryProblem() {
    return Problem();
}

std::string HostFolderPath() {
    std::string named = Environment("CAPEXT_HOST");
    if (!named.empty())
        return named;
    std::string data = Environment("XDG_DATA_HOME");
    if (data.empty()) {
        std::string home = Environment("HOME");
        if (home.empty())
            return {};
        data = home + "/.local/share";
    }
    return data + "/CapacityExtender/demo-host";
}

bool EnterSimulatedHost() {
    iokit::SetRegistryPlane(nullptr);
    if (!Environment("CAPEXT_DISKS").empty())
        return EnterDiskHost(false);
    if (Environment("CAPEXT_HOST") == kSystemHost)
        return EnterDiskHost(true);
    std::string folder = HostFolderPath();
    if (folder.empty())
        return Complain("no host folder: neither CAPEXT_HOST nor HOME is set");

    std::error_code ec;
    if (Environment("CAPEXT_HOST").empty() &&
        !fs::exists(fs::path(folder) / "registry.plist", ec)) {
        std::string error;
        fs::create_directories(fs::path(folder).parent_path(), ec);
        // Another start-up may have made it meanwhile; then that one is used.
        if (!MakeDemoHost(folder, &error) && !fs::exists(fs::path(folder) / "registry.plist", ec))
            return Complain(error);
    }
    if (!fs::is_directory(folder, ec))
        return Complain("the host folder " + folder + " does not exist");
    fs::path root = fs::canonical(folder, ec);
    if (ec)
        return Complain("cannot enter the host folder " + folder);
    // The relaunched process is told the folder itself: a relative name, or
    // none (the demo host), would lead elsewhere from where it starts.
    ::setenv("CAPEXT_HOST", root.c_str(), 1);
    return EnterHostFolder(root.string(), HostNeedsRoot(root.string()), {});
}

} // namespace host
