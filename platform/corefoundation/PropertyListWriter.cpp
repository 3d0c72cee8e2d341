// Writing XML property lists as the Mac writes them.
#include "platform/corefoundation/PropertyList.h"
#include "platform/corefoundation/PropertyListText.h"

#include "platform/corefoundation/CFHelpers.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using plist::Quoted;

// Stores the message only when the caller passed somewhere to put it, so every error path can call
// this whether or not an error string was asked for.
void Report(std::string* error, std::string message) {
    if (error != nullptr)
        *error = std::move(message);
}

// Maps a value's Core Foundation type to the wording used in error messages; a type not listed
// here ends in the last, generic phrase.
std::string TypeName(CFTypeRef value) {
    CFTypeID type = CFGetTypeID(value);
    if (value == nullptr)
        return "a null value";
    if (type == CFStringGetTypeID())
        return "a string";
    if (type == CFNumberGetTypeID())
        return "a number";
    if (type == CFDataGetTypeID())
        return "a data object";
    if (type == CFBooleanGetTypeID())
        return "a boolean";
    if (type == CFDictionaryGetTypeID())
        return "a dictionary";
    if (type == CFArrayGetTypeID())
        return "an array";
    if (type == CFURLGetTypeID())
        return "a URL";
    if (type == CFBundleGetTypeID())
        return "a bundle";
    return "an object of unknown type";
}

// XML 1.0 carries no control characters other than tab, line feed and return.
bool XMLCanCarry(std::string_view text) {
    // Bytes of 0x80 and above pass through, so multi-byte UTF-8 characters are never refused here.
    for (unsigned char c : text) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    return true;
}

// Written after the XML declaration and before the plist element, fixing the header every document
// starts with.
constexpr char kDocumentType[] = "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                 "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

// The bytes in base64, without line breaks.
std::string Base64(const UInt8* bytes, size_t length) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Each 3 input bytes, or fewer at the end, become 4 characters; for example 5 bytes reserve (5
    // + 2) / 3 * 4 = 8 characters.
    text.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        // The last group may hold 1 or 2 bytes; the missing low bytes stay zero in the 24-bit
        // group.
        const size_t left = std::min<size_t>(3, length - i);
        UInt32 group = UInt32(bytes[i]) << 16;
        if (left > 1)
            group |= UInt32(bytes[i + 1]) << 8;
        if (left > 2)
            group |= bytes[i + 2];
        // A group of left bytes yields left + 1 real digits, and the rest is padding; for example
        // 1 byte gives two digits and "==", 2 bytes give three digits and "=".
        for (size_t digit = 0; digit < 4; ++digit)
            text += digit <= left ? kDigits[(group >> (18 - 6 * digit)) & 0x3F] : '=';
    }
    return text;
}

// Writes a value tree as the text of an XML property list: one element a
// line, indented by tabs, the five characters XML reserves as references.
class TreeWriter {
  public:
    // Dispatches on the Core Foundation type and recurses through containers; the first failure
    // stops the whole walk and leaves its message in error_.
    bool Write(CFTypeRef value, int depth) {
        CFTypeID type = CFGetTypeID(value);
        if (type == CFStringGetTypeID())
            return WriteText(depth, "string", cf::ToUTF8(static_cast<CFStringRef>(value)));
        if (type == CFNumberGetTypeID())
            return WriteNumber(depth, static_cast<CFNumberRef>(value));
        if (type == CFBooleanGetTypeID())
            return Line(depth, CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "<true/>"
                                                                                   : "<false/>");
        if (type == CFDataGetTypeID())
            return WriteData(depth, static_cast<CFDataRef>(value));
        if (type == CFDictionaryGetTypeID())
            return WriteDictionary(depth, static_cast<CFDictionaryRef>(value));
        if (type == CFArrayGetTypeID())
            return WriteArray(depth, static_cast<CFArrayRef>(value));
        // Any type without a branch above, such as a URL or bundle, ends the write here.
        return Fail(TypeName(value) + " cannot be written in a property list");
    }

    // Gives mutable access so the caller can write the header before the tree and the closing tag
    // after it.
    std::string& xml() { return xml_; }
    const std::string& error() const { return error_; }

  private:
    bool Fail(std::string what) {
        error_ = std::move(what);
        return false;
    }

    // Indents by one tab per depth level, so depth 1 puts the top value one tab inside the plist
    // element.
    bool Line(int depth, std::string_view text) {
        xml_.append(size_t(depth), '\t');
        xml_ += text;
        xml_ += '\n';
        return true;
    }

    // <element>text</element>, the text escaped.
    bool WriteText(int depth, std::string_view element, std::string_view text) {
        // Checked before escaping so a refused string adds nothing to the output.
        if (!XMLCanCarry(text))
            return Fail("the string " + Quoted(text) +
                        " holds a control character that XML cannot carry");
        std::string line = "<" + std::string(element) + ">";
        for (char c : text) {
            switch (c) {
            case '<':
                line += "&lt;";
                break;
            case '>':
                line += "&gt;";
                break;
            case '&':
                line += "&amp;";
                break;
            case '\r': // kept through the reader's line-end normalisation
                line += "&#13;";
                break;
            default:
                line += c;
            }
        }
        return Line(depth, line + "</" + std::string(element) + ">");
    }

