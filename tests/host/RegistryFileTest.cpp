/*
 * Tests host::LoadRegistryFile, which reads an XML property-list dump of an I/O registry into an
 * iokit::Plane of entries. Each entry has a class, superclasses, a name, properties and children.
 * On success it returns the plane. On failure it returns null and sets a single-line error that
 * starts with the file's path and names the line or the entry where the fault lies. The tests
 * cover the dictionary and array top-level forms, the wording and order of faults, the file-type
 * and size bounds, a file far above the small property-list bound, deep nesting, sample registries
 * when present, and a hundred thousand entries.
 */
#include "host/RegistryFile.h"

#include "platform/corefoundation/CFHelpers.h"
#include "platform/corefoundation/PropertyList.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkedExample.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

constexpr const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";

// A root with two children. Only the PCI entry carries properties: data, an integer with size 32,
// an integer without a size attribute, a boolean and a nested dictionary. The second child has a
// class but no name.
constexpr const char* kGoodRegistry = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>IOObjectClass</key><string>IORegistryEntry</string>
  <key>IORegistryEntryName</key><string>Root</string>
  <key>IORegistryEntryChildren</key>
  <array>
    <dict>
      <key>IOObjectClass</key><string>IOPCIDevice</string>
      <key>IORegistryEntryName</key><string>pci-ata@1</string>
      <key>AAPL,bus-id</key><data>AAAAAQ==</data>
      <key>IORegistryEntryChildren</key>
      <array>
        <dict>
          <key>IOObjectClass</key><string>com_Varnholme_ATA6BlockStorageDriver</string>
          <key>IOSuperclasses</key>
          <array><string>IOBlockStorageDriver</string><string>IOService</string></array>
          <key>unit number</key><integer size="32">1</integer>
          <key>Size</key><integer>0x25433D6000</integer>
          <key>Whole</key><true/>
          <key>Protocol Characteristics</key>
          <dict><key>Physical Interconnect</key><string>ATA</string></dict>
        </dict>
      </array>
    </dict>
    <dict>
      <key>IOObjectClass</key><string>AppleUSBEHCI</string>
    </dict>
  </array>
</dict>
</plist>
)";

// The structure keys IOObjectClass, IORegistryEntryName, IOSuperclasses and
// IORegistryEntryChildren shape the entry instead of becoming properties. An entry with no name
// reads as "".
TEST(RegistryFileTest, EntriesClassesAndPropertiesComeFromTheFile) {
    TempFolder folder;
    std::string error;
    auto plane = host::LoadRegistryFile(folder.Write("registry.plist", kGoodRegistry), &error);
    ASSERT_TRUE(plane) << error;
    const iokit::Entry root = plane->Root();
    EXPECT_EQ("IORegistryEntry", root.ClassName());
    EXPECT_EQ("Root", root.Name());
    ASSERT_EQ(2u, root.Children().size());
    EXPECT_EQ("AppleUSBEHCI", root.Children()[1].ClassName());
    EXPECT_EQ("", root.Children()[1].Name());

    const iokit::Entry pci = root.Children()[0];
    EXPECT_EQ(root, pci.Parent());
    EXPECT_EQ(nullptr, pci.Property(CFSTR("IORegistryEntryChildren")))
        << "structure keys are not properties";
    CFTypeRef busID = pci.Property(CFSTR("AAPL,bus-id"));
    ASSERT_TRUE(busID && CFGetTypeID(busID) == CFDataGetTypeID());
    // Only the decoded length is checked, which shows the data element is stored as bytes rather
    // than text.
    EXPECT_EQ(4, CFDataGetLength(static_cast<CFDataRef>(busID)));

    ASSERT_EQ(1u, pci.Children().size());
    const iokit::Entry driver = pci.Children()[0];
    EXPECT_TRUE(driver.ConformsTo("IOBlockStorageDriver"));
    EXPECT_FALSE(driver.ConformsTo("IOPCIDevice"));
    EXPECT_EQ(nullptr, driver.Property(CFSTR("IOObjectClass")));
    auto unit = static_cast<CFNumberRef>(driver.Property(CFSTR("unit number")));
    ASSERT_TRUE(unit);
    // size="32" yields a 32-bit number, while an integer without the attribute is expected to come
    // back as 64-bit and hold kWorkedDriveBytes exactly.
    EXPECT_EQ(kCFNumberSInt32Type, CFNumberGetType(unit));
    auto size = static_cast<CFNumberRef>(driver.Property(CFSTR("Size")));
    ASSERT_TRUE(size);
    EXPECT_EQ(kCFNumberSInt64Type, CFNumberGetType(size));
    SInt64 bytes = 0;
    CFNumberGetValue(size, kCFNumberSInt64Type, &bytes);
    EXPECT_EQ(kWorkedDriveBytes, bytes);
    EXPECT_EQ(kCFBooleanTrue, driver.Property(CFSTR("Whole")));
    CFTypeRef protocol = driver.Property(CFSTR("Protocol Characteristics"));
    ASSERT_TRUE(protocol && CFGetTypeID(protocol) == CFDictionaryGetTypeID());
}

