/*
 * Reads an XML property list with libxml2 alone and builds the Core Foundation objects it
 * describes. ReadWithLibxml parses the bytes and requires a plist root with exactly one element
 * child. It passes that child to Value, which recurses through dict and array and hands leaf
 * elements to Integer, Real and Data. Malformed input anywhere answers null, never a partial
 * object. Containers under construction are held by cf::Owned, so an early return releases them,
 * and the caller owns the result.
 */
#include "tests/corefoundation/LibxmlOracle.h"

#include "platform/corefoundation/CFHelpers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <libxml/parser.h>
#include <memory>
#include <string>
#include <vector>

namespace oracle {

namespace {

using Owned = cf::Owned<CFTypeRef>;

bool Blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// xmlNodeGetContent allocates its result, which is freed here. A null result gives an empty
// string. For an element, the content is all its descendant text joined together.
std::string Content(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

bool Is(xmlNode* node, const char* name) {
    return std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The element children of a container, or false when it holds text.
bool Elements(xmlNode* node, std::vector<xmlNode*>* out) {
    // Comments and other non-text nodes are skipped, and whitespace between elements is allowed.
    for (xmlNode* child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            out->push_back(child);
        else if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
                 !Blank(Content(child)))
            return false;
    }
    return true;
}

bool HasElementChild(xmlNode* node) {
    for (xmlNode* child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            return true;
    }
    return false;
}

// The size attribute must be 8, 16, 32 or 64; without it the width is 64. Hex needs the "0x"
// prefix and no sign, so "-0x10" fails the digit check. "0x" alone is too short to count as hex
// and fails as decimal.
CFTypeRef Integer(xmlNode* node) {
    int bits = 64;
    if (xmlChar* size = xmlGetProp(node, BAD_CAST "size")) {
        std::string text = reinterpret_cast<const char*>(size);
        xmlFree(size);
        if (text != "8" && text != "16" && text != "32" && text != "64")
            return nullptr;
        bits = std::atoi(text.c_str());
    }
    std::string text = Trim(Content(node));
    bool negative = !text.empty() && text[0] == '-';
    std::string digits = negative ? text.substr(1) : text;
    int base = 10;
    if (!negative && digits.size() > 2 &&
        (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0)) {
        digits = digits.substr(2);
        base = 16;
    }
    const char* allowed = base == 16 ? "0123456789abcdefABCDEF" : "0123456789";
    if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos)
        return nullptr;
    errno = 0;
    unsigned long long magnitude = std::strtoull(digits.c_str(), nullptr, base);
    if (errno == ERANGE)
        return nullptr;
    // A negative value may reach 2^(bits-1) in magnitude: size 8 accepts -128 but not -129. A
    // positive value may reach 2^bits - 1, so size 8 accepts 255. The 64-bit case is separate
    // because shifting by 64 is undefined.
    unsigned long long limit =
        negative ? 1ull << (bits - 1) : (bits == 64 ? ~0ull : (1ull << bits) - 1);
    if (magnitude > limit)
        return nullptr;
    // Negation is done in unsigned arithmetic, then each narrowing keeps the low bits. -128
    // becomes the pattern ending 0x80, which SInt8 reads as -128. A positive 255 at size 8 is
    // stored as SInt8 -1.
    unsigned long long pattern = negative ? 0 - magnitude : magnitude;
    SInt64 value64 = SInt64(pattern);
    SInt32 value32 = SInt32(pattern);
    SInt16 value16 = SInt16(pattern);
    SInt8 value8 = SInt8(pattern);
    switch (bits) {
    case 8:
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt8Type, &value8);
    case 16:
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt16Type, &value16);
    case 32:
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value32);
    default:
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value64);
    }
}

CFTypeRef Real(xmlNode* node) {
    std::string text = Trim(Content(node));
    // Rejects hexadecimal forms, which strtod would otherwise accept, and a "+-" start. The check
    // that follows requires strtod to consume the whole trimmed text, so "1.5abc" fails.
    if (text.empty() || text.find_first_of("xXpP") != std::string::npos ||
        (text[0] == '+' && text.size() > 1 && text[1] == '-'))
        return nullptr;
    char* end = nullptr;
    Float64 value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return nullptr;
    return CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat64Type, &value);
}

