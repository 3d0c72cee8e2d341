// The program as its start-up leaves it when the event loop begins, for the
// targets that feed it a registry, an interface file or a script: a host,
// the bundle's icons, the windows from an interface file and the drive popup
// filled by discovery. Every input starts from the same state and leaves
// nothing behind.
#pragma once

#include "platform/toolbox/View.h"

#include <memory>
#include <string>

namespace fuzz {

// The interface file the program ships.
inline constexpr const char* kProgramInterfaceFile = CAPEXT_SOURCE_DIR "/resources/main.nib";

// Makes the demo host in the scratch folder (once), enters it as the program
// does (current directory, root of device paths, its registry loaded, the
// driver stand-in serving its drives) and sets up the I/O buffer. Its driver
// refuses every map, so that no input writes a disk or ends the process (an
// accepted map ends the program). The current directory changes: a target
// that calls this is given its corpus folders by absolute path.
void EnterDemoHost();

// As the program's start-up: the interface file at nibPath opened, its menu
// bar shown, both windows made with the bundle's icons, and the drives of the
// loaded registry in the popup; view (which may be null) shows it all. False
// when the interface file cannot be opened.
bool OpenProgram(const std::string& nibPath, std::unique_ptr<toolbox::View> view = nullptr);

// The program with the headless view reading script: its event loop runs to
// the end, every line the view writes must be JSON, and then CloseProgram.
// False when the interface file cannot be opened.
bool RunHeadlessSession(const std::string& nibPath, const std::string& script);

// Lets go of what OpenProgram and the program's handlers took: the chosen
// drive's descriptor, the registry handles of the drive table, the windows,
// menus, icons and the view.
void CloseProgram();

} // namespace fuzz
