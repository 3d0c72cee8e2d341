// Loading a view module from the bundle and making its view. A module, and
// the libraries it brings, stays loaded to the end of the process.
#pragma once

#include <memory>
#include <string>

#include "platform/toolbox/View.h"

namespace viewmodule {

// The view of the module fileName, in the bundle's Contents/PlugIns; null,
// with *problem set to one phrase, when the module cannot be loaded or its
// view cannot be shown here.
std::unique_ptr<toolbox::View> LoadView(const char* fileName, std::string* problem);

} // namespace viewmodule
