// Writing XML property lists through libxml2's text writer.
#include "platform/corefoundation/PropertyList.h"
#include "platform/corefoundation/PropertyListText.h"

#include "platform/corefoundation/CFHelpers.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <libxml/xmlwriter.h>
#include <memory>
#include <vector>

namespace {

using plist::Quoted;

void Report(std::string* error, std::string message) {
    if (error != nullptr)
        *error = std::move(message);
}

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
    for (unsigned char c : text) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    return true;
}

constexpr char kDocumentType[] = "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                 "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

class TreeWriter {
  public:
    explicit TreeWriter(xmlTextWriter* writer) : writer_(writer) {}

    bool Write(CFTypeRef value) {
        CFTypeID type = CFGetTypeID(value);
        if (type == CFStringGetTypeID())
            return WriteString("string", cf::ToUTF8(static_cast<CFStringRef>(value)));
        if (type == CFNumberGetTypeID())
            return WriteNumber(static_cast<CFNumberRef>(value));
        if (type == CFBooleanGetTypeID())
            return WriteEmptyElement(CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "true"
                                                                                         : "false");
        if (type == CFDataGetTypeID())
            return WriteData(static_cast<CFDataRef>(value));
        if (type == CFDictionaryGetTypeID())
            return WriteDictionary(static_cast<CFDictionaryRef>(value));
        if (type == CFArrayGetTypeID())
            return WriteArray(static_cast<CFArrayRef>(value));
        return Fail(TypeName(value) + " cannot be written in a property list");
    }

    bool Ok(int result) {
        if (result < 0 && error_.empty())
            error_ = "the XML writer failed";
        return result >= 0;
    }

    const std::string& error() const { return error_; }

  private:
    bool Fail(std::string what) {
        error_ = std::move(what);
        return false;
    }

    bool WriteEmptyElement(const char* element) {
        return Ok(xmlTextWriterStartElement(writer_, BAD_CAST element)) &&
               Ok(xmlTextWriterEndElement(writer_));
    }

    bool WriteString(const char* element, const std::string& text) {
        if (!XMLCanCarry(text))
            return Fail("the string " + Quoted(text) +
                        " holds a control character that XML cannot carry");
        return Ok(xmlTextWriterWriteElement(writer_, BAD_CAST element, BAD_CAST text.c_str()));
    }

    bool WriteNumber(CFNumberRef number) {
        std::array<char, 32> text{};
        if (CFNumberIsFloatType(number)) {
            Float64 value = 0;
            CFNumberGetValue(number, kCFNumberFloat64Type, &value);
            std::to_chars(text.data(), text.data() + text.size() - 1, value);
            return Ok(xmlTextWriterWriteElement(writer_, BAD_CAST "real", BAD_CAST text.data()));
        }
        SInt64 value = 0;
        CFNumberGetValue(number, kCFNumberSInt64Type, &value);
        std::to_chars(text.data(), text.data() + text.size() - 1, value);
        if (!Ok(xmlTextWriterStartElement(writer_, BAD_CAST "integer")))
            return false;
        CFIndex bits = CFNumberGetByteSize(number) * 8;
        if (bits < 64 && !Ok(xmlTextWriterWriteAttribute(writer_, BAD_CAST "size",
                                                         BAD_CAST std::to_string(bits).c_str())))
            return false;
        return Ok(xmlTextWriterWriteString(writer_, BAD_CAST text.data())) &&
               Ok(xmlTextWriterEndElement(writer_));
    }

    bool WriteData(CFDataRef data) {
        auto length = CFDataGetLength(data);
        if (length > INT_MAX)
            return Fail("a data object of " + std::to_string(length) + " bytes is too long");
        // The base64 writer takes no empty run of bytes: empty data is <data/>.
        return Ok(xmlTextWriterStartElement(writer_, BAD_CAST "data")) &&
               (length == 0 || Ok(xmlTextWriterWriteBase64(
                                   writer_, reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                                   0, static_cast<int>(length)))) &&
               Ok(xmlTextWriterEndElement(writer_));
    }

    bool WriteDictionary(CFDictionaryRef dict) {
        auto count = static_cast<size_t>(CFDictionaryGetCount(dict));
        std::vector<const void*> keys(count), values(count);
        CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
        if (!Ok(xmlTextWriterStartElement(writer_, BAD_CAST "dict")))
            return false;
        for (size_t i = 0; i < count; ++i) {
            if (CFGetTypeID(keys[i]) != CFStringGetTypeID())
                return Fail("a dictionary key is " + TypeName(keys[i]) + ", not a string");
            if (!WriteString("key", cf::ToUTF8(static_cast<CFStringRef>(keys[i]))) ||
                !Write(values[i]))
                return false;
        }
        return Ok(xmlTextWriterEndElement(writer_));
    }

    bool WriteArray(CFArrayRef array) {
        if (!Ok(xmlTextWriterStartElement(writer_, BAD_CAST "array")))
            return false;
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
            if (!Write(CFArrayGetValueAtIndex(array, i)))
                return false;
        }
        return Ok(xmlTextWriterEndElement(writer_));
    }

    xmlTextWriter* writer_;
    std::string error_;
};

} // namespace

bool WritePropertyListToXMLData(CFPropertyListRef plist, std::string* xml, std::string* error) {
    std::unique_ptr<xmlBuffer, void (*)(xmlBuffer*)> buffer(xmlBufferCreate(), xmlBufferFree);
    if (!buffer) {
        Report(error, "out of memory");
        return false;
    }
    std::unique_ptr<xmlTextWriter, void (*)(xmlTextWriter*)> writer(
        xmlNewTextWriterMemory(buffer.get(), 0), xmlFreeTextWriter);
    if (!writer) {
        Report(error, "out of memory");
        return false;
    }
    TreeWriter tree(writer.get());
    bool written =
        tree.Ok(xmlTextWriterSetIndent(writer.get(), 1)) &&
        tree.Ok(xmlTextWriterSetIndentString(writer.get(), BAD_CAST "\t")) &&
        tree.Ok(xmlTextWriterStartDocument(writer.get(), "1.0", "UTF-8", nullptr)) &&
        tree.Ok(xmlTextWriterWriteRaw(writer.get(), BAD_CAST kDocumentType)) &&
        tree.Ok(xmlTextWriterStartElement(writer.get(), BAD_CAST "plist")) &&
        tree.Ok(xmlTextWriterWriteAttribute(writer.get(), BAD_CAST "version", BAD_CAST "1.0")) &&
        tree.Write(plist) && tree.Ok(xmlTextWriterEndDocument(writer.get()));
    if (!written) {
        Report(error, tree.error());
        return false;
    }
    writer.reset(); // flushes into the buffer
    if (xml != nullptr)
        xml->assign(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                    static_cast<size_t>(xmlBufferLength(buffer.get())));
    return true;
}

bool WritePropertyListToXMLFile(CFPropertyListRef plist, const char* path, std::string* error) {
    std::string xml;
    if (!WritePropertyListToXMLData(plist, &xml, error))
        return false;
    std::string temporary = std::string(path) + ".new";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        Report(error, std::string(path) + ": cannot be written: " + std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(xml.data(), 1, xml.size(), file) == xml.size();
    int fault = errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        fault = errno;
    }
    if (ok && std::rename(temporary.c_str(), path) != 0) {
        ok = false;
        fault = errno;
    }
    if (!ok) {
        std::remove(temporary.c_str());
        Report(error, std::string(path) + ": cannot be written: " + std::strerror(fault));
        return false;
    }
    return true;
}
