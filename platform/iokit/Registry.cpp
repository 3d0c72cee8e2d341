/*
 * Keeps a registry plane as flat arrays addressed by entry index: each node links to its parent,
 * first and last child and next sibling, its name is a slice of one shared string, and class names
 * and property keys are interned to numbers. Entry is a light view of a plane and an index. A
 * property starts as an offset and length in the source text; the first read fetches that text
 * through the reader, parses it and caches the value, and values set later go to the same cache,
 * which is checked before the text. The process-wide loaded plane and its per-class property
 * handlers sit at the end.
 */
#include "platform/iokit/Registry.h"
#include "platform/corefoundation/PropertyListReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace iokit {

// --- Entry ---

std::string_view Entry::ClassName() const {
    // The class id indexes the interned strings directly.
    return plane_->interned_[plane_->nodes_[index_].className];
}

std::string_view Entry::Name() const {
    const auto& node = plane_->nodes_[index_];
    return std::string_view(plane_->names_).substr(node.nameOffset, node.nameLength);
}

bool Entry::ConformsTo(std::string_view className) const {
    // A name never interned belongs to no entry, so the answer is false without looking at the
    // node.
    auto id = plane_->FindInterned(className);
    if (!id)
        return false;
    const auto& node = plane_->nodes_[index_];
    if (node.className == *id)
        return true;
    // An entry's superclasses are one contiguous run of ids in the shared superclass array.
    auto first = plane_->superclasses_.begin() + node.firstSuperclass;
    return std::find(first, first + node.superclassCount, *id) != first + node.superclassCount;
}

CFTypeRef Entry::Property(CFStringRef key) const {
    // A key never interned cannot be on any entry, so the lookup stops before touching the node.
    auto id = plane_->FindKey(key);
    return id ? plane_->Value(index_, *id) : nullptr;
}

void Entry::SetProperty(CFStringRef key, CFTypeRef value) const {
    // Interns the key, so a new property name becomes findable by every later lookup.
    plane_->SetValue(index_, plane_->Intern(cf::ToUTF8(key)), value);
}

std::optional<Entry> Entry::Parent() const {
    EntryIndex parent = plane_->nodes_[index_].parent;
    if (parent == kNoEntry)
        return std::nullopt;
    return Entry(*plane_, parent);
}

std::vector<Entry> Entry::Children() const {
    std::vector<Entry> children;
    for (EntryIndex child = plane_->FirstChild(index_); child != kNoEntry;
         child = plane_->NextSibling(child))
        children.emplace_back(*plane_, child);
    return children;
}

// --- Plane ---

Plane::Plane() {
    // An entry not yet described is of the class "" (number 0).
    Intern({});
}

Plane::Plane(TextReader readText, size_t fileSize) : Plane() {
    readText_ = std::move(readText);
    // Room for as many entries and properties as a file of this size can
    // plausibly hold, so that the arrays are not copied as they grow: what is
    // not used is address space, not memory.
    nodes_.reserve(fileSize / 64);
    properties_.reserve(fileSize / 32);
    names_.reserve(fileSize / 16);
}

EntryIndex Plane::AddEntry(EntryIndex parent, std::string_view className, std::string_view name,
                           std::initializer_list<std::string_view> superclasses) {
    // The new entry's index is its position in nodes_, which is also its insertion order.
    const auto index = static_cast<EntryIndex>(nodes_.size());
    Node node;
    node.parent = parent;
    nodes_.push_back(node);
    if (parent != kNoEntry) {
        Node& above = nodes_[parent];
        // Tracking the last child makes appending constant time and keeps children in the order
        // they were added.
        if (above.lastChild == kNoEntry)
            above.firstChild = index;
        else
            nodes_[above.lastChild].nextSibling = index;
        above.lastChild = index;
    }
    // An entry given nothing stays undescribed; it can be described later through Describe.
    if (!className.empty() || !name.empty() || superclasses.size() != 0) {
        std::vector<std::string> supers(superclasses.begin(), superclasses.end());
        Describe(index, className, name, supers);
    }
    return index;
}

