// disk-hash IMAGE...: prints the hash of each disk image's content, one a
// line, for the shell tests of the installed program to compare disks by.
#include "tests/e2e/DiskHash.h"

#include <cinttypes>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        try {
            std::printf("%016" PRIx64 "\n", e2e::DiskHash(argv[i]));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "disk-hash: %s: %s\n", argv[i], error.what());
            return 1;
        }
    }
    return 0;
}