struct BadFile {
    const char* what;
    std::string text;    // the file; empty: no file at all
    const char* message; // a part of the one-line message besides the path
};

// An entry is named in messages by a path from "root". Each step past the root is the entry's
// name, if it has one, then its 1-based place among its siblings, as in "root/pci (child 1)/(child
// 1)". Superclass items, by contrast, are numbered from 0.
TEST(RegistryFileTest, ABadFileGivesNoRegistryAndOneLineNamingFileAndPlace) {
    const std::string entry = "<dict><key>IOObjectClass</key><string>IOService</string>";
    // The shared entry fragment is left open, so each case can add keys before closing it.
    const BadFile cases[] = {
        {"missing file", "", "cannot be read"},
        {"malformed XML",
         std::string(kHeader) + "<dict>\n<key>IOObjectClass</key>\n<string>X</dict>\n</plist>\n",
         "line 5"},
        {"not a plist", "just text\n", "line 1"},
        {"top level is neither an entry nor an array of entries",
         std::string(kHeader) + "<string>x</string>\n</plist>\n",
         "entry root: is not a dictionary"},
        {"no class",
         std::string(kHeader) + "<dict><key>Size</key><integer>1</integer></dict></plist>",
         "entry root: has no \"IOObjectClass\""},
        {"class is not a string",
         std::string(kHeader) + "<dict><key>IOObjectClass</key><integer>1</integer></dict></plist>",
         "\"IOObjectClass\" is not a class name"},
        {"class is empty",
         std::string(kHeader) + "<dict><key>IOObjectClass</key><string></string></dict></plist>",
         "\"IOObjectClass\" is not a class name"},
        {"children is not an array",
         std::string(kHeader) + entry + "<key>IORegistryEntryChildren</key>" + entry +
             "</dict></dict></plist>",
         "\"IORegistryEntryChildren\" is not an array"},
        {"a child is not a dictionary",
         std::string(kHeader) + entry + "<key>IORegistryEntryName</key><string>Root</string>" +
             "<key>IORegistryEntryChildren</key><array>" + entry +
             "<key>IORegistryEntryName</key><string>pci</string></dict><string>x</string>"
             "</array></dict></plist>",
         "entry root/(child 2): is not a dictionary"},
        {"a grandchild without class",
         std::string(kHeader) + entry + "<key>IORegistryEntryChildren</key><array>" + entry +
             "<key>IORegistryEntryName</key><string>pci</string>"
             "<key>IORegistryEntryChildren</key><array><dict/></array></dict></array></dict></"
             "plist>",
         "entry root/pci (child 1)/(child 1): has no \"IOObjectClass\""},
        {"a name that holds a line end, told on one line",
         std::string(kHeader) + entry + "<key>IORegistryEntryChildren</key><array>" + entry +
             "<key>IORegistryEntryName</key><string>pci&#10;bus</string>"
             "<key>IORegistryEntryChildren</key><array><dict/></array></dict></array></dict></"
             "plist>",
         "entry root/pci bus (child 1)/(child 1): has no \"IOObjectClass\""},
        {"superclasses hold a number",
         std::string(kHeader) + entry +
             "<key>IOSuperclasses</key><array><integer>3</integer></array></dict></plist>",
         "\"IOSuperclasses\" item 0 is not a class name"},
        // The plane is read in one pass, but its first fault is still the
        // first in the plane's order, and the file's own faults come first.
        {"an entry whose class comes after a faulty child",
         std::string(kHeader) + "<dict><key>IORegistryEntryChildren</key><array><dict/></array>" +
             "<key>IOObjectClass</key><integer>1</integer></dict></plist>",
         "entry root: \"IOObjectClass\" is not a class name"},
        {"a child named after its children",
         std::string(kHeader) + entry + "<key>IORegistryEntryChildren</key><array>" +
             "<dict><key>IORegistryEntryChildren</key><array><dict/></array>" +
             "<key>IORegistryEntryName</key><string>pci</string>" +
             "<key>IOObjectClass</key><string>IOPCIDevice</string></dict></array></dict></plist>",
         "entry root/pci (child 1)/(child 1): has no \"IOObjectClass\""},
        {"malformed XML after a faulty entry",
         std::string(kHeader) + "<dict/>\n<!-- -- -->\n</plist>\n", "line 4"},
        {"a key twice in an entry",
         std::string(kHeader) + entry +
             "\n<key>IOObjectClass</key><string>B</string></dict></plist>",
         "line 4: <key> \"IOObjectClass\" appears twice"},
        {"name is not a string",
         std::string(kHeader) + entry + "<key>IORegistryEntryName</key><true/></dict></plist>",
         "\"IORegistryEntryName\" is not a string"},
    };
    // Each case gets a new folder. Empty text means nothing is written, so the path names a file
    // that does not exist.
    for (const auto& c : cases) {
        TempFolder folder;
        std::string path =
            c.text.empty() ? folder / "registry.plist" : folder.Write("registry.plist", c.text);
        std::string error;
        EXPECT_EQ(nullptr, host::LoadRegistryFile(path, &error)) << c.what;
        // rfind from position 0 returns 0 only when the error begins with "<path>: ".
        EXPECT_EQ(0u, error.rfind(path + ": ", 0)) << c.what << ": " << error;
        EXPECT_NE(std::string::npos, error.find(c.message)) << c.what << ": " << error;
        // Even a name holding a line end, as in the "pci&#10;bus" case, must leave the message on
        // one line; that name is expected to appear with a space.
        EXPECT_EQ(std::string::npos, error.find('\n')) << c.what << ": " << error;
    }
}

