#include "host/RegistryFile.h"

#include "platform/corefoundation/PropertyList.h"
#include "platform/corefoundation/PropertyListReader.h"
#include "platform/corefoundation/PropertyListText.h"
#include "platform/posix/CheckedFiles.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace host {

namespace {

using iokit::EntryIndex;
using iokit::kNoEntry;
using plist::Tag;

constexpr std::string_view kClassKey = "IOObjectClass";
constexpr std::string_view kNameKey = "IORegistryEntryName";
constexpr std::string_view kChildrenKey = "IORegistryEntryChildren";
constexpr std::string_view kSuperclassesKey = "IOSuperclasses";

bool IsClassName(std::string_view text) {
    return !text.empty() && text.size() < sizeof(io_name_t);
}

// Reads the plane in one pass over the file: each entry's class, name and
// superclasses are read, its other values are checked and kept as their
// place in the text, and its children are read as they come. The reader
// refuses what is not a property list; the loader refuses what is not a
// plane, naming the first wrong entry in the plane's order.
class Loader {
  public:
    Loader(posix::MappedFile& file, iokit::Plane& plane)
        : file_(file), reader_(file.Text()), plane_(plane) {}

    // False with *problem set to one line: the line and what is wrong, or
    // the entry and what is wrong with it.
    bool Load(std::string* problem) {
        Tag root, value;
        if (reader_.OpenDocument(&root, &value)) {
            if (value.element == plist::Element::array) {
                // The entries of a plane printed from below its root: the
                // children of a root entry.
                ReadChildren(value,
                             plane_.AddEntry(kNoEntry, "IORegistryEntry", "Root", {"OSObject"}),
                             plist::kValueDepth);
            } else {
                ReadEntry(value, kNoEntry, plist::kValueDepth);
            }
            reader_.CloseDocument(root);
        }
        if (reader_.failed()) {
            *problem = reader_.error();
            return false;
        }
        if (fault_) {
            *problem = "entry " + Where(*fault_) + ": " + fault_->what;
            return false;
        }
        return true;
    }

  private:
    // The first wrong entry: a child that is no dictionary (entry is
    // kNoEntry), or an entry read with its own fault.
    struct Fault {
        EntryIndex entry = kNoEntry;
        EntryIndex parent = kNoEntry;
        size_t offset = 0; // of its start tag
        std::string what;
        size_t number = 0; // of a child that is no dictionary among its parent's
    };

    // What one entry's dictionary says of the entry itself.
    struct Description {
        bool hasClass = false;
        std::optional<std::string_view> className; // when it is a string
        std::optional<std::string_view> name;      // when it is a string
        std::string classStorage, nameStorage;     // for text that needed decoding
        bool nameIsString = true;
        std::vector<std::string> superclasses;
        std::optional<std::string> superclassesFault;
        bool childrenIsArray = true;
    };

    void ReadChildren(const Tag& array, EntryIndex parent, int depth) {
        if (!reader_.CheckDepth(array, depth))
            return;
        Tag child;
        while (!array.empty && !reader_.failed() && reader_.NextChild(array, &child))
            ReadEntry(child, parent, depth + 1);
    }

    void ReadEntry(const Tag& tag, EntryIndex parent, int depth) {
        if (!reader_.CheckDepth(tag, depth))
            return;
        // What is read is not looked at again: memory holds little of the file.
        file_.ReleaseBefore(tag.offset);
        if (tag.element != plist::Element::dict) {
            Record(Fault{kNoEntry, parent, tag.offset, "is not a dictionary",
                         parent == kNoEntry ? 0 : plane_.At(parent).Children().size() + 1});
            reader_.Skip(tag, depth);
            return;
        }
        const EntryIndex entry = plane_.AddEntry(parent);
        Description description;
        // This entry's properties go on top of the pending ones, above those
        // of the entries it is inside.
        const size_t firstProperty = pending_.size();
        plist::KeySet<UInt32> keys;
        std::string_view key;
        size_t keyOffset = 0;
        Tag value;
        while (!tag.empty && !reader_.failed() && reader_.NextKey(tag, &key, &keyOffset, &value)) {
            const UInt32 id = plane_.Intern(key);
            if (!keys.Insert(id)) {
                reader_.RepeatedKey(keyOffset, key);
                return;
            }
            if (key == kClassKey) {
                description.hasClass = true;
                description.className = ReadString(value, depth + 1, &description.classStorage);
            } else if (key == kNameKey) {
                description.name = ReadString(value, depth + 1, &description.nameStorage);
                description.nameIsString = description.name.has_value();
            } else if (key == kSuperclassesKey) {
                ReadSuperclasses(value, depth + 1, &description);
            } else if (key == kChildrenKey) {
                description.childrenIsArray = value.element == plist::Element::array;
                if (description.childrenIsArray)
                    ReadChildren(value, entry, depth + 1);
                else
                    reader_.Skip(value, depth + 1);
            } else {
                reader_.Skip(value, depth + 1);
                pending_.push_back({id, static_cast<UInt32>(value.offset),
                                    static_cast<UInt32>(reader_.position() - value.offset)});
            }
        }
        if (reader_.failed())
            return;
        plane_.Describe(entry, description.className.value_or(""), description.name.value_or(""),
                        description.superclasses);
        plane_.AddTextProperties(entry, std::span(pending_).subspan(firstProperty));
        pending_.resize(firstProperty);
        if (auto what = FaultOf(description))
            Record(Fault{entry, parent, tag.offset, std::move(*what), 0});
    }

