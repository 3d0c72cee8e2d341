// One line of a headless script: an action read from it, written again in
// its plain form, reads back as the same action.
#include "platform/toolbox/FourCharCodes.h"
#include "tests/fuzz/harness/Findings.h"
#include "views/headless/Script.h"

#include <cstdint>
#include <string>

namespace {

using namespace headless;

// Callers must not pass a NoAction or BadAction: the last line takes anything else as a
// CloseAction, and std::get throws std::bad_variant_access on any other kind.
std::string PlainForm(const ScriptLine& action) {
    if (const auto* select = std::get_if<SelectAction>(&action))
        return "select " + std::to_string(select->item);
    if (const auto* click = std::get_if<ClickAction>(&action))
        return "click " + toolbox::CodeText(click->control.signature) + " " +
               std::to_string(click->control.id);
    if (const auto* command = std::get_if<CommandAction>(&action))
        return "command " + toolbox::CodeText(command->command);
    return "close " + std::get<CloseAction>(action).window;
}

// The kinds are compared first, so each std::get on b below names the alternative b actually holds
// and cannot throw.
bool SameAction(const ScriptLine& a, const ScriptLine& b) {
    if (a.index() != b.index())
        return false;
    if (const auto* select = std::get_if<SelectAction>(&a))
        return select->item == std::get<SelectAction>(b).item;
    if (const auto* click = std::get_if<ClickAction>(&a))
        return click->control.signature == std::get<ClickAction>(b).control.signature &&
               click->control.id == std::get<ClickAction>(b).control.id;
    if (const auto* command = std::get_if<CommandAction>(&a))
        return command->command == std::get<CommandAction>(b).command;
    return std::get<CloseAction>(a).window == std::get<CloseAction>(b).window;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ScriptLine action =
        ParseScriptLine(std::string_view(reinterpret_cast<const char*>(data), size));
    // A refused line must say why; a NoAction carries no reason and is not checked here.
    if (const auto* bad = std::get_if<BadAction>(&action))
        fuzz::Require(!bad->reason.empty(), "a line that is no action is refused without a reason");
    // Only the four actions with a plain form go on to the round trip.
    if (std::holds_alternative<NoAction>(action) || std::holds_alternative<BadAction>(action))
        return 0;
    const std::string plain = PlainForm(action);
    // For example, "select 3" parses to a SelectAction with item 3, its plain form is "select 3"
    // again, and parsing that must give item 3 once more.
    fuzz::Require(SameAction(action, ParseScriptLine(plain)),
                  "an action written in its plain form reads back as another", plain);
    return 0;
}
