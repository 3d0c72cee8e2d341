#include "platform/corefoundation/PropertyList.h"
#include "platform/corefoundation/CFHelpers.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkedExample.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using cf::Owned;
using OwnedPlist = Owned<CFPropertyListRef>;

// A document whose single value starts on line 3.
std::string Document(const std::string& value) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + value +
           "\n</plist>\n";
}

OwnedPlist Read(const std::string& xml, std::string* error = nullptr) {
    std::string ignored;
    // The reader is always handed a non-null error string; when the caller passes none, the
    // message lands in ignored and is dropped. The result follows the Create rule, so Owned takes
    // its one reference.
    return OwnedPlist(CreatePropertyListFromXMLData(xml, error != nullptr ? error : &ignored));
}

CFTypeRef ValueOf(CFPropertyListRef dict, const char* key) {
    Owned<CFStringRef> name(cf::CreateString(key));
    // CFDictionaryGetValue follows the Get rule: the value is not retained, lives only as long as
    // dict, and is null for an absent key. The temporary key string is released on return.
    return CFDictionaryGetValue(static_cast<CFDictionaryRef>(dict), name.get());
}

TEST(PropertyListReader, EveryKindOfValue) {
    std::string error;
    // The <data> base64 is split over two indented lines: "AAAA" yields three zero bytes and
    // "AQ==" one byte 1, so the value is four bytes with byte 3 equal to 1. The name mixes a named
    // entity and a decimal reference, and 233 arrives as the UTF-8 pair C3 A9.
    auto plist = Read(Document(R"(<dict>
	<key>IOObjectClass</key>
	<string>IOATABlockStorageDevice &amp; caf&#233;</string>
	<key>AAPL,bus-id</key>
	<data>
		AAAA
		AQ==
	</data>
	<key>Removable</key>
	<false/>
	<key>Ejectable</key>
	<true/>
	<key>Ratio</key>
	<real>-1.5e3</real>
	<key>Children</key>
	<array>
		<dict/>
		<string></string>
		<data></data>
	</array>
</dict>)"),
                      &error);
    ASSERT_TRUE(plist) << error;
    ASSERT_EQ(CFGetTypeID(plist.get()), CFDictionaryGetTypeID());
    // Six keys: the members of the nested array must not count as entries of the outer dictionary.
    EXPECT_EQ(CFDictionaryGetCount(static_cast<CFDictionaryRef>(plist.get())), 6);

    auto name = static_cast<CFStringRef>(ValueOf(plist.get(), "IOObjectClass"));
    EXPECT_EQ(cf::ToUTF8(name), "IOATABlockStorageDevice & caf\xC3\xA9");

    auto bus = static_cast<CFDataRef>(ValueOf(plist.get(), "AAPL,bus-id"));
    ASSERT_EQ(CFGetTypeID(bus), CFDataGetTypeID());
    ASSERT_EQ(CFDataGetLength(bus), 4);
    EXPECT_EQ(CFDataGetBytePtr(bus)[3], 1);

    EXPECT_EQ(ValueOf(plist.get(), "Removable"), kCFBooleanFalse);
    EXPECT_EQ(ValueOf(plist.get(), "Ejectable"), kCFBooleanTrue);

    auto ratio = static_cast<CFNumberRef>(ValueOf(plist.get(), "Ratio"));
    // The <real> is expected as a Float64 number, with -1.5e3 reading as -1500.
    EXPECT_EQ(CFNumberGetType(ratio), kCFNumberFloat64Type);
    Float64 value = 0;
    CFNumberGetValue(ratio, kCFNumberFloat64Type, &value);
    EXPECT_EQ(value, -1500.0);

    auto children = static_cast<CFArrayRef>(ValueOf(plist.get(), "Children"));
    ASSERT_EQ(CFArrayGetCount(children), 3);
    EXPECT_EQ(CFGetTypeID(CFArrayGetValueAtIndex(children, 0)), CFDictionaryGetTypeID());
    EXPECT_EQ(CFStringGetLength(static_cast<CFStringRef>(CFArrayGetValueAtIndex(children, 1))), 0);
    EXPECT_EQ(CFDataGetLength(static_cast<CFDataRef>(CFArrayGetValueAtIndex(children, 2))), 0);
}

