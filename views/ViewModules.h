// Loading a view module from the bundle and making its view. A module, and
// the libraries it brings, stays loaded to the end of the process.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/toolbox/View.h"

namespace viewmodule {

// Contents/PlugIns/<fileName> of the bundle whose Contents/MacOS holds the
// running program.
std::filesystem::path ModulePath(const char* fileName);

// The view of the module fileName; null, with *problem set to one phrase,
// when the module cannot be loaded or its view cannot be shown here.
std::unique_ptr<toolbox::View> LoadView(const char* fileName, std::string* problem);

} // namespace viewmodule
