/*
 * Shows one modal standard alert with a single OK button, its texts looked up and
 * parameter-substituted through CopyLocalizedText and its window titled by kind; returns once the
 * user dismisses it.
 */
#include "app/LocalizedAlert.h"

#include "app/LocalizedText.h"
#include "platform/toolbox/StandardAlerts.h"
#include "platform/toolbox/Windows.h"

namespace {

// The window title of each alert kind. Titles are not translated.
CFStringRef AlertTitle(AlertType kind) {
    switch (kind) {
    case kAlertStopAlert:
        return CFSTR("Error");
    case kAlertNoteAlert:
        return CFSTR("Note");
    case kAlertCautionAlert:
        return CFSTR("Caution");
    default:
        return CFSTR("Message");
    }
}

} // namespace

void DoStandardLocalizedAlert(CFStringRef message, CFStringRef secondary, AlertType kind) {
    DoStandardLocalizedAlertWithParams(message, secondary, kind, {});
}

void DoStandardLocalizedAlertWithParams(CFStringRef message, CFStringRef secondary, AlertType kind,
                                        std::span<const std::string> params) {
    AlertStdCFStringAlertParamRec param;
    // The defaults are filled first, so the field settings below must come after this call to take
    // effect.
    GetStandardAlertDefaultParams(&param, kStdCFStringAlertVersionOne);

    CFStringRef messageText = CopyLocalizedText(message, params);
    // A null secondary key stays null, giving an alert with no secondary text.
    CFStringRef secondaryText = secondary ? CopyLocalizedText(secondary, params) : nullptr;

    param.movable = true;
    param.helpButton = false;
    param.defaultText = nullptr;
    param.cancelText = nullptr;
    param.otherText = nullptr;
    param.defaultButton = kAlertStdAlertOKButton;
    param.cancelButton = 0;

    DialogRef alert = nullptr;
    // When creation fails nothing is shown, but the copied texts are still released below.
    if (CreateStandardAlert(kind, messageText, secondaryText, &param, &alert) == noErr) {
        SetWindowTitleWithCFString(GetDialogWindow(alert), AlertTitle(kind));
        RunStandardAlert(alert, nullptr, nullptr);
    }

    if (messageText)
        CFRelease(messageText);
    if (secondaryText)
        CFRelease(secondaryText);
}
