/*
 * Reaches the controls of the application's windows by kind and number through
 * GetThisWindowControlRef. Most helpers look their control up first, then either do nothing or
 * return the lookup's status when it is missing. Icon files are found by path and registered with
 * Icon Services under a creator and type. They are then set into icon controls or popup menu
 * items. The three global IconRefs record what is registered, and the drive slot must be released
 * through UnregisterDriveIcons before it is filled again.
 */
#include "app/ControlHelpers.h"

#include "app/Windows.h"
#include "platform/corefoundation/CoreFoundation.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/IconServices.h"
#include "platform/toolbox/Menus.h"

#include <cstring>

// Non-null while the drive slot holds the unknown-device icon; UnregisterDriveIcons tests it first
// and resets it after releasing the slot.
IconRef gUnknownDriveIconRef = nullptr;
// Non-null while the drive slot holds the chosen drive's icon; UnregisterDriveIcons looks at it
// only when gUnknownDriveIconRef is null.
IconRef gCurrentDriveIconRef = nullptr;
// The unknown-device icon in the volume slot; nothing in this file unregisters it.
IconRef gUnknownVolumeIconRef = nullptr;

namespace {

// The file reference of an icon file, or false when the file does not exist.
// A relative path is taken from the current folder.
bool IconFileRef(const char* path, FSRef* file) {
    // The path goes in as raw bytes with its strlen length, never as a directory; a null URL ends
    // the lookup with false.
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path),
        static_cast<CFIndex>(std::strlen(path)), false);
    if (!url)
        return false;
    // An FSRef can only be made for an existing file, so this result doubles as the existence
    // test.
    bool exists = CFURLGetFSRef(url, file);
    // The URL was created here, so it is released whether or not the FSRef was filled.
    CFRelease(url);
    return exists;
}

} // namespace

// The status of GetControlByID is passed back unchanged, so callers compare it with noErr and
// outControl is only meaningful on noErr.
OSStatus GetThisWindowControlRef(WindowRef window, OSType signature, SInt32 number,
                                 ControlRef* outControl) {
    ControlID id{signature, number};
    return GetControlByID(window, &id, outControl);
}

// The SInt16 number widens to the SInt32 id of the ControlID.
OSStatus GetMainWindowControlRef(OSType signature, SInt16 number, ControlRef* outControl) {
    return GetThisWindowControlRef(gMainWindow, signature, number, outControl);
}

// Copies the popup's menu handle out of the control's data; the actual size is not asked for.
OSErr GetMenuFromThisPopupRef(ControlRef popup, MenuRef* outMenu) {
    return GetControlData(popup, kControlEntireControl, kControlPopupButtonMenuHandleTag,
                          sizeof(MenuRef), outMenu, nullptr);
}

// A missing control is ignored; drawing right after activation shows the new state at once.
void TurnOnControl(OSType signature, SInt16 number) {
    ControlRef control = nullptr;
    if (GetMainWindowControlRef(signature, number, &control) != noErr)
        return;
    ActivateControl(control);
    Draw1Control(control);
}

void TurnOffControl(OSType signature, SInt16 number) {
    ControlRef control = nullptr;
    if (GetMainWindowControlRef(signature, number, &control) != noErr)
        return;
    DeactivateControl(control);
    Draw1Control(control);
}

namespace {

// Text goes in as pointer and byte count, so it need not be terminated; both C and Pascal strings
// are fed through here.
void SetStatText(WindowRef window, SInt16 number, const void* text, Size length) {
    ControlRef control = nullptr;
    if (GetThisWindowControlRef(window, kControlKindStaticText, number, &control) != noErr)
        return;
    SetControlData(control, kControlEntireControl, kControlStaticTextTextTag, length, text);
    Draw1Control(control);
}

// The popup button (kControlKindPopupButton, number) of the window and its menu.
OSStatus GetPopupAndMenu(WindowRef window, SInt16 number, ControlRef* outPopup, MenuRef* outMenu) {
    OSStatus status = GetThisWindowControlRef(window, kControlKindPopupButton, number, outPopup);
    if (status != noErr)
        return status;
    return GetMenuFromThisPopupRef(*outPopup, outMenu);
}

} // namespace

void SetStatTextControlWCStr(WindowRef window, SInt16 number, const char* text) {
    // The length excludes the terminating NUL, so the NUL is not stored in the control.
    SetStatText(window, number, text, static_cast<Size>(std::strlen(text)));
}

void SetStatTextControlWPStr(WindowRef window, SInt16 number, ConstStr255Param text) {
    // Byte 0 of a Pascal string is its length, 0 to 255, and the characters follow it.
    SetStatText(window, number, text + 1, text[0]);
}

