// Controls: lookup by ID, kind, value range, activation, and the data each
// kind keeps under its tags.
#include "platform/toolbox/Controls.h"

#include <algorithm>
#include <cstring>

#include "platform/toolbox/DriveMapControl.h"
#include "platform/toolbox/ToolboxModel.h"

namespace {

// Copies a fixed-size datum out, when the caller's buffer is exactly its size.
template <class T> OSErr GetFixed(const T& value, Size bufferSize, void* buffer, Size* outSize) {
    // The size is reported before any check, so a caller may pass a null buffer just to learn it.
    // With a buffer, only an exact size is copied: for the popup's menu, bufferSize must equal
    // sizeof(MenuRef), and any larger or smaller buffer gets errDataSizeMismatch with nothing
    // written.
    if (outSize != nullptr)
        *outSize = sizeof(T);
    if (buffer == nullptr)
        return noErr;
    if (bufferSize != static_cast<Size>(sizeof(T)))
        return errDataSizeMismatch;
    std::memcpy(buffer, &value, sizeof(T));
    return noErr;
}

// Icon content can be set or read for the whole control or for its icon part; any other part code
// gives errInvalidPartCode.
bool IsIconPart(ControlPartCode part) {
    return part == kControlEntireControl || part == kControlIconPart;
}

// A text the application gives (its encoding, NUL-terminated within room)
// as views show it.
template <size_t room> std::string TextOfField(const char (&field)[room]) {
    // strnlen stops at the first NUL or at room, so a field filled to its end without a terminator
    // is still read only within its array.
    return toolbox::TextFromApplicationBytes(std::string_view(field, strnlen(field, room)));
}

std::string TextOf(CFStringRef string) {
    return string != nullptr ? toolbox::TextFromCFString(string) : std::string();
}

toolbox::ExtentRole RoleOf(UInt16 role) {
    // An unknown role number falls to volume rather than failing, so every extent the application
    // gives still appears in the map.
    switch (role) {
    case kDriveMapRoleMap:
        return toolbox::ExtentRole::map;
    case kDriveMapRoleOther:
        return toolbox::ExtentRole::other;
    case kDriveMapRoleFree:
        return toolbox::ExtentRole::free;
    case kDriveMapRoleBeyondMap:
        return toolbox::ExtentRole::beyondMap;
    case kDriveMapRoleNewVolume:
        return toolbox::ExtentRole::newVolume;
    default:
        return toolbox::ExtentRole::volume;
    }
}

std::vector<toolbox::ExtentInfo> ExtentsOf(const DriveMapExtent* extents, UInt16 count) {
    std::vector<toolbox::ExtentInfo> infos;
    // At most kDriveMapMaxExtents entries are read even when count claims more, so an oversized
    // count cannot read past the fixed array; a count of 0 yields an empty list.
    for (UInt16 i = 0; i < std::min<int>(count, kDriveMapMaxExtents); ++i) {
        const DriveMapExtent& extent = extents[i];
        infos.push_back({extent.number, RoleOf(extent.role), extent.start, extent.blocks,
                         TextOfField(extent.name), TextOfField(extent.type),
                         TextOfField(extent.sizeText)});
    }
    return infos;
}

toolbox::DriveMapInfo DriveMapFromContent(const DriveMapContent& content) {
    toolbox::DriveMapInfo map;
    map.driveBlocks = content.driveBlocks;
    map.mapBlocks = content.mapBlocks;
    map.extents = ExtentsOf(content.extents, content.extentCount);
    map.result = ExtentsOf(content.result, content.resultCount);
    map.outcomeKey = TextOf(content.outcomeKey);
    map.outcome = TextOf(content.outcomeText);
    // The detail is set only when a detail text is given, while null outcome texts become empty
    // strings through TextOf.
    if (content.detailText != nullptr)
        map.detail = TextOf(content.detailText);
    toolbox::DriveMapCaptions& captions = map.captions;
    // This table's order must match content.captions: caption i lands in the field at position i,
    // so captions[0] fills the map caption and captions[13] the after caption.
    std::string* fields[kDriveMapCaptionCount] = {
        &captions.map,       &captions.volume, &captions.other, &captions.free, &captions.beyondMap,
        &captions.newVolume, &captions.number, &captions.name,  &captions.type, &captions.start,
        &captions.end,       &captions.size,   &captions.now,   &captions.after};
    for (int i = 0; i < kDriveMapCaptionCount; ++i)
        *fields[i] = TextOf(content.captions[i]);
    return map;
}

} // namespace

OSStatus GetControlByID(WindowRef window, const ControlID* id, ControlRef* outControl) {
    // The result is cleared first, so a failed lookup leaves no stale control. The first control
    // whose signature and ID both match wins, so among duplicates the earlier one in
    // window->controls is returned.
    if (outControl != nullptr)
        *outControl = nullptr;
    if (window == nullptr || id == nullptr || outControl == nullptr)
        return paramErr;
    for (auto& control : window->controls) {
        if (control->id.signature == id->signature && control->id.id == id->id) {
            *outControl = control.get();
            return noErr;
        }
    }
    return errUnknownControl;
}

OSStatus GetControlID(ControlRef control, ControlID* outID) {
    if (control == nullptr || outID == nullptr)
        return paramErr;
    *outID = control->id;
    return noErr;
}

OSStatus GetControlKind(ControlRef control, ControlKind* outKind) {
    if (control == nullptr || outKind == nullptr)
        return paramErr;
    *outKind = ControlKind{kControlKindSignatureApple, control->kind};
    return noErr;
}

WindowRef GetControlOwner(ControlRef control) {
    return control != nullptr ? control->owner : nullptr;
}