CFTypeRef Data(xmlNode* node) {
    static const std::string kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (char c : Content(node)) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            text += c;
    }
    // Whitespace anywhere is dropped first; what remains must be whole groups of four characters.
    if (text.size() % 4 != 0)
        return nullptr;
    std::vector<UInt8> bytes;
    for (size_t i = 0; i < text.size(); i += 4) {
        std::string group = text.substr(i, 4);
        int padding = 0;
        UInt32 bits = 0;
        for (int k = 0; k < 4; ++k) {
            size_t value = kAlphabet.find(group[k]);
            if (group[k] == '=') {
                // Only the last group may hold padding, in its last places.
                if (k < 2 || i + 4 != text.size() || (k == 2 && group[3] != '='))
                    return nullptr;
                ++padding;
                value = 0;
            } else if (value == std::string::npos) {
                return nullptr;
            }
            // Four 6-bit values fill 24 bits; padded places add zeros that are not emitted.
            bits = bits << 6 | UInt32(value);
        }
        bytes.push_back(UInt8(bits >> 16));
        if (padding < 2)
            bytes.push_back(UInt8(bits >> 8));
        if (padding < 1)
            bytes.push_back(UInt8(bits));
    }
    return CFDataCreate(kCFAllocatorDefault, bytes.data(), CFIndex(bytes.size()));
}

CFTypeRef Value(xmlNode* node, int depth) {
    // Nesting deeper than 300 answers null, which bounds the recursion.
    if (depth > 300)
        return nullptr;
    if (Is(node, "dict")) {
        std::vector<xmlNode*> children;
        // A dict's element children must pair up as key, value, so an odd count fails.
        if (!Elements(node, &children) || children.size() % 2 != 0)
            return nullptr;
        cf::Owned<CFMutableDictionaryRef> dict(
            CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                      &kCFTypeDictionaryValueCallBacks));
        for (size_t i = 0; i < children.size(); i += 2) {
            // A key must hold text only, and its value may not itself be a key. A key already in
            // the dictionary fails the whole dict.
            if (!Is(children[i], "key") || HasElementChild(children[i]) ||
                Is(children[i + 1], "key"))
                return nullptr;
            cf::Owned<CFStringRef> key(cf::CreateString(Content(children[i])));
            Owned value(Value(children[i + 1], depth + 1));
            if (!key || !value || CFDictionaryGetValue(dict.get(), key.get()))
                return nullptr;
            CFDictionarySetValue(dict.get(), key.get(), value.get());
        }
        // release hands ownership to the caller; the doc can be freed afterwards, because Content
        // copied every text.
        return dict.release();
    }
    if (Is(node, "array")) {
        std::vector<xmlNode*> children;
        if (!Elements(node, &children))
            return nullptr;
        cf::Owned<CFMutableArrayRef> array(
            CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
        for (xmlNode* child : children) {
            Owned value(Value(child, depth + 1));
            if (!value)
                return nullptr;
            CFArrayAppendValue(array.get(), value.get());
        }
        return array.release();
    }
    // Every remaining type is a leaf, so any element inside it fails.
    if (HasElementChild(node))
        return nullptr;
    if (Is(node, "string"))
        return cf::CreateString(Content(node));
    if (Is(node, "true") || Is(node, "false"))
        return Blank(Content(node)) ? (Is(node, "true") ? kCFBooleanTrue : kCFBooleanFalse)
                                    : nullptr;
    if (Is(node, "integer"))
        return Integer(node);
    if (Is(node, "real"))
        return Real(node);
    if (Is(node, "data"))
        return Data(node);
    // Any other element name answers null.
    return nullptr;
}

} // namespace

CFPropertyListRef ReadWithLibxml(std::string_view xml) {
    // XML_PARSE_NONET forbids network loading, and parser errors and warnings are kept quiet. The
    // unique_ptr frees the document on every return.
    std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc(
        xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                          XML_PARSE_BIG_LINES),
        xmlFreeDoc);
    if (!doc)
        return nullptr;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    std::vector<xmlNode*> values;
    // Text beside the single value, or a second element, fails the root check.
    if (!root || !Is(root, "plist") || !Elements(root, &values) || values.size() != 1)
        return nullptr;
    // Depth starts at 1 for the top value and grows by one with each dict or array level.
    return Value(values[0], 1);
}

} // namespace oracle
