/*
 * Maps Mac-style absolute device paths onto a host folder and opens them as devices. SetHostRoot
 * stores the folder in one process-wide string that ResolveHostPath reads. open resolves the path,
 * refuses an empty result or O_CREAT, and then opens the file through OpenChecked while
 * RootFileRights is in scope.
 */
#include "platform/posix/DevicePaths.h"

#include "platform/posix/CheckedFiles.h"
#include "platform/posix/FileRights.h"

#include <cerrno>
#include <fcntl.h>
#include <vector>

namespace posix {

namespace {

std::string& Root() {
    // Allocated and never freed, so the string outlives static destructors.
    static std::string* root = new std::string;
    return *root;
}

// The components of an absolute path, without empty and "." components.
std::vector<std::string_view> Components(std::string_view path) {
    std::vector<std::string_view> parts;
    // "//dev/./rdisk2" gives {"dev", "rdisk2"}; ".." is kept so that ResolveHostPath can refuse
    // it.
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

} // namespace

void SetHostRoot(const std::string& root) {
    Root() = root;
    // "/srv/host//" becomes "/srv/host", but "/" is left whole.
    while (Root().size() > 1 && Root().back() == '/')
        Root().pop_back();
}

const std::string& HostRoot() {
    return Root();
}

bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::string ResolveHostPath(const char* path) {
    if (!path)
        return {};
    std::string_view text(path);
    if (text.empty() || text.front() != '/')
        return std::string(text);
    auto parts = Components(text);
    // The test runs on the components, so "/./dev/rdisk2" counts as a device path too.
    if (parts.empty() || parts.front() != "dev")
        return std::string(text);
    if (Root().empty())
        return {};
    std::string resolved = Root();
    for (std::string_view part : parts) {
        if (part == "..")
            return {};
        resolved += '/';
        resolved += part;
    }
    return resolved;
}

int open(const char* path, int oflag, int) {
    std::string resolved = ResolveHostPath(path);
    if (resolved.empty()) {
        errno = ENOENT;
        return -1;
    }
    if (oflag & O_CREAT) {
        errno = EINVAL;
        return -1;
    }
    // Raises file-system rights only while the starting user does not control the resolved path;
    // it must stay alive across the OpenChecked call.
    const RootFileRights rights(resolved);
    return OpenChecked(resolved.c_str(), oflag, FileKind::regularFileOrBlockDevice);
}

} // namespace posix