void Plane::Describe(EntryIndex entry, std::string_view className, std::string_view name,
                     std::span<const std::string> superclasses) {
    Node& node = nodes_[entry];
    node.className = Intern(className);
    // The name is appended to names_ and recorded as an offset and length, so Name() returns a
    // slice of that string.
    node.nameOffset = static_cast<UInt32>(names_.size());
    node.nameLength = static_cast<UInt32>(name.size());
    names_.append(name);
    node.firstSuperclass = static_cast<UInt32>(superclasses_.size());
    node.superclassCount = static_cast<UInt32>(superclasses.size());
    for (const auto& superclass : superclasses)
        superclasses_.push_back(Intern(superclass));
}

void Plane::AddTextProperties(EntryIndex entry, std::span<const TextProperty> properties) {
    Node& node = nodes_[entry];
    // An entry's text properties form one contiguous run, found later by offset and count.
    node.firstProperty = static_cast<UInt32>(properties_.size());
    node.propertyCount = static_cast<UInt32>(properties.size());
    properties_.insert(properties_.end(), properties.begin(), properties.end());
}

UInt32 Plane::Intern(std::string_view text) {
    if (auto id = FindInterned(text))
        return *id;
    const auto id = static_cast<UInt32>(interned_.size());
    internedIds_.emplace(interned_.emplace_back(text), id);
    return id;
}

std::optional<UInt32> Plane::FindInterned(std::string_view text) const {
    // The slot by the text's first and last eight bytes and its length.
    UInt64 head = 0, tail = 0;
    if (!text.empty())
        std::memcpy(&head, text.data(), std::min(text.size(), sizeof head));
    if (text.size() > sizeof tail)
        std::memcpy(&tail, text.data() + text.size() - sizeof tail, sizeof tail);
    const UInt64 mixed =
        (head * 0x9E3779B97F4A7C15u) ^ (tail * 0xC2B2AE3D27D4EB4Fu) ^ UInt64(text.size());
    // A small cache of recent lookups is checked before the map; a slot holding empty text counts
    // as vacant, so the empty string always goes to the map.
    Recent& recent = recent_[(mixed >> 40) % recent_.size()];
    if (!recent.text.empty() && recent.text == text)
        return recent.id;
    auto it = internedIds_.find(text);
    if (it == internedIds_.end())
        return std::nullopt;
    // A map hit replaces whatever the slot held before.
    recent = {it->first, it->second};
    return it->second;
}

std::optional<UInt32> Plane::FindKey(CFStringRef key) const {
    // Keys are mostly short: their text is made on the stack.
    char buffer[256];
    // Succeeds only when the UTF-8 text and its terminator fit in the buffer; longer keys fall
    // back to a heap string.
    if (CFStringGetCString(key, buffer, sizeof buffer, kCFStringEncodingUTF8))
        return FindInterned(buffer);
    return FindInterned(cf::ToUTF8(key));
}

const TextProperty* Plane::TextPropertyOf(const Node& node, UInt32 key) const {
    auto first = properties_.begin() + node.firstProperty;
    auto last = first + node.propertyCount;
    // A linear scan within the entry's own run.
    auto found = std::find_if(first, last,
                              [key](const TextProperty& property) { return property.key == key; });
    return found != last ? &*found : nullptr;
}

bool Plane::Has(const Node& node, EntryIndex entry, UInt32 key) const {
    // Answers without parsing, which lets the searches test many entries and parse only the one
    // they return.
    return (node.hasValues && values_.count(ValueKey(entry, key))) ||
           TextPropertyOf(node, key) != nullptr;
}

CFTypeRef Plane::Value(EntryIndex entry, UInt32 key) {
    Node& node = nodes_[entry];
    // Cached or set values come first, so a value set on an entry hides the text property of the
    // same key.
    if (node.hasValues) {
        auto it = values_.find(ValueKey(entry, key));
        if (it != values_.end())
            return it->second.get();
    }
    const TextProperty* found = TextPropertyOf(node, key);
    if (found == nullptr)
        return nullptr;
    std::string text;
    // With no reader, or a failed read, the property reads as absent.
    if (!readText_ || !readText_(found->offset, found->length, &text))
        return nullptr;
    cf::Owned<CFTypeRef> value(plist::Reader::ReadValueAt(text, 0));
    CFTypeRef made = value.get();
    // Only a successful parse is cached, so a failed one is tried again on the next read; the
    // returned pointer is owned by values_.
    if (made) {
        values_.emplace(ValueKey(entry, key), std::move(value));
        node.hasValues = true;
    }
    return made;
}

