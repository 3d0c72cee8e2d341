/*
 * Tests the IOKit-style registry calls over an iokit::Plane installed with SetRegistryPlane. The
 * calls cover recursive iteration, class tests, property search by options, counted handles, and
 * property setting that a class's handler may intercept. The fixture builds the tree drawn above
 * it and keeps an Entry for each name. It turns a handle back into a name through the handle's
 * class, which works because each entry of this plane has its own class. TearDown removes the
 * plane and every property handler, so no test sees another test's state.
 */
#include "platform/iokit/Registry.h"
#include "platform/corefoundation/CFHelpers.h"
#include "platform/iokit/IOKitLib.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using iokit::Entry;
using iokit::EntryIndex;

std::string Text(CFTypeRef value) {
    return value && CFGetTypeID(value) == CFStringGetTypeID()
               ? cf::ToUTF8(static_cast<CFStringRef>(value))
               : std::string("<none>");
}

// The owned strings are released when this returns; the entry's copy of the value stays.
void Set(Entry entry, const char* key, const char* value) {
    cf::Owned<CFStringRef> k(cf::CreateString(key)), v(cf::CreateString(value));
    entry.SetProperty(k.get(), v.get());
}

// root
//   bridge (derives from IOPCIBridge)
//     disk: the maker's driver
//       media
//     nub
//   usb
//     hub
class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clearing the map lets SetUp be called again, as each search case does, without old
        // entries surviving.
        entries_.clear();
        auto plane = std::make_shared<iokit::Plane>();
        // The lambda records each entry under its name as it is added, and returns the index so
        // later entries can use it as their parent.
        auto make = [&](const char* name, EntryIndex parent, const char* cls,
                        std::initializer_list<std::string_view> supers) {
            EntryIndex index = plane->AddEntry(parent, cls, name, supers);
            entries_.emplace(name, plane->At(index));
            return index;
        };
        auto root = make("root", iokit::kNoEntry, "IORegistryEntry", {});
        auto bridge = make("bridge", root, "AppleMacRiscPCI", {"IOPCIBridge", "IOService"});
        auto disk = make("disk", bridge, "com_Varnholme_ATA6BlockStorageDriver",
                         {"IOBlockStorageDriver", "IOService"});
        make("media", disk, "IOMedia", {"IOStorage", "IOService"});
        make("nub", bridge, "IOATADevice", {"IOService"});
        auto usb = make("usb", root, "AppleUSBEHCI", {"IOService"});
        make("hub", usb, "IOUSBHubDevice", {"IOService"});
        iokit::SetRegistryPlane(plane);
    }
    void TearDown() override {
        iokit::SetRegistryPlane(nullptr);
        iokit::RemoveAllPropertyHandlers();
    }

    // A handle to the named entry, found by walking the plane.
    io_object_t Handle(const std::string& name) {
        io_iterator_t iterator = 0;
        EXPECT_EQ(KERN_SUCCESS, IORegistryCreateIterator(kIOMasterPortDefault, kIOServicePlane,
                                                         kIORegistryIterateRecursively, &iterator));
        io_object_t found = 0;
        while (io_object_t object = IOIteratorNext(iterator)) {
            // Only the first match is kept, and every other object handed out is released. The
            // caller then owes one release, and gets 0 if nothing matched.
            if (!found && NameOf(object) == name)
                found = object;
            else
                IOObjectRelease(object);
        }
        IOObjectRelease(iterator);
        return found;
    }

    // The first entry whose class equals the handle's class gives the name; "?" means none
    // matched.
    std::string NameOf(io_object_t object) {
        for (const auto& [name, entry] : entries_) {
            io_name_t cls;
            if (IOObjectGetClass(object, cls) == KERN_SUCCESS && entry.ClassName() == cls)
                return name;
        }
        return "?";
    }

    std::map<std::string, Entry> entries_;
};