TEST(RegistryFileTest, OnlyARegularFileWithinTheRegistryBoundIsRead) {
    TempFolder folder;
    const std::string path = folder / "registry.plist";
    // The vector holds each SpecialFileAt made by a case until the test ends, so it is not
    // destroyed when the case's lambda returns.
    std::vector<std::unique_ptr<SpecialFileAt>> specials;
    struct Case {
        std::string what;
        std::function<void()> make; // puts the case's file at path
        std::string error;          // after "<path>: "
    };
    std::vector<Case> cases;
    for (SpecialFile kind : SpecialFiles())
        cases.push_back(
            {NameOf(kind),
             [&, kind] { specials.push_back(std::make_unique<SpecialFileAt>(kind, path)); },
             "cannot be read: not a regular file"});
    // This case runs last and first removes whatever special file the previous case left at the
    // path.
    cases.push_back({"a file beyond 256 MiB",
                     [&] {
                         std::filesystem::remove(path);
                         std::ofstream(path).close();
                         // The file is one byte over the bound without writing its content. The
                         // expected message gives the bound as 268435456 bytes, which is 256 MiB
                         // (256 × 1024 × 1024).
                         std::filesystem::resize_file(path, kRegistryFileMaxBytes + 1);
                     },
                     "cannot be read: larger than 268435456 bytes"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        std::string error;
        std::shared_ptr<iokit::Plane> root;
        // Timing the load requires the refusal to come from the file's kind or size, before any
        // read that could stall or take long.
        auto took = TimeOf([&] { root = host::LoadRegistryFile(path, &error); });
        EXPECT_LT(took, kPromptAnswer);
        EXPECT_EQ(root, nullptr);
        EXPECT_EQ(error, path + ": " + c.error);
    }
}

TEST(RegistryFileTest, ARegistryFileMayBeFarLargerThanOtherPropertyLists) {
    // A real machine's registry file is up to 14 MB, a test host's up to 26.
    std::string text = kGoodRegistry;
    // The padding is one MiB of spaces beyond the small-list bound. It goes before the first
    // `<dict>`, after the plist tag, where whitespace is allowed, so the list stays valid while
    // the file exceeds that bound.
    const size_t padding = kSmallPropertyListFileMaxBytes + (1 << 20);
    text.insert(text.find("<dict>"), std::string(padding, ' '));
    TempFolder folder;
    std::string error;
    auto plane = host::LoadRegistryFile(folder.Write("registry.plist", text), &error);
    ASSERT_TRUE(plane) << error;
    EXPECT_EQ(2u, plane->Root().Children().size());
}

// 300 nested entries plus an innermost leaf make 301 levels. Only a null result and some error are
// required, not a particular message.
TEST(RegistryFileTest, AnAbsurdlyDeepPlaneIsRefusedNotFollowedToTheEnd) {
    std::string text = kHeader;
    const int depth = 300;
    for (int i = 0; i < depth; ++i)
        text += "<dict><key>IOObjectClass</key><string>IOService</string>"
                "<key>IORegistryEntryChildren</key><array>";
    text += "<dict><key>IOObjectClass</key><string>IOService</string></dict>";
    for (int i = 0; i < depth; ++i)
        text += "</array></dict>";
    text += "</plist>";
    TempFolder folder;
    std::string error;
    EXPECT_EQ(nullptr, host::LoadRegistryFile(folder.Write("registry.plist", text), &error));
    EXPECT_FALSE(error.empty());
}

// What `ioreg -a -r` prints: the entries below the root, as an array.
TEST(RegistryFileTest, AnArrayOfEntriesBecomesTheChildrenOfARoot) {
    // The array form has no root element in the file, so the plane gets a root of class
    // IORegistryEntry, and every array item becomes its child.
    const std::string text = std::string(kHeader) +
                             "<array><dict><key>IOObjectClass</key><string>A</string></dict>"
                             "<dict><key>IOObjectClass</key><string>B</string></dict></array>"
                             "</plist>";
    TempFolder folder;
    std::string error;
    auto plane = host::LoadRegistryFile(folder.Write("registry.plist", text), &error);
    ASSERT_TRUE(plane) << error;
    const iokit::Entry root = plane->Root();
    EXPECT_EQ(root.ClassName(), "IORegistryEntry");
    ASSERT_EQ(root.Children().size(), 2u);
    EXPECT_EQ(root.Children()[1].ClassName(), "B");
    EXPECT_EQ(root.Children()[1].Parent(), root);

    const std::string bad = std::string(kHeader) + "<array><dict/></array></plist>";
    EXPECT_FALSE(host::LoadRegistryFile(folder.Write("bad.plist", bad), &error));
    // Entry paths in the array form still start from "root", with the first array item as child 1.
    EXPECT_NE(error.find("entry root/(child 1): has no \"IOObjectClass\""), std::string::npos)
        << error;
}

TEST(RegistryFileTest, EveryRealMacsRegistryLoads) {
    // IOREG_SAMPLES_DIR is given at build time. Without that folder the test is skipped rather
    // than failed.
    const std::filesystem::path samples = IOREG_SAMPLES_DIR;
    if (!std::filesystem::is_directory(samples))
        GTEST_SKIP() << "no registries of real Macs at " << samples;
    int loaded = 0;
    // Both the folder and its "xml" subfolder are read. Only .plist and .xml files count, and at
    // least ten must load with an empty error.
    for (const std::filesystem::path& folder : {samples, samples / "xml"}) {
        for (const auto& file : std::filesystem::directory_iterator(folder)) {
            const std::string extension = file.path().extension().string();
            if (extension != ".plist" && extension != ".xml")
                continue;
            std::string error;
            auto root = host::LoadRegistryFile(file.path().string(), &error);
            EXPECT_TRUE(root) << error;
            EXPECT_EQ(error, "") << file.path();
            loaded += root != nullptr;
        }
    }
    EXPECT_GE(loaded, 10);
}

TEST(RegistryFileTest, AHundredThousandEntriesLoad) {
    constexpr int kEntries = 100'000;
    // One root holds every entry as a direct child, each with a name e0, e1, … and a Size equal to
    // its index.
    std::string text = std::string(kHeader) +
                       "<dict><key>IOObjectClass</key><string>IORegistryEntry</string>"
                       "<key>IORegistryEntryChildren</key><array>\n";
    for (int i = 0; i < kEntries; ++i)
        text += "<dict><key>IOObjectClass</key><string>IOService</string>"
                "<key>IORegistryEntryName</key><string>e" +
                std::to_string(i) + "</string><key>Size</key><integer>" + std::to_string(i) +
                "</integer></dict>\n";
    text += "</array></dict></plist>\n";
    TempFolder folder;
    std::string error;
    auto plane = host::LoadRegistryFile(folder.Write("registry.plist", text), &error);
    ASSERT_TRUE(plane) << error;
    const auto entries = plane->Root().Children();
    ASSERT_EQ(entries.size(), size_t(kEntries));
    // The last entry is number 99999, so its name is "e99999" and its Size is kEntries - 1, which
    // is 99999.
    EXPECT_EQ(entries.back().Name(), "e99999");
    // A value is read from the file when it is asked for.
    SInt64 size = 0;
    auto number = static_cast<CFNumberRef>(entries.back().Property(CFSTR("Size")));
    ASSERT_TRUE(number && CFNumberGetValue(number, kCFNumberSInt64Type, &size));
    EXPECT_EQ(size, kEntries - 1);
}

} // namespace
