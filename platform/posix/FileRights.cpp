#include "platform/posix/FileRights.h"

#include "platform/posix/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace posix {

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobodyElse = uid_t(-1);

uid_t gStartingUser = kNobodyElse;
gid_t gStartingGroup = 0;
std::vector<gid_t> gStartingGroups;
bool gHostNeedsRoot = true;

// A decimal id from the environment, or -1.
long long IdFromEnvironment(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return -1;
    }
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value >= UINT_MAX) {
        return -1;
    }
    return value;
}

bool InGroups(gid_t gid) {
    std::vector<gid_t> groups = gStartingGroups;
    if (gStartingUser == kNobodyElse) {
        groups.resize(size_t(std::max(::getgroups(0, nullptr), 0)));
        groups.resize(size_t(std::max(::getgroups(int(groups.size()), groups.data()), 0)));
        groups.push_back(::getegid());
    } else {
        groups.push_back(gStartingGroup);
    }
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// True when the person could change what lies at path, the entry itself (not
// followed when it is a link). In a folder with its sticky bit others cannot
// rename or remove what is not theirs, but can add what is missing: that
// protects the way through it, not what is still to be made in it.
bool EntryControlledBy(const std::string& path, uid_t uid, bool last) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
        return false;
    }
    if (info.st_uid == uid) {
        return true;
    }
    if (S_ISLNK(info.st_mode)) {
        return false;
    }
    const bool writable =
        (info.st_mode & S_IWOTH) != 0 || ((info.st_mode & S_IWGRP) != 0 && InGroups(info.st_gid));
    const bool protectsWayThrough = S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
    return writable && (last || !protectsWayThrough);
}

// Every prefix of the absolute path that exists, from "/" on; the last of
// them holds (or is) what the path names.
bool AnyPrefixControlledBy(const fs::path& path, uid_t uid) {
    std::vector<std::string> prefixes;
    fs::path prefix;
    for (const fs::path& part : path) {
        prefix /= part;
        struct stat info;
        if (::lstat(prefix.c_str(), &info) != 0) {
            break;
        }
        prefixes.push_back(prefix.string());
    }
    for (size_t i = 0; i < prefixes.size(); ++i) {
        if (EntryControlledBy(prefixes[i], uid, i + 1 == prefixes.size())) {
            return true;
        }
    }
    return false;
}

// The real path of path, or of the nearest folder above it that exists.
fs::path ResolvedPath(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::canonical(NearestExistingPath(path.string()), error);
    return error ? fs::path("/") : resolved;
}

} // namespace

bool ActForStartingUser() {
    if (::geteuid() != 0) {
        return true;
    }
    long long uid = IdFromEnvironment("PKEXEC_UID");
    long long gid = -1;
    if (uid < 0) {
        uid = IdFromEnvironment("SUDO_UID");
        gid = IdFromEnvironment("SUDO_GID");
    }
    if (uid <= 0) {
        return true;
    }
    std::vector<gid_t> groups;
    if (const struct passwd* entry = ::getpwuid(uid_t(uid))) {
        gid = entry->pw_gid;
        int count = 64;
        groups.resize(size_t(count));
        if (::getgrouplist(entry->pw_name, gid_t(gid), groups.data(), &count) < 0) {
            groups.resize(size_t(count));
            ::getgrouplist(entry->pw_name, gid_t(gid), groups.data(), &count);
        }
        groups.resize(size_t(count));
    }
    if (gid < 0) {
        return false; // no group to act with: better not act at all
    }
    if (groups.empty()) {
        groups.push_back(gid_t(gid));
    }
    if (::setgroups(groups.size(), groups.data()) != 0) {
        return false;
    }
    ::setfsgid(gid_t(gid));
    ::setfsuid(uid_t(uid));
    // setfsuid answers the previous identity whatever happens: asking again
    // tells whether the change took.
    if (uid_t(::setfsuid(uid_t(-1))) != uid_t(uid) || gid_t(::setfsgid(gid_t(-1))) != gid_t(gid)) {
        return false;
    }
    gStartingUser = uid_t(uid);
    gStartingGroup = gid_t(gid);
    gStartingGroups = groups;
    return true;
}

uid_t StartingUser() {
    return gStartingUser;
}

bool PathControlledBy(const std::string& path, uid_t uid) {
    const fs::path absolute = fs::absolute(path).lexically_normal();
    return AnyPrefixControlledBy(absolute, uid) ||
           AnyPrefixControlledBy(ResolvedPath(absolute), uid);
}

RootFileRights::RootFileRights(const std::string& path) {
    if (gStartingUser == kNobodyElse || PathControlledBy(path, gStartingUser)) {
        return;
    }
    ::setfsuid(0);
    ::setfsgid(0);
    raised_ = true;
}

RootFileRights::~RootFileRights() {
    if (raised_) {
        ::setfsgid(gStartingGroup);
        ::setfsuid(gStartingUser);
    }
}

void SetHostNeedsRoot(bool needsRoot) {
    gHostNeedsRoot = needsRoot;
}

uid_t geteuid() {
    const uid_t real = ::geteuid();
    return real == 0 || !gHostNeedsRoot ? 0 : real;
}

} // namespace posix
