// Every message the application shows goes through one modal standard alert
// whose texts are looked up in the bundle's strings table by key.
#pragma once

#include "platform/corefoundation/CoreFoundation.h"
#include "platform/toolbox/ToolboxTypes.h"

#include <span>
#include <string>

// kind is a standard alert type (StandardAlerts.h); the window is titled
// "Error", "Note" or "Caution" for stop, note and caution alerts and
// "Message" for any other. Returns when the user has dismissed it.
void DoStandardLocalizedAlert(CFStringRef message, CFStringRef secondary, AlertType kind);

// The same, with "^0" to "^9" in the texts found replaced by params: values
// such as a path or a block number that no strings table can hold.
void DoStandardLocalizedAlertWithParams(CFStringRef message, CFStringRef secondary, AlertType kind,
                                        std::span<const std::string> params);