    bool WriteNumber(int depth, CFNumberRef number) {
        // Zero-filled and written only up to size - 1, so the last byte always stays the
        // terminator that std::string(text.data()) relies on.
        std::array<char, 32> text{};
        if (CFNumberIsFloatType(number)) {
            Float64 value = 0;
            CFNumberGetValue(number, kCFNumberFloat64Type, &value);
            // std::to_chars writes the shortest text that reads back to the same double.
            std::to_chars(text.data(), text.data() + text.size() - 1, value);
            return Line(depth, "<real>" + std::string(text.data()) + "</real>");
        }
        SInt64 value = 0;
        CFNumberGetValue(number, kCFNumberSInt64Type, &value);
        std::to_chars(text.data(), text.data() + text.size() - 1, value);
        // A number held in fewer than 64 bits records its width, for example a 4-byte number
        // becomes integer size="32"; 64-bit numbers carry no attribute.
        const CFIndex bits = CFNumberGetByteSize(number) * 8;
        const std::string size = bits < 64 ? " size=\"" + std::to_string(bits) + "\"" : "";
        return Line(depth, "<integer" + size + ">" + std::string(text.data()) + "</integer>");
    }

    bool WriteData(int depth, CFDataRef data) {
        const auto length = static_cast<size_t>(CFDataGetLength(data));
        // Empty data is written as a self-closing element rather than an empty pair.
        if (length == 0)
            return Line(depth, "<data/>");
        return Line(depth, "<data>" + Base64(CFDataGetBytePtr(data), length) + "</data>");
    }

    bool WriteDictionary(int depth, CFDictionaryRef dict) {
        auto count = static_cast<size_t>(CFDictionaryGetCount(dict));
        if (count == 0)
            return Line(depth, "<dict/>");
        std::vector<const void*> keys(count), values(count);
        // Keys are written in the order the dictionary hands them back; no sorting is done here.
        CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
        Line(depth, "<dict>");
        for (size_t i = 0; i < count; ++i) {
            // Only string keys can be written, so a dictionary with any other key fails the whole
            // document.
            if (CFGetTypeID(keys[i]) != CFStringGetTypeID())
                return Fail("a dictionary key is " + TypeName(keys[i]) + ", not a string");
            // Each key line is followed at once by its value at the same depth, the pairing a
            // reader expects.
            if (!WriteText(depth + 1, "key", cf::ToUTF8(static_cast<CFStringRef>(keys[i]))) ||
                !Write(values[i], depth + 1))
                return false;
        }
        return Line(depth, "</dict>");
    }

    bool WriteArray(int depth, CFArrayRef array) {
        if (CFArrayGetCount(array) == 0)
            return Line(depth, "<array/>");
        Line(depth, "<array>");
        // The count is read again on every pass; elements keep their array order.
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
            if (!Write(CFArrayGetValueAtIndex(array, i), depth + 1))
                return false;
        }
        return Line(depth, "</array>");
    }

    std::string xml_;
    std::string error_;
};

} // namespace

bool WritePropertyListToXMLData(CFPropertyListRef plist, std::string* xml, std::string* error) {
    // Checked here because Write would otherwise be handed a null value.
    if (plist == nullptr) {
        Report(error, "a null value cannot be written in a property list");
        return false;
    }
    TreeWriter tree;
    tree.xml() = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + kDocumentType +
                 "<plist version=\"1.0\">\n";
    // The top value starts at depth 1, one tab in from the plist element.
    if (!tree.Write(plist, 1)) {
        Report(error, tree.error());
        return false;
    }
    tree.xml() += "</plist>\n";
    // On failure *xml is left untouched; the partly written text is discarded with the writer.
    if (xml != nullptr)
        *xml = std::move(tree.xml());
    return true;
}

bool WritePropertyListToXMLFile(CFPropertyListRef plist, const char* path, std::string* error) {
    std::string xml;
    if (!WritePropertyListToXMLData(plist, &xml, error))
        return false;
    // Writes a sibling file first and renames it over the path only after a complete write and
    // close, so an existing file is not left half overwritten.
    std::string temporary = std::string(path) + ".new";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        Report(error, std::string(path) + ": cannot be written: " + std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(xml.data(), 1, xml.size(), file) == xml.size();
    // Saved at once, because fclose below may change errno.
    int fault = errno;
    // A close failure replaces the saved error only when the write itself succeeded, so the first
    // error is the one reported.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        fault = errno;
    }
    if (ok && std::rename(temporary.c_str(), path) != 0) {
        ok = false;
        fault = errno;
    }
    if (!ok) {
        // The partial sibling file is deleted so a failed write leaves nothing behind.
        std::remove(temporary.c_str());
        Report(error, std::string(path) + ": cannot be written: " + std::strerror(fault));
        return false;
    }
    return true;
}
