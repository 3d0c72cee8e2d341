// The I/O Kit calls over the registry model. Objects are handed out as
// numbered, reference-counted handles; an entry stays alive while a handle
// to it is held, even if the plane is replaced meanwhile.
#include "platform/iokit/IOKitLib.h"
#include "platform/iokit/Registry.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

// The shown calls ignore their port argument, so any value is accepted where this is passed.
const mach_port_t kIOMasterPortDefault = 0;

namespace {

using iokit::Entry;
using iokit::EntryIndex;
using iokit::kNoEntry;
using iokit::Plane;

// Hands out a plane's entries one by one: its children (next is the next
// sibling) or its whole subtree (next in depth-first order below top).
struct Iterator {
    // Shared with every entry handle this iterator issues, so the plane lives on while any of them
    // is held, even after the loaded plane is replaced.
    std::shared_ptr<Plane> plane;
    EntryIndex top = kNoEntry;
    EntryIndex next = kNoEntry;
    bool recursive = false;
};

// A handle's object: an entry of a plane, which the handle keeps alive, or
// an iterator.
struct Handle {
    std::shared_ptr<Plane> plane;
    EntryIndex entry = kNoEntry;
    std::unique_ptr<Iterator> iterator;
    // A freed slot is reset to a default Handle, which drops its plane and iterator.
    UInt32 references = 0; // 0: a free slot
};

// Handles are places in one table; a released place is reused first.
struct HandleTable {
    std::vector<Handle> slots;
    std::vector<io_object_t> free;
};

HandleTable& Handles() {
    // Allocated and never deleted, so the table outlives static destructors at process exit.
    static HandleTable* table = new HandleTable;
    return *table;
}

// Handle numbers are slot index plus 1, keeping 0 free to mean no object; the first handle is 1,
// and a released number is the next one reused.
io_object_t Issue(Handle handle) {
    auto& table = Handles();
    handle.references = 1;
    if (!table.free.empty()) {
        io_object_t object = table.free.back();
        table.free.pop_back();
        table.slots[object - 1] = std::move(handle);
        return object;
    }
    table.slots.push_back(std::move(handle));
    return static_cast<io_object_t>(table.slots.size());
}

// Rejects 0, numbers past the table and released slots, so a stale or invented number returns null
// rather than touching memory.
Handle* Find(io_object_t object) {
    auto& slots = Handles().slots;
    if (object == 0 || object > slots.size() || slots[object - 1].references == 0)
        return nullptr;
    return &slots[object - 1];
}

std::optional<Entry> EntryFor(io_object_t object) {
    Handle* handle = Find(object);
    // Iterator handles have no plane, so they never count as registry entries.
    if (!handle || !handle->plane)
        return std::nullopt;
    return handle->plane->At(handle->entry);
}

bool IsServicePlane(const char* plane) {
    return plane && std::strcmp(plane, kIOServicePlane) == 0;
}

void CopyName(std::string_view name, io_name_t out) {
    // Truncates to fit the fixed buffer and always terminates it; a 200-byte name keeps 127 bytes.
    size_t length = std::min(name.size(), sizeof(io_name_t) - 1);
    std::memcpy(out, name.data(), length);
    out[length] = '\0';
}

} // namespace

CFMutableDictionaryRef IOServiceMatching(const char* name) {
    if (!name)
        return nullptr;
    CFStringRef className =
        CFStringCreateWithCString(kCFAllocatorDefault, name, kCFStringEncodingUTF8);
    if (!className)
        return nullptr;
    CFMutableDictionaryRef matching = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // The dictionary retains the class string through its callbacks, so the local reference is
    // released next.
    CFDictionarySetValue(matching, CFSTR("IOProviderClass"), className);
    CFRelease(className);
    return matching;
}

