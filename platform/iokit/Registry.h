// The I/O Registry behind IOKitLib.h: a plane of entries (the IOService
// plane) with their classes and properties, the process's one loaded plane,
// and the drivers that answer property sets on entries of their class. Used
// from the main thread only, like the application that calls it.
//
// A plane is compact: its entries sit in one array linked by index, class
// names and property keys are interned, and a plane read from a registry file
// keeps the file's text and each property as the place of its value there. A
// CF object is made only for a value that someone asks for, and then kept.
#pragma once

#include "platform/corefoundation/CFHelpers.h"
#include "platform/iokit/IOKitLib.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace iokit {

using EntryIndex = UInt32;
constexpr EntryIndex kNoEntry = UINT32_MAX;

class Plane;

// Where a property search looks after the entry itself.
enum class SearchScope {
    EntryOnly,
    EntryThenParents,     // nearest parent first
    EntryThenDescendants, // depth first, children in plane order
};

// One entry of a plane, by its place; valid while the plane lives.
class Entry {
  public:
    Entry(Plane& plane, EntryIndex index) : plane_(&plane), index_(index) {}

    Plane& plane() const { return *plane_; }
    EntryIndex index() const { return index_; }
    friend bool operator==(const Entry&, const Entry&) = default;

    std::string_view ClassName() const;
    std::string_view Name() const;
    // True for the entry's own class and for each of its superclasses.
    bool ConformsTo(std::string_view className) const;

    // The value stored under key, owned by the plane; null when there is none.
    CFTypeRef Property(CFStringRef key) const;
    // Stores value (retained) under key, replacing what was there.
    void SetProperty(CFStringRef key, CFTypeRef value) const;

    // The entry above this one; nothing for the root.
    std::optional<Entry> Parent() const;
    // In plane order.
    std::vector<Entry> Children() const;

  private:
    Plane* plane_;
    EntryIndex index_;
};

// A property read from a file: its interned key and where its value's
// element lies in the file.
struct TextProperty {
    UInt32 key;
    UInt32 offset;
    UInt32 length;
};

// Reads length bytes at offset of the file a plane was read from; false when
// they cannot be had (the file has changed since).
using TextReader = std::function<bool(size_t offset, size_t length, std::string* text)>;

class Plane {
  public:
    // A plane built in code: every value is a CF object given to
    // SetProperty.
    Plane();
    // A plane read from a file of fileSize bytes, an XML property list read
    // whole without error, whose text properties (AddTextProperties) are the
    // elements that readText gives.
    Plane(TextReader readText, size_t fileSize);
    Plane(const Plane&) = delete;
    Plane& operator=(const Plane&) = delete;

    // Adds an entry as the last child of parent, or as the root when parent
    // is kNoEntry (the first entry added, and only it, is the root).
    EntryIndex AddEntry(EntryIndex parent, std::string_view className = {},
                        std::string_view name = {},
                        std::initializer_list<std::string_view> superclasses = {});
    // Names an entry's class, its name and the classes it derives from
    // (nearest first); for a loader that learns them after the entry's
    // children.
    void Describe(EntryIndex entry, std::string_view className, std::string_view name,
                  std::span<const std::string> superclasses);
    // The properties of an entry read from the text; once for each entry.
    void AddTextProperties(EntryIndex entry, std::span<const TextProperty> properties);

    // The number that stands for text as a key or class name.
    UInt32 Intern(std::string_view text);

    size_t size() const { return nodes_.size(); }
    Entry Root() { return Entry(*this, 0); }
    Entry At(EntryIndex index) { return Entry(*this, index); }

    // kNoEntry when there is none.
    EntryIndex FirstChild(EntryIndex entry) const { return nodes_[entry].firstChild; }
    EntryIndex NextSibling(EntryIndex entry) const { return nodes_[entry].nextSibling; }
    // The entry after current in depth-first order (each entry before its
    // children, children in plane order) among top and the entries below
    // it; kNoEntry after the last.
    EntryIndex NextInDepthFirst(EntryIndex current, EntryIndex top) const;

  private:
    friend class Entry;

    struct Node {
        EntryIndex parent = kNoEntry;
        EntryIndex firstChild = kNoEntry;
        EntryIndex lastChild = kNoEntry;
        EntryIndex nextSibling = kNoEntry;
        UInt32 className = 0; // interned
        UInt32 nameOffset = 0, nameLength = 0;
        UInt32 firstSuperclass = 0, superclassCount = 0;
        UInt32 firstProperty = 0, propertyCount = 0;
        bool hasValues = false; // some value of this entry is in values_
    };

    std::optional<UInt32> FindInterned(std::string_view text) const;
    std::optional<UInt32> FindKey(CFStringRef key) const;
    CFTypeRef Value(EntryIndex entry, UInt32 key);
    void SetValue(EntryIndex entry, UInt32 key, CFTypeRef value);
    const TextProperty* TextPropertyOf(const Node& node, UInt32 key) const;
    bool Has(const Node& node, EntryIndex entry, UInt32 key) const;
    static UInt64 ValueKey(EntryIndex entry, UInt32 key) { return UInt64(entry) << 32 | key; }

    TextReader readText_;
    std::vector<Node> nodes_;
    std::string names_;                    // the entries' names, end to end
    std::vector<UInt32> superclasses_;     // interned, each entry's run nearest first
    std::vector<TextProperty> properties_; // each entry's run
    std::deque<std::string> interned_;     // stable: internedIds_ views them
    std::unordered_map<std::string_view, UInt32> internedIds_;
    // A plane's lookups are mostly of the same few keys and classes: the
    // last ones found, by a cheap hash, in front of internedIds_.
    struct Recent {
        std::string_view text;
        UInt32 id = 0;
    };
    mutable std::array<Recent, 64> recent_{};
    // Values set, and values read from the text once asked for.
    std::unordered_map<UInt64, cf::Owned<CFTypeRef>> values_;

    friend CFTypeRef FindProperty(Entry entry, CFStringRef key, SearchScope scope);
};

// The value of the first entry in scope that has key (owned by the plane),
// or null.
CFTypeRef FindProperty(Entry entry, CFStringRef key, SearchScope scope);

// root and every entry below it: depth first, each entry before its
// children, children in plane order.
std::vector<Entry> DepthFirst(Entry root);

// The loaded IOService plane; null when none is loaded.
void SetRegistryPlane(std::shared_ptr<Plane> plane);
std::shared_ptr<Plane> RegistryPlane();

// A driver's answer to setting key to value on one of its entries.
using PropertyHandler = std::function<IOReturn(Entry entry, CFStringRef key, CFTypeRef value)>;

// From now on, property sets on entries that conform to className go to
// handler instead of being stored (a later handler for the same class
// replaces the earlier one).
void SetPropertyHandler(std::string className, PropertyHandler handler);
void RemoveAllPropertyHandlers();

// What IORegistryEntrySetCFProperty does: the serving driver answers, or else
// the value is stored and the answer is success.
IOReturn SetEntryProperty(Entry entry, CFStringRef key, CFTypeRef value);

} // namespace iokit