TEST(PropertyListReader, IntegersTakeTheirSizeAndTwosComplement) {
    struct Case {
        const char* element;
        CFNumberType type;
        SInt64 value;
    };
    // Without a size attribute the number is SInt64. With one, the number takes that width and is
    // stored as two's complement, so 0xFF and 255 in 8 bits are both -1 and 0x8000 in 16 bits is
    // -32768. Unsigned text up to 2^64 - 1 is accepted and wraps, so 18446744073709551615 reads as
    // -1. Space around the digits is ignored, and the hex prefix may be 0x or 0X.
    const std::vector<Case> cases = {
        {"<integer>160041885696</integer>", kCFNumberSInt64Type, kWorkedDriveBytes},
        {"<integer>-42</integer>", kCFNumberSInt64Type, -42},
        {"<integer> 7 </integer>", kCFNumberSInt64Type, 7},
        {"<integer>0x1A100000</integer>", kCFNumberSInt64Type, 0x1A100000},
        {"<integer>0Xff</integer>", kCFNumberSInt64Type, 255},
        {"<integer size=\"8\">0xFF</integer>", kCFNumberSInt8Type, -1},
        {"<integer size=\"8\">255</integer>", kCFNumberSInt8Type, -1},
        {"<integer size=\"8\">-128</integer>", kCFNumberSInt8Type, -128},
        {"<integer size=\"16\">0x8000</integer>", kCFNumberSInt16Type, -32768},
        {"<integer size=\"32\">0</integer>", kCFNumberSInt32Type, 0},
        {"<integer size=\"32\">4294967295</integer>", kCFNumberSInt32Type, -1},
        {"<integer size=\"64\">0xFFFFFFFFFFFFFFFF</integer>", kCFNumberSInt64Type, -1},
        {"<integer>18446744073709551615</integer>", kCFNumberSInt64Type, -1},
        {"<integer>-9223372036854775808</integer>", kCFNumberSInt64Type, INT64_MIN},
    };
    for (const Case& c : cases) {
        std::string error;
        auto number = Read(Document(c.element), &error);
        ASSERT_TRUE(number) << c.element << ": " << error;
        EXPECT_EQ(CFNumberGetType(static_cast<CFNumberRef>(number.get())), c.type) << c.element;
        SInt64 value = 0;
        // Every expected value fits SInt64, so reading it back as SInt64 must be exact at every
        // width.
        EXPECT_TRUE(
            CFNumberGetValue(static_cast<CFNumberRef>(number.get()), kCFNumberSInt64Type, &value));
        EXPECT_EQ(value, c.value) << c.element;
    }
}