kern_return_t IORegistryCreateIterator(mach_port_t, const io_name_t plane, IOOptionBits options,
                                       io_iterator_t* iterator) {
    // Only the IOService plane is modelled; any other plane name is refused.
    if (!iterator || !IsServicePlane(plane))
        return kIOReturnBadArgument;
    auto loaded = iokit::RegistryPlane();
    if (!loaded || loaded->size() == 0)
        return kIOReturnNotFound;
    auto walk = std::make_unique<Iterator>();
    const EntryIndex root = loaded->Root().index();
    // An iterator asked for parents is still issued, but its next is kNoEntry, so the first
    // IOIteratorNext returns 0.
    if (options & kIORegistryIterateParents) {
        // The root has no parents: nothing to hand out.
    } else if (options & kIORegistryIterateRecursively) {
        // A recursive walk starts at the root itself, so the root is the first entry handed out.
        walk->top = walk->next = root;
        walk->recursive = true;
    } else {
        walk->next = loaded->FirstChild(root);
    }
    walk->plane = std::move(loaded);
    Handle handle;
    handle.iterator = std::move(walk);
    *iterator = Issue(std::move(handle));
    return KERN_SUCCESS;
}

io_object_t IOIteratorNext(io_iterator_t iterator) {
    Handle* handle = Find(iterator);
    if (!handle || !handle->iterator || handle->iterator->next == kNoEntry)
        return 0;
    Iterator& walk = *handle->iterator;
    const EntryIndex entry = walk.next;
    // Advances before issuing, so a walk that reaches its end leaves next at kNoEntry and later
    // calls return 0.
    walk.next = walk.recursive ? walk.plane->NextInDepthFirst(entry, walk.top)
                               : walk.plane->NextSibling(entry);
    Handle issued;
    issued.plane = walk.plane;
    issued.entry = entry;
    return Issue(std::move(issued));
}

boolean_t IOObjectConformsTo(io_object_t object, const io_name_t className) {
    auto entry = EntryFor(object);
    return entry && className && entry->ConformsTo(className);
}

kern_return_t IOObjectGetClass(io_object_t object, io_name_t className) {
    Handle* handle = Find(object);
    // Checked first so an iterator handle, which has no entry, still gets a class name instead of
    // an error.
    if (!handle || !className)
        return kIOReturnBadArgument;
    if (auto entry = EntryFor(object))
        CopyName(entry->ClassName(), className);
    else
        CopyName("IORegistryIterator", className);
    return KERN_SUCCESS;
}

kern_return_t IOObjectRetain(io_object_t object) {
    Handle* handle = Find(object);
    if (!handle)
        return kIOReturnBadArgument;
    ++handle->references;
    return KERN_SUCCESS;
}

kern_return_t IOObjectRelease(io_object_t object) {
    Handle* handle = Find(object);
    if (!handle)
        return kIOReturnBadArgument;
    // The slot is reused only once the count reaches zero, and after that Find rejects the number
    // until it is issued again.
    if (--handle->references == 0) {
        *handle = Handle{};
        Handles().free.push_back(object);
    }
    return KERN_SUCCESS;
}

CFTypeRef IORegistryEntrySearchCFProperty(io_registry_entry_t entry, const io_name_t plane,
                                          CFStringRef key, CFAllocatorRef, IOOptionBits options) {
    auto start = EntryFor(entry);
    if (!start || !key || !IsServicePlane(plane))
        return nullptr;
    // The parents flag only widens a recursive search.
    auto scope = iokit::SearchScope::EntryOnly;
    if (options & kIORegistryIterateRecursively) {
        // Without the recursive flag the parents flag has no effect.
        scope = (options & kIORegistryIterateParents) ? iokit::SearchScope::EntryThenParents
                                                      : iokit::SearchScope::EntryThenDescendants;
    }
    CFTypeRef value = iokit::FindProperty(*start, key, scope);
    // Retained because the plane keeps its own reference; the caller owns the returned one.
    return value ? CFRetain(value) : nullptr;
}

kern_return_t IORegistryEntrySetCFProperty(io_registry_entry_t entry, CFStringRef propertyName,
                                           CFTypeRef property) {
    auto target = EntryFor(entry);
    if (!target || !propertyName || !property)
        return kIOReturnBadArgument;
    // Whether the value is stored or handed to a registered class handler is decided in
    // SetEntryProperty.
    return iokit::SetEntryProperty(*target, propertyName, property);
}
