// Loading view modules with the dynamic loader.
#include "views/ViewModules.h"

#include "platform/posix/PlugIns.h"
#include "views/ViewModule.h"

namespace viewmodule {

std::unique_ptr<toolbox::View> LoadView(const char* fileName, std::string* problem) {
    auto factory =
        reinterpret_cast<Factory>(posix::PlugInSymbol(fileName, kFactorySymbol, problem));
    if (factory == nullptr)
        return nullptr;
    char why[256] = {};
    toolbox::View* view = factory(why, sizeof why);
    if (view == nullptr) {
        // The last byte is set again, so a factory that writes past its text without a NUL still
        // leaves a bounded string. Because why starts zeroed, a factory that writes nothing gives
        // an empty problem.
        why[sizeof why - 1] = '\0';
        *problem = why;
        return nullptr;
    }
    return std::unique_ptr<toolbox::View>(view);
}

} // namespace viewmodule