TEST_F(RegistryTest, RecursiveIterationHandsOutEveryEntryRootFirstDepthFirstInPlaneOrder) {
    io_iterator_t iterator = 0;
    ASSERT_EQ(KERN_SUCCESS, IORegistryCreateIterator(kIOMasterPortDefault, kIOServicePlane,
                                                     kIORegistryIterateRecursively, &iterator));
    std::vector<std::string> order;
    while (io_object_t object = IOIteratorNext(iterator)) {
        order.push_back(NameOf(object));
        IOObjectRelease(object);
    }
    EXPECT_EQ((std::vector<std::string>{"root", "bridge", "disk", "media", "nub", "usb", "hub"}),
              order);
    // Calling again after exhaustion must still return 0, not restart.
    EXPECT_EQ(0u, IOIteratorNext(iterator)) << "an exhausted iterator stays exhausted";
    EXPECT_EQ(KERN_SUCCESS, IOObjectRelease(iterator));
}

TEST_F(RegistryTest, IteratorCannotBeMadeWithoutARegistryOrForAnotherPlane) {
    io_iterator_t iterator = 0;
    // Only the service plane is served, and with no plane installed even that fails.
    EXPECT_NE(KERN_SUCCESS, IORegistryCreateIterator(kIOMasterPortDefault, "IODeviceTree",
                                                     kIORegistryIterateRecursively, &iterator));
    iokit::SetRegistryPlane(nullptr);
    EXPECT_NE(KERN_SUCCESS, IORegistryCreateIterator(kIOMasterPortDefault, kIOServicePlane,
                                                     kIORegistryIterateRecursively, &iterator));
}

TEST_F(RegistryTest, ClassTestPassesForTheClassAndItsSuperclassesOnly) {
    io_object_t disk = Handle("disk");
    ASSERT_NE(0u, disk);
    EXPECT_TRUE(IOObjectConformsTo(disk, "com_Varnholme_ATA6BlockStorageDriver"));
    EXPECT_TRUE(IOObjectConformsTo(disk, "IOBlockStorageDriver"));
    EXPECT_TRUE(IOObjectConformsTo(disk, "IOService"));
    EXPECT_FALSE(IOObjectConformsTo(disk, "IOMedia"));
    // A prefix of the class name does not conform; only exact class or superclass names do.
    EXPECT_FALSE(IOObjectConformsTo(disk, "com_Varnholme_ATA6"));
    io_name_t cls;
    ASSERT_EQ(KERN_SUCCESS, IOObjectGetClass(disk, cls));
    EXPECT_STREQ("com_Varnholme_ATA6BlockStorageDriver", cls);
    IOObjectRelease(disk);
}

struct SearchCase {
    const char* start;
    std::vector<const char*> holders; // entries holding "Key", the value being their name
    IOOptionBits options;
    const char* expected;
};

// Each holder stores its own name under "Key", so the value found tells which entry answered.
TEST_F(RegistryTest, SearchLooksWhereItsOptionsSay) {
    const SearchCase cases[] = {
        // 2 alone, and 0: the entry itself only.
        {"disk", {"disk", "bridge", "media"}, 2, "disk"},
        {"disk", {"bridge", "media"}, 2, nullptr},
        {"disk", {"bridge", "media"}, 0, nullptr},
        // 3: the entry, then its parents, nearest first; never below.
        {"disk", {"disk", "bridge"}, 3, "disk"},
        {"media", {"bridge", "root"}, 3, "bridge"},
        {"media", {"root"}, 3, "root"},
        {"disk", {"media", "nub"}, 3, nullptr},
        // 1: the entry, then below it depth first in plane order; never above.
        {"bridge", {"bridge", "media"}, 1, "bridge"},
        {"root", {"media", "usb"}, 1, "media"},
        {"root", {"nub", "hub"}, 1, "nub"},
        {"bridge", {"root", "usb"}, 1, nullptr},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh plane, or keys set by earlier cases would be found.
        SetUp(); // a fresh plane for each case
        for (const char* holder : c.holders)
            Set(entries_.at(holder), "Key", holder);
        io_object_t start = Handle(c.start);
        CFTypeRef found = IORegistryEntrySearchCFProperty(start, kIOServicePlane, CFSTR("Key"),
                                                          kCFAllocatorDefault, c.options);
        EXPECT_EQ(c.expected ? c.expected : "<none>", Text(found))
            << "from " << c.start << " with options " << c.options;
        if (found) {
            // The caller owns what the search returns; the entry keeps its own.
            EXPECT_EQ(2, CFGetRetainCount(found));
            CFRelease(found);
        }
        IOObjectRelease(start);
    }
}

