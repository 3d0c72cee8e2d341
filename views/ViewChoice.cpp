// The view of this run, chosen from the environment.
#include "views/ViewChoice.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/posix/CheckedFiles.h"
#include "views/ViewModule.h"
#include "views/ViewModules.h"
#include "views/headless/HeadlessView.h"

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Far beyond any script of actions, one short line each.
constexpr size_t kMaxScriptBytes = size_t(4) << 20;

std::unique_ptr<toolbox::View> MakeHeadlessView() {
    std::string script = Variable("CAPEXT_SCRIPT");
    // Without a script the actions come from standard input, whatever it is.
    if (script.empty())
        return std::make_unique<headless::HeadlessView>(std::cin, std::cout, std::cerr);
    // The named script is read whole first: a FIFO, a device or a folder is
    // refused without waiting, and so is a file beyond the bound, as a
    // script that cannot be read.
    std::vector<UInt8> bytes;
    posix::ReadFailure failure;
    if (!posix::ReadRegularFile(script, kMaxScriptBytes, &bytes, &failure)) {
        std::cerr << "headless: cannot read the script " << script << ": " << failure.reason
                  << "; running without actions\n";
        return std::make_unique<headless::HeadlessView>(std::make_unique<std::istringstream>());
    }
    return std::make_unique<headless::HeadlessView>(
        std::make_unique<std::istringstream>(std::string(bytes.begin(), bytes.end())));
}

} // namespace

std::unique_ptr<toolbox::View> ChooseView() {
    std::string choice = Variable("CAPEXT_VIEW");
    if (choice != "" && choice != "qt" && choice != "terminal" && choice != "headless") {
        std::cerr << program_invocation_short_name << ": CAPEXT_VIEW=" << choice
                  << " is none of qt, terminal, headless; choosing as without it\n";
        choice = "";
    }
    // Scripts and pipes keep the headless view unless another is forced.
    bool terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    if (choice.empty()) {
        bool display = !Variable("DISPLAY").empty() || !Variable("WAYLAND_DISPLAY").empty();
        choice = display ? "qt" : terminal ? "terminal" : "headless";
    }
    if (choice == "qt") {
        std::string problem;
        if (std::unique_ptr<toolbox::View> view =
                viewmodule::LoadView(viewmodule::kQtModule, &problem))
            return view;
        std::cerr << program_invocation_short_name << ": cannot show the window (" << problem
                  << "); going on without it\n";
        choice = terminal ? "terminal" : "headless";
    }
    if (choice == "terminal") {
        std::string problem;
        if (std::unique_ptr<toolbox::View> view =
                viewmodule::LoadView(viewmodule::kTerminalModule, &problem))
            return view;
        std::cerr << program_invocation_short_name << ": cannot drive the terminal (" << problem
                  << "); going on headless\n";
    }
    return MakeHeadlessView();
}
