// The module's entry: the program calls this factory after loading it.
#include <type_traits>
#include <utility>

#include "views/ViewModule.h"
#include "views/qt/Platform.h"
#include "views/qt/QtView.h"

extern "C" __attribute__((visibility("default"))) toolbox::View*
CapextCreateView(char* problem, std::size_t room) {
    qtview::PlatformChoice choice = qtview::ChoosePlatform();
    if (!choice.problem.empty()) {
        viewmodule::WriteProblem(choice.problem, problem, room);
        return nullptr;
    }
    return new qtview::QtView(std::move(choice));
}

// The factory has the form the program expects.
static_assert(std::is_same_v<decltype(&CapextCreateView), viewmodule::Factory>);