TEST_F(RegistryTest, HandlesAreCountedAndKeepTheirEntryAlive) {
    io_object_t media = Handle("media");
    ASSERT_NE(0u, media);
    Set(entries_.at("media"), "BSD Name", "disk2");
    // The retain and its release balance, so one release of the handle from Handle is still owed.
    EXPECT_EQ(KERN_SUCCESS, IOObjectRetain(media));
    EXPECT_EQ(KERN_SUCCESS, IOObjectRelease(media));

    // Replacing the plane does not invalidate a handle still held.
    iokit::SetRegistryPlane(nullptr);
    // With the plane and the fixture's entries both dropped, the held handle alone must keep the
    // entry and its property.
    entries_.clear();
    CFTypeRef name = IORegistryEntrySearchCFProperty(media, kIOServicePlane, CFSTR("BSD Name"),
                                                     kCFAllocatorDefault, 0);
    EXPECT_EQ("disk2", Text(name));
    if (name)
        CFRelease(name);

    EXPECT_EQ(KERN_SUCCESS, IOObjectRelease(media));
    // The second release of the final count must fail, and the handle no longer answers class
    // tests or searches.
    EXPECT_NE(KERN_SUCCESS, IOObjectRelease(media)) << "a released handle is gone";
    EXPECT_FALSE(IOObjectConformsTo(media, "IOMedia"));
    EXPECT_EQ(nullptr, IORegistryEntrySearchCFProperty(media, kIOServicePlane, CFSTR("BSD Name"),
                                                       kCFAllocatorDefault, 0));
}

TEST_F(RegistryTest, SetPropertyStoresUnlessADriverOfTheClassAnswers) {
    std::vector<std::string> seen;
    // The handler is registered for a superclass name, and it returns an error to show that this
    // return reaches the caller.
    iokit::SetPropertyHandler("IOBlockStorageDriver", [&](Entry entry, CFStringRef key, CFTypeRef) {
        seen.push_back(std::string(entry.Name()) + ":" + cf::ToUTF8(key));
        return kIOReturnNotPermitted;
    });
    io_object_t disk = Handle("disk"), nub = Handle("nub");

    // The driver's class is reached through the entry's superclasses.
    EXPECT_EQ(kIOReturnNotPermitted,
              IORegistryEntrySetCFProperty(disk, CFSTR("ReplacePartitionMap"), CFSTR("x")));
    EXPECT_EQ(std::vector<std::string>{"disk:ReplacePartitionMap"}, seen);
    // The handler's answer replaces storing, so the value is not kept on the entry.
    EXPECT_EQ(nullptr, entries_.at("disk").Property(CFSTR("ReplacePartitionMap")));

    EXPECT_EQ(KERN_SUCCESS, IORegistryEntrySetCFProperty(nub, CFSTR("Note"), CFSTR("kept")));
    EXPECT_EQ("kept", Text(entries_.at("nub").Property(CFSTR("Note"))));
    // The nub conforms only to IOService, so its set is stored and the handler is not called
    // again.
    EXPECT_EQ(1u, seen.size());

    // Handle 0 refers to no entry and must be rejected.
    EXPECT_NE(KERN_SUCCESS, IORegistryEntrySetCFProperty(0, CFSTR("Note"), CFSTR("x")));
    IOObjectRelease(disk);
    IOObjectRelease(nub);
}

TEST(IOServiceMatchingTest, NamesTheClassInANewDictionary) {
    CFMutableDictionaryRef matching = IOServiceMatching("com_Varnholme_ATA6BlockStorageDriver");
    ASSERT_NE(nullptr, matching);
    EXPECT_EQ("com_Varnholme_ATA6BlockStorageDriver",
              Text(CFDictionaryGetValue(matching, CFSTR("IOProviderClass"))));
    // A retain count of 1 means the caller holds the only reference and must release it.
    EXPECT_EQ(1, CFGetRetainCount(matching));
    CFRelease(matching);
}

} // namespace
