/*
 * Draws a standard alert as a framed box centred on the curses screen, with a sign for its kind,
 * the wrapped message and secondary texts, and the buttons in brackets along the bottom, the
 * focused one in reverse video. The box's width follows its texts, title and buttons, kept between
 * fixed bounds and the screen; the rows left on the screen are shared between the two texts.
 */
#include "views/terminal/AlertBox.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/toolbox/StandardAlerts.h"
#include "views/terminal/Drawing.h"
#include "views/terminal/Text.h"

namespace terminal {
namespace {

// Alert boxes: the width of the box's inside, within what the screen allows.
constexpr int kAlertMinWidth = 36;
constexpr int kAlertMaxWidth = 58;

// The sign an alert shows for its kind; plain alerts show none.
std::wstring AlertSign(AlertType type) {
    switch (type) {
    case kAlertStopAlert:
        return L"(!)";
    case kAlertNoteAlert:
        return L"(i)";
    case kAlertCautionAlert:
        return L"/!\\";
    default:
        return L"";
    }
}

} // namespace

void DrawAlert(const toolbox::AlertInfo& alert, size_t focused, const TerminalSession& session) {
    std::wstring sign = AlertSign(alert.type);
    // The sign takes its own width plus a two-column gap before the text; for example "(!)" takes
    // 5 columns.
    int signColumns = sign.empty() ? 0 : Width(sign) + 2;
    std::wstring message = Wide(alert.message);
    std::wstring secondary = alert.secondary ? Wide(*alert.secondary) : L"";
    std::vector<std::wstring> labels;
    int buttonsWidth = 0;
    for (const toolbox::AlertButton& button : alert.buttons) {
        labels.push_back(L"[ " + Wide(button.label) + L" ]");
        // Each label after the first adds a two-column gap: "[ OK ]" (6) and "[ Cancel ]" (10)
        // give 6 + 10 + 2 = 18.
        buttonsWidth += Width(labels.back()) + (labels.size() > 1 ? 2 : 0);
    }

    // Two blank columns each side; the sign, then the texts.
    int maxInside = std::max(std::min(COLS - 4, kAlertMaxWidth), 12);
    int inside = 4 + signColumns + std::max(Width(message), Width(secondary));
    // For example, a 20-column message with "(!)" gives 4 + 5 + 20 = 29, which the minimum raises
    // to 36.
    inside = std::max({inside, kAlertMinWidth, buttonsWidth + 4, Width(Wide(alert.title)) + 8});
    inside = std::min(inside, maxInside);
    int textWidth = std::max(inside - 4 - signColumns, 1);

    // Rows: blank, message, blank, secondary and a blank when there is one,
    // buttons. The texts share what the screen leaves.
    bool hasSecondary = alert.secondary.has_value();
    // These are the rows the texts may use after the fixed rows, never fewer than 2.
    int room = std::max(LINES - 4 - 3 - (hasSecondary ? 1 : 0), 2);
    std::vector<std::wstring> secondaryLines =
        hasSecondary ? Wrap(secondary, textWidth) : std::vector<std::wstring>{};
    // The secondary text first gets at most half the room, and the message gets the rest. The
    // secondary text is then wrapped again into whatever the message left, so with a room of 10, a
    // message of 2 lines lets it use 8.
    int secondaryRoom = hasSecondary ? std::min<int>(secondaryLines.size(), room / 2) : 0;
    std::vector<std::wstring> messageLines =
        WrapInto(message, textWidth, std::max(room - secondaryRoom, 1));
    if (hasSecondary)
        secondaryLines = WrapInto(secondary, textWidth,
                                  std::max(room - static_cast<int>(messageLines.size()), 0));
    // With two message lines and no secondary text, the height is 2 + 1 + 2 + 1 + 1 = 7.
    int height = 2 + 1 + static_cast<int>(messageLines.size()) + 1 +
                 (hasSecondary ? static_cast<int>(secondaryLines.size()) + 1 : 0) + 1;
    // The box starts one row down and is centred in the rows below that, never starting above the
    // top.
    int top = 1 + std::max(0, (LINES - 2 - height) / 2);
    int left = std::max(0, (COLS - inside - 2) / 2);

    // Only stop alerts draw their frame and sign with the session's error attributes.
    attr_t edge = alert.type == kAlertStopAlert ? session.ErrorAttributes() : A_NORMAL;
    Frame(top, left, height, inside + 2, Wide(alert.title), edge);
    int row = top + 2;
    int textColumn = left + 3 + signColumns;
    if (!sign.empty()) {
        attron(edge | A_BOLD);
        Put(row, left + 3, sign);
        attroff(edge | A_BOLD);
    }
    for (const std::wstring& line : messageLines)
        Put(row++, textColumn, line, textWidth);
    ++row;
    if (hasSecondary) {
        for (const std::wstring& line : secondaryLines)
            Put(row++, textColumn, line, textWidth);
        ++row;
    }
    // The buttons end two columns inside the box's right edge, so the row starts that far back
    // from the right edge by their total width.
    int x = left + 1 + inside - 2 - buttonsWidth;
    for (size_t i = 0; i < labels.size(); ++i) {
        attr_t attributes = i == focused ? A_REVERSE : A_NORMAL;
        attron(attributes);
        Put(row, x, labels[i]);
        attroff(attributes);
        // The step to the next label matches the two-column gap counted in buttonsWidth.
        x += Width(labels[i]) + 2;
    }
}

} // namespace terminal