void Plane::SetValue(EntryIndex entry, UInt32 key, CFTypeRef value) {
    // Retained, and any earlier value for the key is released as it is replaced.
    values_[ValueKey(entry, key)] = cf::Owned<CFTypeRef>(CFRetain(value));
    nodes_[entry].hasValues = true;
}

// Pre-order within the subtree of top: for root 0 with children 1 and 2, where 1 has child 3, the
// steps are 0, 1, 3, 2, and from 2 the climb reaches top and returns kNoEntry.
EntryIndex Plane::NextInDepthFirst(EntryIndex current, EntryIndex top) const {
    if (nodes_[current].firstChild != kNoEntry)
        return nodes_[current].firstChild;
    // The climb stops at top, so the siblings of top are never visited.
    for (EntryIndex at = current; at != top; at = nodes_[at].parent) {
        if (nodes_[at].nextSibling != kNoEntry)
            return nodes_[at].nextSibling;
    }
    return kNoEntry;
}

// --- Searches and the loaded plane ---

CFTypeRef FindProperty(Entry entry, CFStringRef key, SearchScope scope) {
    Plane& plane = entry.plane();
    auto id = plane.FindKey(key);
    if (!id)
        return nullptr;
    auto found = [&](EntryIndex index) { return plane.Has(plane.nodes_[index], index, *id); };
    EntryIndex at = entry.index();
    // The entry itself is tested first in every scope.
    if (found(at))
        return plane.Value(at, *id);
    switch (scope) {
    case SearchScope::EntryOnly:
        return nullptr;
    case SearchScope::EntryThenParents:
        // Walks up to the root; the nearest entry holding the key wins.
        for (at = plane.nodes_[at].parent; at != kNoEntry; at = plane.nodes_[at].parent) {
            if (found(at))
                return plane.Value(at, *id);
        }
        return nullptr;
    case SearchScope::EntryThenDescendants:
        // The first holder in pre-order below the entry wins, so a shallower match on an earlier
        // branch beats one later in the walk.
        for (at = plane.NextInDepthFirst(at, entry.index()); at != kNoEntry;
             at = plane.NextInDepthFirst(at, entry.index())) {
            if (found(at))
                return plane.Value(at, *id);
        }
        return nullptr;
    }
    return nullptr;
}

// The root is included, as the first element.
std::vector<Entry> DepthFirst(Entry root) {
    std::vector<Entry> order;
    Plane& plane = root.plane();
    for (EntryIndex at = root.index(); at != kNoEntry;
         at = plane.NextInDepthFirst(at, root.index()))
        order.push_back(plane.At(at));
    return order;
}

namespace {

struct PlaneState {
    std::shared_ptr<Plane> plane;
    std::vector<std::pair<std::string, PropertyHandler>> handlers;
};

// Lives for the whole process: handles may still point into the plane while
// static objects are destroyed at exit.
PlaneState& Loaded() {
    static PlaneState* state = new PlaneState;
    return *state;
}

} // namespace

void SetRegistryPlane(std::shared_ptr<Plane> plane) {
    // Handles issued earlier keep the old plane through their own shared pointers.
    Loaded().plane = std::move(plane);
}

std::shared_ptr<Plane> RegistryPlane() {
    return Loaded().plane;
}

void SetPropertyHandler(std::string className, PropertyHandler handler) {
    auto& handlers = Loaded().handlers;
    // Registering the same class name again replaces its handler in place and keeps its position.
    auto it = std::find_if(handlers.begin(), handlers.end(),
                           [&](const auto& h) { return h.first == className; });
    if (it != handlers.end())
        it->second = std::move(handler);
    else
        handlers.emplace_back(std::move(className), std::move(handler));
}

void RemoveAllPropertyHandlers() {
    Loaded().handlers.clear();
}

IOReturn SetEntryProperty(Entry entry, CFStringRef key, CFTypeRef value) {
    // Handlers are tried in registration order and the first class the entry conforms to wins; its
    // result is returned and nothing is stored here.
    for (const auto& [className, handler] : Loaded().handlers) {
        if (entry.ConformsTo(className))
            return handler(entry, key, value);
    }
    // With no matching handler the value is stored on the entry and success is returned.
    entry.SetProperty(key, value);
    return kIOReturnSuccess;
}

} // namespace iokit