TEST(PropertyListReader, BadInputGivesOneLineWithTheLineAndTheFault) {
    struct Case {
        std::string value; // starts on line 3
        std::string error;
    };
    const std::vector<Case> cases = {
        {"<integer>12x</integer>", "line 3: <integer> holds \"12x\", which is not a number"},
        {"<integer></integer>", "line 3: <integer> holds \"\", which is not a number"},
        {"<integer>0x</integer>", "line 3: <integer> holds \"0x\", which is not a number"},
        {"<integer>-0x5</integer>", "line 3: <integer> holds \"-0x5\", which is not a number"},
        {"<integer>+5</integer>", "line 3: <integer> holds \"+5\", which is not a number"},
        {"<integer size=\"8\">300</integer>",
         "line 3: <integer size=\"8\"> holds \"300\", which is out of range for 8 bits"},
        {"<integer size=\"8\">-129</integer>",
         "line 3: <integer size=\"8\"> holds \"-129\", which is out of range for 8 bits"},
        {"<integer size=\"16\">0x10000</integer>",
         "line 3: <integer size=\"16\"> holds \"0x10000\", which is out of range for 16 bits"},
        {"<integer>18446744073709551616</integer>",
         "line 3: <integer> holds \"18446744073709551616\", which is out of range for 64 bits"},
        {"<integer size=\"12\">1</integer>",
         "line 3: <integer> has size \"12\"; the size must be 8, 16, 32 or 64"},
        {"<real>1.5.2</real>", "line 3: <real> holds \"1.5.2\", which is not a number"},
        {"<data>AA=A</data>", "line 3: <data> holds \"AA=A\", which is not base64"},
        {"<data>AAE</data>", "line 3: <data> holds \"AAE\", which is not base64"},
        {"<data>A$==</data>", "line 3: <data> holds \"A$==\", which is not base64"},
        {"<dict>\n<key>Size</key>\n<integer>1</integer>\n<key>BSD Name</key>\n</dict>",
         "line 6: <key> \"BSD Name\" has no value"},
        {"<dict>\n<key>a</key>\n<key>b</key>\n<true/>\n</dict>",
         "line 4: <key> \"a\" has no value"},
        {"<dict>\n<string>x</string>\n</dict>",
         "line 4: <dict> holds <string> where a <key> is expected"},
        {"<dict>\n<key>a</key><true/>\n<key>a</key><false/>\n</dict>",
         "line 5: <key> \"a\" appears twice in the <dict>"},
        {"<array>\n<true/>\n<date>2003-01-01T00:00:00Z</date>\n</array>",
         "line 5: unknown element <date>"},
        {"<string>a<b/></string>", "line 3: <string> holds an element <b>"},
        {"<array>\nloose\n</array>",
         "line 4: <array> holds the text \"loose\" outside any element"},
        {"<array>\n<true/>\n\n  loose\n\n</array>",
         "line 6: <array> holds the text \"loose\" outside any element"},
        {"<true>yes</true>", "line 3: <true/> holds the text \"yes\""},
        {"<key>a</key>", "line 3: <key> outside a <dict>"},
        {"", "line 2: <plist> holds no value"},
        {"<true/>\n<false/>", "line 4: <plist> holds more than one value"},
        {"<dict>\n<key>a</key>\n<string>x</dict>",
         "line 5: malformed XML: Opening and ending tag mismatch: string line 5 and dict"},
    };
    for (const Case& c : cases) {
        std::string error;
        // EXPECT_FALSE tests whether the Owned is empty: a refused document must yield null as
        // well as the message.
        EXPECT_FALSE(Read(Document(c.value), &error)) << c.value;
        EXPECT_EQ(error, c.error) << c.value;
    }

    std::string error;
    EXPECT_FALSE(Read("<?xml version=\"1.0\"?>\n<dict/>\n", &error));
    EXPECT_EQ(error, "line 2: the document is a <dict>, not a <plist>");
    EXPECT_FALSE(Read("", &error));
    // rfind at position 0 checks only the prefix, leaving the rest of the wording open.
    EXPECT_EQ(error.rfind("line 1: malformed XML: ", 0), 0u) << error;
    EXPECT_FALSE(Read("<plist>\n<string>\xFF</string></plist>", &error));
    EXPECT_EQ(error.rfind("line 2: malformed XML: ", 0), 0u) << error;
    // A long text is shortened in the message, which stays on one line.
    EXPECT_FALSE(Read(Document("<integer>12\n" + std::string(100, '9') + "</integer>"), &error));
    // The newline inside the text is shown as a space, and the text is cut after 39 characters
    // ("12 " and 36 nines) with "..." appended, so the message stays on one line.
    EXPECT_EQ(error, "line 3: <integer> holds \"12 " + std::string(36, '9') +
                         "...\", which is not a number");
}