OSErr SetControlData(ControlRef control, ControlPartCode part, ResType tag, Size size,
                     const void* data) {
    // A size of 0 with null data is accepted: for static text it empties the text, and for a drive
    // map it removes the map.
    if (control == nullptr || size < 0 || (size > 0 && data == nullptr))
        return paramErr;
    if (control->kind == kControlKindStaticText && tag == kControlStaticTextTextTag) {
        // The text is stored as raw bytes of the given length, with no terminator needed or added.
        control->textData.assign(static_cast<const char*>(data), static_cast<size_t>(size));
    } else if (control->kind == kControlKindIcon && tag == kControlIconContentTag) {
        if (!IsIconPart(part))
            return errInvalidPartCode;
        if (size != static_cast<Size>(sizeof(ControlButtonContentInfo)))
            return errDataSizeMismatch;
        // The content is copied into a local and checked there, so a rejected content leaves the
        // control's previous content untouched.
        ControlButtonContentInfo content;
        std::memcpy(&content, data, sizeof content);
        if (content.contentType != kControlContentIconRef &&
            content.contentType != kControlContentTextOnly)
            return errDataNotSupported;
        // No icon (a null reference) is fine; an unknown reference is not.
        if (content.contentType == kControlContentIconRef && content.u.iconRef != nullptr &&
            !toolbox::IsKnownIcon(content.u.iconRef))
            return paramErr;
        control->content = content;
    } else if (control->kind == kControlKindDriveMap && tag == kControlDriveMapContentTag) {
        // Any size other than 0 must be exactly one DriveMapContent, whose texts are converted at
        // once into strings the control holds.
        if (size == 0) {
            control->driveMap.reset();
        } else if (size != static_cast<Size>(sizeof(DriveMapContent))) {
            return errDataSizeMismatch;
        } else {
            control->driveMap = DriveMapFromContent(*static_cast<const DriveMapContent*>(data));
        }
    } else if (control->kind == kControlKindPopupButton &&
               tag == kControlPopupButtonMenuHandleTag) {
        // The popup's menu belongs to it and cannot be exchanged.
        return errDataNotSupported;
    } else {
        return errDataNotSupported;
    }
    // Only a stored change reaches here; every rejected call returns before notifying.
    toolbox::NotifyChanged();
    return noErr;
}

OSErr GetControlData(ControlRef control, ControlPartCode part, ResType tag, Size bufferSize,
                     void* buffer, Size* outActualSize) {
    if (control == nullptr || bufferSize < 0)
        return paramErr;
    if (control->kind == kControlKindStaticText && tag == kControlStaticTextTextTag) {
        const std::string& text = control->textData;
        if (outActualSize != nullptr)
            *outActualSize = static_cast<Size>(text.size());
        // The text is cut to the buffer while outActualSize still gives its full length, so a
        // caller can compare the two to see that it was cut; no NUL is written.
        if (buffer != nullptr)
            std::memcpy(buffer, text.data(),
                        std::min(text.size(), static_cast<size_t>(bufferSize)));
        return noErr;
    }
    if (control->kind == kControlKindIcon && tag == kControlIconContentTag) {
        if (!IsIconPart(part))
            return errInvalidPartCode;
        return GetFixed(control->content, bufferSize, buffer, outActualSize);
    }
    if (control->kind == kControlKindPopupButton && tag == kControlPopupButtonMenuHandleTag) {
        // The menu pointer itself is handed out, and the control keeps owning the menu.
        MenuRef menu = control->menu.get();
        return GetFixed(menu, bufferSize, buffer, outActualSize);
    }
    return errDataNotSupported;
}

SInt16 GetControlValue(ControlRef control) {
    return control != nullptr ? control->value : 0;
}

void SetControlValue(ControlRef control, SInt16 value) {
    if (control == nullptr)
        return;
    // The upper bound is never below the minimum, so clamp always gets a valid range. For example,
    // with minimum 0 and maximum 10, a value of 15 stores 10 and a value of -3 stores 0.
    control->value =
        std::clamp(value, control->minimum, std::max(control->minimum, control->maximum));
    toolbox::NotifyChanged();
}

SInt16 GetControlMinimum(ControlRef control) {
    return control != nullptr ? control->minimum : 0;
}

void SetControlMinimum(ControlRef control, SInt16 minimum) {
    if (control == nullptr)
        return;
    // A minimum above the maximum drags the maximum up with it, and the current value is clamped
    // again. For example, setting minimum 5 on range 0–3 with value 2 gives range 5–5 and value 5.
    control->minimum = minimum;
    control->maximum = std::max(control->maximum, minimum);
    SetControlValue(control, control->value);
}

SInt16 GetControlMaximum(ControlRef control) {
    return control != nullptr ? control->maximum : 0;
}

void SetControlMaximum(ControlRef control, SInt16 maximum) {
    if (control == nullptr)
        return;
    // A maximum below the minimum drags the minimum down with it. For example, setting maximum 2
    // on range 5–9 with value 7 gives range 2–2 and value 2.
    control->maximum = maximum;
    control->minimum = std::min(control->minimum, maximum);
    SetControlValue(control, control->value);
}

OSErr ActivateControl(ControlRef control) {
    if (control == nullptr)
        return paramErr;
    control->active = true;
    // The change is announced even when the control was already active.
    toolbox::NotifyChanged();
    return noErr;
}

OSErr DeactivateControl(ControlRef control) {
    if (control == nullptr)
        return paramErr;
    control->active = false;
    toolbox::NotifyChanged();
    return noErr;
}

Boolean IsControlActive(ControlRef control) {
    return control != nullptr && control->active;
}

void Draw1Control(ControlRef control) {
    // Only the change notice is raised, as the setters raise it; a null control does nothing.
    if (control != nullptr)
        toolbox::NotifyChanged();
}
