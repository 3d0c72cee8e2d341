// Loading the bundle's modules with the dynamic loader.
#include "platform/posix/PlugIns.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace posix {

namespace {

std::filesystem::path PlugInPath(const char* fileName) {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return (program.parent_path() / ".." / "PlugIns" / fileName).lexically_normal();
}

} // namespace

void* PlugInSymbol(const char* fileName, const char* symbol, std::string* problem) {
    std::filesystem::path path = PlugInPath(fileName);
    if (path.empty()) {
        *problem = "cannot tell where the program lies";
        return nullptr;
    }
    // Never closed: Qt cannot be unloaded from a running process, and what a
    // module made may outlive whoever asked for it.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        *problem = why != nullptr ? why : "cannot load " + path.string();
        return nullptr;
    }
    void* address = dlsym(module, symbol);
    if (address == nullptr)
        *problem = path.string() + " has no " + symbol;
    return address;
}

} // namespace posix