    // The text of a <string> (in the document, or in *storage where it
    // needed decoding); nothing for another element, which is only checked.
    std::optional<std::string_view> ReadString(const Tag& value, int depth, std::string* storage) {
        std::string_view text;
        if (value.element != plist::Element::string)
            reader_.Skip(value, depth);
        else if (reader_.LeafText(value, storage, &text))
            return text;
        return std::nullopt;
    }

    void ReadSuperclasses(const Tag& value, int depth, Description* description) {
        if (value.element != plist::Element::array) {
            description->superclassesFault = "\"IOSuperclasses\" is not an array";
            reader_.Skip(value, depth);
            return;
        }
        if (!reader_.CheckDepth(value, depth))
            return;
        Tag item;
        std::string storage;
        for (size_t i = 0; !value.empty && reader_.NextChild(value, &item); ++i) {
            auto text = ReadString(item, depth + 1, &storage);
            if (text && IsClassName(*text))
                description->superclasses.emplace_back(*text);
            else if (!description->superclassesFault)
                description->superclassesFault =
                    "\"IOSuperclasses\" item " + std::to_string(i) + " is not a class name";
        }
    }

    // What is wrong with the entry itself, in the order it is looked at.
    static std::optional<std::string> FaultOf(const Description& description) {
        if (!description.hasClass)
            return "has no \"IOObjectClass\"";
        if (!description.className || !IsClassName(*description.className))
            return "\"IOObjectClass\" is not a class name (a string of 1 to 127 characters)";
        if (!description.nameIsString)
            return "\"IORegistryEntryName\" is not a string";
        if (description.superclassesFault)
            return description.superclassesFault;
        if (!description.childrenIsArray)
            return "\"IORegistryEntryChildren\" is not an array";
        return std::nullopt;
    }

    // Keeps the first fault in the plane's order: an entry comes before
    // the entries inside it, whose faults were met before its own.
    void Record(Fault fault) {
        if (!fault_ || fault.offset < fault_->offset)
            fault_ = std::move(fault);
    }

    // The place of a fault for its message, e.g.
    // "root/PowerMac3,6/pci (child 2)".
    std::string Where(const Fault& fault) {
        if (fault.entry != kNoEntry)
            return Where(fault.entry);
        if (fault.parent == kNoEntry)
            return "root";
        return Where(fault.parent) + "/" + Label({}, fault.number);
    }

    std::string Where(EntryIndex index) {
        auto entry = plane_.At(index);
        auto parent = entry.Parent();
        if (!parent)
            return "root";
        auto siblings = parent->Children();
        size_t number = std::find(siblings.begin(), siblings.end(), entry) - siblings.begin() + 1;
        std::string_view label = entry.Name().empty() ? entry.ClassName() : entry.Name();
        return Where(parent->index()) + "/" + Label(label, number);
    }

    static std::string Label(std::string_view label, size_t number) {
        return plist::OnOneLine(label) + (label.empty() ? "" : " ") + "(child " +
               std::to_string(number) + ")";
    }

    posix::MappedFile& file_;
    plist::Reader reader_;
    iokit::Plane& plane_;
    std::optional<Fault> fault_;
    std::vector<iokit::TextProperty> pending_; // of the entries being read
};

} // namespace

std::shared_ptr<iokit::Plane> LoadRegistryFile(const std::string& path, std::string* error) {
    auto file = std::make_shared<posix::MappedFile>();
    posix::ReadFailure failure;
    // A FIFO, a device or a file beyond the bound is refused unread.
    if (!file->Open(path, kRegistryFileMaxBytes, &failure)) {
        if (error)
            *error = path + ": cannot be read: " + failure.reason;
        return nullptr;
    }
    auto plane = std::make_shared<iokit::Plane>(
        [file](size_t offset, size_t length, std::string* text) {
            return file->ReadAt(offset, length, text);
        },
        file->Text().size());
    Loader loader(*file, *plane);
    std::string problem;
    const bool loaded = loader.Load(&problem);
    file->Unmap();
    if (!loaded) {
        if (error)
            *error = path + ": " + problem;
        return nullptr;
    }
    return plane;
}

} // namespace host