void GetStatTextControlWPStr(WindowRef window, SInt16 number, Str255 text) {
    // Emptied first so that every early return leaves a valid empty Pascal string.
    text[0] = 0;
    ControlRef control = nullptr;
    if (GetThisWindowControlRef(window, kControlKindStaticText, number, &control) != noErr)
        return;
    Size length = 0;
    // At most 255 bytes are copied behind the length byte, while length reports the text's full
    // size, which can be larger.
    if (GetControlData(control, kControlEntireControl, kControlStaticTextTextTag, 255, text + 1,
                       &length) != noErr)
        return;
    // Clamped to what was copied: a 300-byte text gives length 255.
    text[0] = static_cast<UInt8>(length < 255 ? length : 255);
}

// outIcon is cleared first, so a missing file leaves it null and yields noSuchIconErr; otherwise
// the Icon Services status is returned.
OSStatus RegisterThisIconID(const char* path, OSType type, OSType creator, IconRef* outIcon) {
    *outIcon = nullptr;
    FSRef file;
    if (!IconFileRef(path, &file))
        return noSuchIconErr;
    return RegisterIconRefFromFSRef(creator, type, &file, outIcon);
}

void SetNewIconRef(WindowRef window, IconRef icon, SInt16 number) {
    ControlRef control = nullptr;
    if (GetThisWindowControlRef(window, kControlKindIcon, number, &control) != noErr)
        return;
    // Zero-filled, then marked as carrying an IconRef; ShowNoDriveChosen passes a null icon here
    // to leave the control without one.
    ControlButtonContentInfo content{};
    content.contentType = kControlContentIconRef;
    content.u.iconRef = icon;
    // Redrawn only when the control accepted the new content.
    if (SetControlData(control, kControlIconPart, kControlIconContentTag, sizeof content,
                       &content) == noErr)
        Draw1Control(control);
}

// At most one of the two globals is set, so the slot is unregistered once; clearing that global
// makes a second call do nothing.
void UnregisterDriveIcons() {
    if (gUnknownDriveIconRef) {
        UnregisterIconRef(kIconCreator, kDriveIconSlot);
        gUnknownDriveIconRef = nullptr;
    } else if (gCurrentDriveIconRef) {
        UnregisterIconRef(kIconCreator, kDriveIconSlot);
        gCurrentDriveIconRef = nullptr;
    }
}

OSStatus AppendPopupWithDriveAndIconPath(WindowRef window, const SavedDriveInfo* drive,
                                         SInt16 popupNumber, SInt16 driveIndex, SInt16 itemOffset,
                                         const char* iconPath) {
    ControlRef popup = nullptr;
    MenuRef menu = nullptr;
    OSStatus status = GetPopupAndMenu(window, popupNumber, &popup, &menu);
    if (status != noErr)
        return status;

    // The name is appended as plain text: a product name holding menu
    // metacharacters (';', '(', '/', ...) must still make exactly one item,
    // shown as it is, or every later drive would be off by the items it made.
    CFStringRef name =
        CFStringCreateWithBytes(kCFAllocatorDefault, drive->productName + 1, drive->productName[0],
                                kCFStringEncodingMacRoman, false);
    // No attributes and command ID 0; the name string is released whether or not the append
    // succeeded.
    status = AppendMenuItemTextWithCFString(menu, name, 0, 0, nullptr);
    if (name)
        CFRelease(name);
    if (status != noErr)
        return status;

    // Computed rather than read from the menu: driveIndex 2 with itemOffset 1 gives item 4, which
    // matches only if itemOffset items and one item per earlier drive precede it.
    SInt16 item = static_cast<SInt16>(driveIndex + itemOffset + 1);
    SetControlMaximum(popup, item);
    // A missing icon file yields noErr here, so the new item simply stays without an icon.
    return SetPopupMenuRefIconFromFullPath(popup, static_cast<UInt16>(item), iconPath);
}

OSStatus SetPopupMenuRefIconFromFullPath(ControlRef popup, UInt16 item, const char* iconPath) {
    MenuRef menu = nullptr;
    OSStatus status = GetMenuFromThisPopupRef(popup, &menu);
    if (status != noErr)
        return status;
    FSRef file;
    if (!IconFileRef(iconPath, &file))
        return noErr; // the item simply has no icon
    IconFamilyHandle family = nullptr;
    status = ReadIconFromFSRef(&file, &family);
    if (status != noErr)
        return status;
    IconSuiteRef suite = nullptr;
    // The family is converted to a suite holding all available data, the form kMenuIconSuiteType
    // expects.
    status = IconFamilyToIconSuite(family, kSelectorAllAvailableData, &suite);
    if (status != noErr)
        return status;
    return SetMenuItemIconHandle(menu, item, kMenuIconSuiteType, suite);
}

OSStatus AddSeparatorToPopupRef(WindowRef window, SInt16 popupNumber) {
    ControlRef popup = nullptr;
    MenuRef menu = nullptr;
    OSStatus status = GetPopupAndMenu(window, popupNumber, &popup, &menu);
    if (status != noErr)
        return status;
    // A separator item with command ID 1 and no text.
    return AppendMenuItemTextWithCFString(menu, nullptr, kMenuItemAttrSeparator, 1, nullptr);
}