TEST(PropertyListReader, WhatTheMacWritesAndXMLAllowsIsRead) {
    struct Case {
        const char* what;
        std::string document;
        std::string text; // the <string> the document holds
    };
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string doctype = "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    // Each document must read as one string. Bytes 0x01, 0x1B and 0x7F pass through, and the five
    // entities and the decimal and hex references decode, U+263A to three UTF-8 bytes and U+1F600
    // to four. CDATA keeps its markup literally, while comments and processing instructions
    // vanish. CR LF and a lone CR both become LF. A byte order mark, the Mac's DOCTYPE and a
    // missing declaration are all accepted.
    const Case cases[] = {
        {"control characters as the Mac writes them", Document("<string>a\x01\x1B\x7F</string>"),
         "a\x01\x1B\x7F"},
        {"the five entities and character references",
         Document("<string>&lt;&gt;&amp;&quot;&apos;&#65;&#x263A;&#x1F600;</string>"),
         "<>&\"'A\xE2\x98\xBA\xF0\x9F\x98\x80"},
        {"CDATA, comments and processing instructions",
         Document("<string>a<![CDATA[<&>]]><!-- no -->b<?pi x?>c</string>"), "a<&>bc"},
        {"line ends made one", Document("<string>a\r\nb\rc</string>"), "a\nb\nc"},
        {"a byte order mark and the Mac's document type",
         "\xEF\xBB\xBF" + header + doctype + "<plist version=\"1.0\"><string>x</string></plist>",
         "x"},
        {"no declaration, comments around",
         "<!-- before --><plist><string>x</string></plist><!-- after -->\n", "x"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto plist = Read(c.document, &error);
        ASSERT_TRUE(plist) << c.what << ": " << error;
        ASSERT_EQ(CFGetTypeID(plist.get()), CFStringGetTypeID()) << c.what;
        EXPECT_EQ(cf::ToUTF8(static_cast<CFStringRef>(plist.get())), c.text) << c.what;
    }
}

// Reading costs what the document's size says: nothing expands beyond the
// text, and what is no property list is refused at its line.
TEST(PropertyListReader, WhatCouldExpandOrIsNoUTF8IsRefusedAtItsLine) {
    // Each entity ten times the one before: a billion characters from a
    // document of a thousand.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [\n<!ENTITY a \"aaaaaaaaaa\">\n";
    // char(level - 1) names the entity just before, so each of b through j is ten references to
    // its predecessor, and &j; would grow geometrically if it were ever expanded.
    for (char level = 'b'; level <= 'j'; ++level) {
        std::string references;
        for (int i = 0; i < 10; ++i)
            references += std::string("&") + char(level - 1) + ";";
        laughs += std::string("<!ENTITY ") + level + " \"" + references + "\">\n";
    }
    laughs += "]>\n<plist><string>&j;</string></plist>\n";
    const std::pair<std::string, std::string> cases[] = {
        {laughs, "line 2: the document type declares entities or elements of its own, which a "
                 "property list does not read"},
        {Document("<string>&nbsp;</string>"),
         "line 3: malformed XML: the entity \"nbsp\" is not defined"},
        {Document("<string>&#0;</string>"),
         "line 3: malformed XML: the character reference \"#0\" names no character"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<plist><string>\xE9</string></plist>",
         "line 1: malformed XML: the document is in the encoding \"ISO-8859-1\"; a property list "
         "is read in UTF-8"},
        {Document(std::string("<string>a\0b</string>", 15)),
         "line 3: malformed XML: the document holds a NUL character"},
        {Document("<string>\xED\xA0\x80</string>"), "line 3: malformed XML: the text is not UTF-8"},
        {Document("<string>a]]>b</string>"),
         "line 3: malformed XML: Sequence ']]>' not allowed in content"},
        {Document("<string>a</string>") + "<plist/>",
         "line 5: malformed XML: Extra content at the end of the document"},
    };
    for (const auto& [document, expected] : cases) {
        std::string error;
        EXPECT_FALSE(Read(document, &error)) << expected;
        EXPECT_EQ(error, expected);
    }
}

TEST(PropertyListReader, ADictionaryOfAnyWidthIsReadWhole) {
    // A hundred thousand pairs in one flat dictionary; the reader must keep them all, with k99999,
    // the last one written, holding 99999.
    constexpr int kKeys = 100'000;
    std::string document = "<plist><dict>";
    for (int i = 0; i < kKeys; ++i)
        document +=
            "<key>k" + std::to_string(i) + "</key><integer>" + std::to_string(i) + "</integer>";
    document += "</dict></plist>";
    std::string error;
    auto plist = Read(document, &error);
    ASSERT_TRUE(plist) << error;
    auto dict = static_cast<CFDictionaryRef>(plist.get());
    ASSERT_EQ(CFDictionaryGetCount(dict), kKeys);
    SInt64 last = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(ValueOf(dict, "k99999")), kCFNumberSInt64Type, &last);
    EXPECT_EQ(last, kKeys - 1);
}

