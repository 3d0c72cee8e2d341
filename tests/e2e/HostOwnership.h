// Who owns a test host. The tests run as root and act as an ordinary user
// ("nobody") to see what the program does for a person: these give files to
// that person, or keep them for root, and let the person reach the host.
#pragma once

#include "tests/e2e/TestHost.h"

#include <filesystem>

namespace e2e {

namespace fs = std::filesystem;

// The ordinary user and group the tests act as.
constexpr int kPerson = 65534;

// path gets this owner and mode; a link itself is given, never what it leads
// to (a link has no mode of its own).
void SetOwner(const fs::path& path, int uid, fs::perms mode);

// path, and everything below it when it is a folder, becomes the person's
// (links themselves, not what they lead to); modes stay as they are.
void GiveToPerson(const fs::path& path);

// The folder around the host and its scratch folder becomes root's own,
// 0755, so that the person may enter it but not change it; the scratch folder
// becomes the person's, for the files that the runs as the person write.
void LetPersonIn(const TestHost& host);

} // namespace e2e
