// Modules the program loads at run time from its bundle's Contents/PlugIns
// folder, so that a run that does not need a module never loads the
// libraries it brings. A module, once loaded, stays loaded to the end of the
// process.
#pragma once

#include <string>

namespace posix {

// The address of symbol in the module fileName of Contents/PlugIns in the
// bundle whose Contents/MacOS holds the running program, loading the module
// unless it is loaded already. Null, with *problem set to one phrase, when
// the module cannot be loaded or has no such symbol.
void* PlugInSymbol(const char* fileName, const char* symbol, std::string* problem);

} // namespace posix