// A dictionary with one value of every kind, numbers of every written width.
OwnedPlist EveryKind() {
    // The CFType callbacks make the dictionary retain its keys and values; dict.release at the end
    // hands its own reference to the caller.
    Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // set consumes one reference to value: the dictionary retains its own, then CFRelease drops
    // the creator's. This is why the booleans and the array are passed through CFRetain.
    auto set = [&](const char* key, CFTypeRef value) {
        Owned<CFStringRef> name(cf::CreateString(key));
        CFDictionarySetValue(dict.get(), name.get(), value);
        CFRelease(value);
    };
    // One value per integer width, with INT64_MIN at the very edge of SInt64; 0.1 and infinity
    // test that a Float64 is written so that it reads back exactly.
    SInt8 s8 = -1;
    SInt16 s16 = -300;
    SInt32 s32 = 0x1A100000;
    SInt64 s64 = INT64_MIN;
    Float64 tenth = 0.1;
    Float64 infinity = INFINITY;
    // All 256 byte values, so the base64 text covers every possible input byte.
    std::vector<UInt8> bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<UInt8>(i);
    set("text", cf::CreateString("Tom & \"Jerry\" <caf\xC3\xA9>\n\tline two"));
    set("empty", cf::CreateString(""));
    set("data", CFDataCreate(kCFAllocatorDefault, bytes.data(), 256));
    set("no data", CFDataCreate(kCFAllocatorDefault, nullptr, 0));
    set("s8", CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt8Type, &s8));
    set("s16", CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt16Type, &s16));
    set("s32", CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &s32));
    set("s64", CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &s64));
    set("tenth", CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat64Type, &tenth));
    set("infinity", CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat64Type, &infinity));
    set("yes", CFRetain(kCFBooleanTrue));
    set("no", CFRetain(kCFBooleanFalse));
    Owned<CFMutableArrayRef> array(
        CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
    Owned<CFMutableArrayRef> empty(
        CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
    // kCFTypeArrayCallBacks retain on append, so array keeps empty alive after empty's Owned
    // releases it at return.
    CFArrayAppendValue(array.get(), empty.get());
    CFArrayAppendValue(array.get(), kCFBooleanTrue);
    set("array", CFRetain(array.get()));
    return OwnedPlist(dict.release());
}

TEST(PropertyListWriter, RoundTripKeepsValuesTypesAndOrder) {
    auto original = EveryKind();
    std::string xml, error;
    ASSERT_TRUE(WritePropertyListToXMLData(original.get(), &xml, &error)) << error;
    EXPECT_NE(xml.find("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"),
              std::string::npos);
    // Narrow integers carry their width as a size attribute, so the reader can restore the type.
    // 0x1A100000 is written as decimal 437256192, and the SInt64 is written with no attribute.
    EXPECT_NE(xml.find("<integer size=\"8\">-1</integer>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<integer size=\"16\">-300</integer>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<integer size=\"32\">437256192</integer>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<integer>-9223372036854775808</integer>"), std::string::npos) << xml;

    auto copy = Read(xml, &error);
    ASSERT_TRUE(copy) << error;
    // Besides CFEqual, the loop below checks that each integer came back in the type it was
    // written in.
    EXPECT_TRUE(CFEqual(original.get(), copy.get()));
    const char* numbers[] = {"s8", "s16", "s32", "s64"};
    const CFNumberType types[] = {kCFNumberSInt8Type, kCFNumberSInt16Type, kCFNumberSInt32Type,
                                  kCFNumberSInt64Type};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CFNumberGetType(static_cast<CFNumberRef>(ValueOf(copy.get(), numbers[i]))),
                  types[i]);

    // The keys are compared position by position in the order each dictionary enumerates them, so
    // the copy must keep the original's key order. count comes from copy, which CFEqual above has
    // already tied to the original.
    CFIndex count = CFDictionaryGetCount(static_cast<CFDictionaryRef>(copy.get()));
    std::vector<const void*> before(count), after(count);
    CFDictionaryGetKeysAndValues(static_cast<CFDictionaryRef>(original.get()), before.data(),
                                 nullptr);
    CFDictionaryGetKeysAndValues(static_cast<CFDictionaryRef>(copy.get()), after.data(), nullptr);
    for (CFIndex i = 0; i < count; ++i)
        EXPECT_TRUE(CFEqual(before[i], after[i])) << i;
}

TEST(PropertyListWriter, FilesAreReplacedWholeAndFaultsNamed) {
    TempFolder folder;
    std::string path = folder / "registry.plist";
    std::string error;
    auto first = EveryKind();
    // The second write must replace the first completely: the file reads back as the single true
    // value, and no ".new" file is left beside it.
    ASSERT_TRUE(WritePropertyListToXMLFile(first.get(), path.c_str(), &error)) << error;
    ASSERT_TRUE(WritePropertyListToXMLFile(kCFBooleanTrue, path.c_str(), &error)) << error;
    OwnedPlist read(CreatePropertyListFromXMLFile(path.c_str(), &error));
    // kCFBooleanTrue is a shared constant, so the reader's true is compared by pointer.
    EXPECT_EQ(read.get(), kCFBooleanTrue) << error;
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));

    std::string missing = folder / "none/registry.plist";
    EXPECT_FALSE(CreatePropertyListFromXMLFile(missing.c_str(), &error));
    // A file error starts with the path, then says whether reading or writing failed, followed by
    // the system's error text.
    EXPECT_EQ(error, missing + ": cannot be read: No such file or directory");
    EXPECT_FALSE(WritePropertyListToXMLFile(kCFBooleanTrue, missing.c_str(), &error));
    EXPECT_EQ(error, missing + ": cannot be written: No such file or directory");

    std::string broken = folder.Write("broken.plist", Document("<integer>x</integer>"));
    EXPECT_FALSE(CreatePropertyListFromXMLFile(broken.c_str(), &error));
    // A parse error from a file is the data reader's message behind the path.
    EXPECT_EQ(error, broken + ": line 3: <integer> holds \"x\", which is not a number");
}

