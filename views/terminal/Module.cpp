// The module's entry: the program calls this factory after loading it.
#include <cstdlib>
#include <string>
#include <type_traits>

#include "views/ViewModule.h"
#include "views/terminal/TerminalView.h"

extern "C" __attribute__((visibility("default"))) toolbox::View*
CapextCreateView(char* problem, std::size_t room) {
    std::unique_ptr<toolbox::View> view = MakeTerminalView();
    if (!view) {
        const char* term = std::getenv("TERM");
        viewmodule::WriteProblem("TERM=" + std::string(term != nullptr ? term : ""), problem, room);
    }
    return view.release();
}

// The factory has the form the program expects.
static_assert(std::is_same_v<decltype(&CapextCreateView), viewmodule::Factory>);