TEST(PropertyListFileReader, TakesOnlyARegularFileWithinItsBound) {
    TempFolder folder;
    const std::string text = Document("<true/>");
    const std::string file = folder.Write("small.plist", text);
    // A folder named like a property list, which must be refused as a directory.
    std::filesystem::create_directory(folder.path() / "folder.plist");
    // Beyond the default bound without a byte written: refused by its size.
    const std::string large = folder / "large.plist";
    std::ofstream(large).close();
    // resize_file makes the file one byte over the default bound without writing any content, so
    // the refusal must come from the size alone.
    std::filesystem::resize_file(large, kSmallPropertyListFileMaxBytes + 1);
    SpecialFileAt fifo(SpecialFile::fifo, folder.path() / "fifo.plist");
    SpecialFileAt zero(SpecialFile::zeroLink, folder.path() / "zero.plist");
    const struct Case {
        const char* what;
        std::string path;
        // A maxBytes of 0 selects the overload with no bound argument, that is the default bound,
        // which the expected error names as 4194304 bytes.
        size_t maxBytes;
        std::string error; // after "<path>: "; empty: read
    } cases[] = {
        {"a file of exactly the bound", file, text.size(), ""},
        {"a file one byte beyond the bound", file, text.size() - 1,
         "cannot be read: larger than " + std::to_string(text.size() - 1) + " bytes"},
        {"a file beyond the default bound", large, 0, "cannot be read: larger than 4194304 bytes"},
        {"a FIFO", fifo.path(), 0, "cannot be read: not a regular file"},
        {"a link to /dev/zero", zero.path(), 0, "cannot be read: not a regular file"},
        {"a folder", folder / "folder.plist", 0, "cannot be read: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        OwnedPlist plist;
        // Each case must answer within kPromptAnswer. A FIFO with no writer, or an endless
        // /dev/zero, would stall or grow without limit if the reader opened and read it before
        // checking its kind.
        auto took = TimeOf([&] {
            plist.reset(c.maxBytes == 0
                            ? CreatePropertyListFromXMLFile(c.path.c_str(), &error)
                            : CreatePropertyListFromXMLFile(c.path.c_str(), &error, c.maxBytes));
        });
        EXPECT_LT(took, kPromptAnswer);
        if (c.error.empty()) {
            EXPECT_EQ(plist.get(), kCFBooleanTrue) << error;
        } else {
            EXPECT_FALSE(plist);
            EXPECT_EQ(error, c.path + ": " + c.error);
        }
    }
}

TEST(PropertyListWriter, RefusesWhatAPropertyListCannotCarry) {
    struct Case {
        OwnedPlist plist;
        std::string error;
    };
    // Each call builds a fresh one-entry dictionary and hands its Create reference to OwnedPlist;
    // the callbacks retain the key and the value.
    auto dictWith = [](CFTypeRef key, CFTypeRef value) {
        CFMutableDictionaryRef dict =
            CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                      &kCFTypeDictionaryValueCallBacks);
        CFDictionarySetValue(dict, key, value);
        return OwnedPlist(dict);
    };
    Owned<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>("/tmp"), 4, true));
    std::vector<Case> cases;
    cases.push_back(
        {dictWith(CFSTR("where"), url.get()), "a URL cannot be written in a property list"});
    cases.push_back(
        {dictWith(kCFBooleanTrue, CFSTR("x")), "a dictionary key is a boolean, not a string"});
    // The expected message shows the text with the control character replaced by a space.
    cases.push_back({OwnedPlist(cf::CreateString("bell\a")),
                     "the string \"bell \" holds a control character that XML cannot carry"});
    for (const Case& c : cases) {
        std::string xml = "untouched", error;
        EXPECT_FALSE(WritePropertyListToXMLData(c.plist.get(), &xml, &error));
        EXPECT_EQ(error, c.error);
        // A refusal must leave the output string exactly as it was.
        EXPECT_EQ(xml, "untouched");
    }
    std::string error;
    // A null value is refused with a message even when the output pointer is null as well.
    EXPECT_FALSE(WritePropertyListToXMLData(nullptr, nullptr, &error));
    EXPECT_EQ(error, "a null value cannot be written in a property list");
}

} // namespace
