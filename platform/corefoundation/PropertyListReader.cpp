// Reading XML property lists in one pass over the document: a scanner of the
// part of XML that property lists use turns each element into its CF object
// as it reads it, without a document tree.
#include "platform/corefoundation/PropertyListReader.h"
#include "platform/corefoundation/CFHelpers.h"
#include "platform/corefoundation/PropertyList.h"
#include "platform/corefoundation/PropertyListText.h"
#include "platform/corefoundation/UTF8.h"
#include "platform/posix/CheckedFiles.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <forward_list>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace plist::scan;
using Owned = cf::Owned<CFTypeRef>;
using plist::Element;
using plist::Quoted;
using plist::Reader;
using plist::Tag;

// Elements nested deeper than this are refused, as common XML parsers do.
constexpr int kMaxDepth = 256;

// Empty text counts as blank, so an empty element or a run between two tags passes.
bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsSpace);
}

// Only the characters IsSpace accepts are cut, from both ends; text that is all white space comes
// back empty, with first and last meeting.
std::string_view Trimmed(std::string_view text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsSpace(text[first]))
        ++first;
    while (last > first && IsSpace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// The element a start tag's name opens.
Element ElementOf(std::string_view name) {
    // Names are matched case-sensitively, so "<Dict>" becomes Element::other and is refused later
    // by Read as an unknown element.
    static constexpr std::pair<std::string_view, Element> kElements[] = {
        {"plist", Element::plist},      {"dict", Element::dict},     {"array", Element::array},
        {"key", Element::key},          {"string", Element::string}, {"data", Element::data},
        {"integer", Element::integer},  {"real", Element::real},     {"true", Element::trueValue},
        {"false", Element::falseValue},
    };
    for (const auto& [text, element] : kElements) {
        if (name == text)
            return element;
    }
    return Element::other;
}

// The length of the UTF-8 sequence at text[0] when it is one character a
// document may hold (U+FFFE and U+FFFF are none); 0 otherwise.
size_t CharacterLength(std::string_view text) {
    // U+FFFE is the bytes EF BF BE and U+FFFF is EF BF BF, so a third byte of 0xBE or more after
    // EF BF picks out exactly these two; every other sequence keeps the length UTF8SequenceLength
    // gives it.
    const size_t length = cf::UTF8SequenceLength(text);
    if (length == 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBF && static_cast<unsigned char>(text[2]) >= 0xBE)
        return 0;
    return length;
}

// Encodes one code point as UTF-8; callers pass only values IsReferableCharacter accepted, so code
// never exceeds 0x10FFFF. For example, 0xE9 gives C3 A9, and 0x20AC gives E2 82 AC.
void AppendUTF8(char32_t code, std::string* out) {
    if (code < 0x80) {
        *out += char(code);
    } else if (code < 0x800) {
        *out += char(0xC0 | (code >> 6));
        *out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out += char(0xE0 | (code >> 12));
        *out += char(0x80 | ((code >> 6) & 0x3F));
        *out += char(0x80 | (code & 0x3F));
    } else {
        *out += char(0xF0 | (code >> 18));
        *out += char(0x80 | ((code >> 12) & 0x3F));
        *out += char(0x80 | ((code >> 6) & 0x3F));
        *out += char(0x80 | (code & 0x3F));
    }
}

// A character that a character reference may name.
bool IsReferableCharacter(char32_t code) {
    // Tab, line feed and carriage return are the only control characters allowed, and the
    // surrogates D800 to DFFF are left out, so "&#1;" and "&#xD800;" are refused.
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// What each byte stands for in base64: its six bits, or one of these.
enum : UInt8 { kBase64Space = 64, kBase64Padding = 65, kBase64Other = 66 };

// Built at compile time: every byte maps to its six-bit value 0 to 63, or to one of the three
// markers above, so the decoder classifies each character with a single lookup.
constexpr std::array<UInt8, 256> kBase64Values = [] {
    std::array<UInt8, 256> values{};
    for (int c = 0; c < 256; ++c) {
        if (c >= 'A' && c <= 'Z')
            values[c] = UInt8(c - 'A');
        else if (c >= 'a' && c <= 'z')
            values[c] = UInt8(c - 'a' + 26);
        else if (c >= '0' && c <= '9')
            values[c] = UInt8(c - '0' + 52);
        else if (c == '+')
            values[c] = 62;
        else if (c == '/')
            values[c] = 63;
        else if (c == '=')
            values[c] = kBase64Padding;
        else if (IsSpace(char(c)))
            values[c] = kBase64Space;
        else
            values[c] = kBase64Other;
    }
    return values;
}();

// Whether text is base64 (whitespace between the characters is allowed);
// its bytes are appended to bytes unless that is null.
bool DecodeBase64(std::string_view text, std::vector<UInt8>* bytes) {
    // Checking mode: when every character is in the alphabet, a length that is a multiple of four
    // is the whole answer. Any white space, '=' or stray byte falls through to the full loop
    // below, which still writes no bytes.
    if (bytes == nullptr) {
        // Only checking, as a registry's loader does: most data is whole
        // groups of four with neither white space nor padding.
        const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
            return kBase64Values[static_cast<unsigned char>(c)] < 64;
        });
        if (plain)
            return text.size() % 4 == 0;
    } else {
        // Each four characters give at most three bytes; padding and white space only make the
        // result shorter.
        bytes->reserve(text.size() / 4 * 3);
    }
    // group gathers six bits per character; after four characters its low 24 bits hold three
    // bytes, high byte first.
    UInt32 group = 0;
    int count = 0;   // characters in the current group of four
    int padding = 0; // '=' characters seen
    for (char c : text) {
        int value = kBase64Values[static_cast<unsigned char>(c)];
        // A '=' counts as zero bits so that the group still fills up; padding then decides how
        // many of its three bytes are real.
        if (value == kBase64Padding) {
            // Padding ends the text: only the third and fourth place may hold it.
            if (count < 2)
                return false;
            ++padding;
            value = 0;
        } else if (value == kBase64Space) {
            continue;
        } else if (value == kBase64Other) {
            return false;
        }
        // Once padding has started, only more '=' may follow. "AB=C" is refused, and so is any
        // text after a finished "AB==" group.
        if (padding > 0 && c != '=')
            return false;
        group = group << 6 | static_cast<UInt32>(value);
        if (++count < 4)
            continue;
        // With two '=' one byte is kept, and with one '=' two bytes: "AA==" yields one zero byte,
        // "AAA=" two, and "AAAA" three.
        if (bytes) {
            bytes->push_back(static_cast<UInt8>(group >> 16));
            if (padding < 2)
                bytes->push_back(static_cast<UInt8>(group >> 8));
            if (padding < 1)
                bytes->push_back(static_cast<UInt8>(group));
        }
        group = 0;
        count = 0;
    }
    // A partial group left at the end (for example "AAA" with no padding) makes the text invalid;
    // empty text is valid and yields no bytes.
    return count == 0;
}

// A null error is allowed: the message is then dropped and only the null result tells of the
// failure.
void Report(std::string* error, std::string message) {
    if (error != nullptr)
        *error = std::move(message);
}

// What Read answers for a value it checked without making it.
const CFTypeRef kChecked = kCFBooleanTrue;

} // namespace

namespace plist {

// The reading steps in order are: prolog and <plist> start tag, then the single value, then the
// <plist> end and whatever may trail it. The value is released if the closing part fails.
CFPropertyListRef Reader::ReadDocument() {
    Tag root, valueTag;
    if (!OpenDocument(&root, &valueTag))
        return nullptr;
    // The value opens at kValueDepth, so CheckDepth counts each nesting level from there.
    Owned value(Read(valueTag, kValueDepth));
    if (!value || !CloseDocument(root))
        return nullptr;
    return value.release();
}

bool Reader::OpenDocument(Tag* root, Tag* value) {
    // A UTF-8 byte order mark is skipped, and only at the very start.
    if (xml_.starts_with("\xEF\xBB\xBF"))
        pos_ = 3;
    // The declaration is read here only when white space follows "<?xml". Any other "<?xml..."
    // text goes to SkipProcessingInstruction, which refuses a target of exactly "xml" in any
    // letter case.
    if (Rest().starts_with("<?xml") && pos_ + 5 < xml_.size() && IsSpace(xml_[pos_ + 5])) {
        if (!ReadDeclaration())
            return false;
    }
    if (!SkipMisc(true))
        return false;
    if (pos_ >= xml_.size())
        return Broken(pos_, "the document is empty");
    // A failed ReadStartTag may already have recorded its own message; the generic one is added
    // only when error_ is still empty.
    if (Peek() != '<' || !ReadStartTag(root))
        return error_.empty() ? Broken(pos_, "the document holds no element") : false;
    if (root->element != Element::plist)
        return Failed(root->offset,
                      "the document is a <" + std::string(root->name) + ">, not a <plist>");
    // "<plist/>" and a <plist> that holds only white space both end up here as holding no value.
    if (root->empty || !NextChild(*root, value))
        return error_.empty() ? Failed(root->offset, "<plist> holds no value") : false;
    return true;
}

// Called after the single value: a second child of <plist> is refused, then the end tag and any
// comments or white space after it are consumed, and nothing else may remain.
bool Reader::CloseDocument(const Tag& root) {
    Tag extra;
    if (NextChild(root, &extra))
        return Failed(extra.offset, "<plist> holds more than one value");
    // NextChild returning false means either that the </plist> end tag was read or that an error
    // occurred; error_ tells which.
    if (!error_.empty() || !SkipMisc(false))
        return false;
    if (pos_ < xml_.size())
        return Broken(pos_, "Extra content at the end of the document");
    return true;
}

// Lines are counted from 1 by the '\n' bytes before offset, so a "\r\n" document numbers its lines
// correctly. An offset past the end counts up to the end.
long Reader::LineAt(size_t offset) const {
    offset = std::min(offset, xml_.size());
    // The cost is proportional to offset, which is paid only once per failed read, when a message
    // is built.
    return 1 + std::count(xml_.begin(), xml_.begin() + long(offset), '\n');
}

// Only the first failure is kept: later calls return null but leave error_ unchanged, so a caller
// unwinding through several levels does not overwrite the root cause.
std::nullptr_t Reader::Fail(size_t offset, const std::string& what) {
    if (error_.empty())
        error_ = "line " + std::to_string(LineAt(offset)) + ": " + what;
    return nullptr;
}
std::nullptr_t Reader::Malformed(size_t offset, const std::string& what) {
    return Fail(offset, "malformed XML: " + what);
}

void Reader::SkipSpace() {
    while (pos_ < xml_.size() && IsSpace(xml_[pos_]))
        ++pos_;
}

// Moves past the next occurrence of end; false when there is none.
bool Reader::SkipPast(std::string_view end) {
    size_t found = xml_.find(end, pos_);
    if (found == std::string_view::npos)
        return false;
    pos_ = found + end.size();
    return true;
}

// "<?xml version=... encoding=... standalone=...?>": only UTF-8 is read.
bool Reader::ReadDeclaration() {
    // Only the encoding pseudo-attribute is looked at. A missing encoding is taken as UTF-8, and
    // version and standalone are not checked.
    const size_t start = pos_;
    size_t end = xml_.find("?>", pos_);
    if (end == std::string_view::npos)
        return Broken(start, "the XML declaration does not end");
    std::string_view declaration = xml_.substr(pos_, end - pos_);
    size_t encoding = declaration.find("encoding");
    if (encoding != std::string_view::npos) {
        std::string_view rest = declaration.substr(encoding + 8);
        // The value may be in either kind of quote; the closing quote must match the opening one.
        size_t quote = rest.find_first_of("\"'");
        size_t close = quote == std::string_view::npos ? std::string_view::npos
                                                       : rest.find(rest[quote], quote + 1);
        if (close == std::string_view::npos)
            return Broken(start, "the XML declaration names its encoding badly");
        std::string name(rest.substr(quote + 1, close - quote - 1));
        // Compared in upper case, so "utf-8" and 'Ascii' are accepted. ASCII is allowed because it
        // is a subset of UTF-8.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
        if (name != "UTF-8" && name != "UTF8" && name != "US-ASCII" && name != "ASCII")
            return Broken(start, "the document is in the encoding " + Quoted(name) +
                                     "; a property list is read in UTF-8");
    }
    pos_ = end + 2;
    return true;
}

// Comments, processing instructions and white space between elements;
// with prolog, also the document type. False after an error.
bool Reader::SkipMisc(bool prolog) {
    // Loops until something that is neither white space, a comment nor a processing instruction
    // starts at pos_. One document type declaration is taken, and only in the prolog.
    for (;;) {
        SkipSpace();
        bool skipped = false;
        if (!SkipCommentOrInstruction(&skipped))
            return false;
        if (skipped)
            continue;
        if (prolog && Rest().starts_with("<!DOCTYPE")) {
            if (!SkipDocumentType())
                return false;
            // After one DOCTYPE, prolog is off, so a second one is not skipped and is left where
            // it stands for the caller.
            prolog = false;
        } else {
            return true;
        }
    }
}

// Moves past a comment or a processing instruction at pos_; *skipped
// tells whether there was one. False after an error.
bool Reader::SkipCommentOrInstruction(bool* skipped) {
    *skipped = true;
    // Order matters: "<!--" has to be tested before "<?" is considered, and anything else,
    // including "<!DOCTYPE" and "<![CDATA[", is left alone with *skipped false.
    if (Rest().starts_with("<!--"))
        return SkipComment();
    if (Rest().starts_with("<?"))
        return SkipProcessingInstruction();
    *skipped = false;
    return true;
}

bool Reader::SkipComment() {
    const size_t start = pos_;
    pos_ += 4;
    // The first "--" must be the comment's end. "<!-- a -- b -->" is refused because "--" is
    // followed by ' ' rather than '>'.
    size_t end = xml_.find("--", pos_);
    if (end == std::string_view::npos)
        return Broken(start, "a comment does not end");
    if (Peek(end - pos_ + 2) != '>')
        return Broken(end, "a comment holds \"--\"");
    // end + 3 moves past the whole "-->".
    pos_ = end + 3;
    return true;
}

bool Reader::SkipProcessingInstruction() {
    const size_t start = pos_;
    pos_ += 2;
    size_t nameEnd = pos_;
    while (nameEnd < xml_.size() && IsNameChar(xml_[nameEnd]))
        ++nameEnd;
    std::string target(xml_.substr(pos_, nameEnd - pos_));
    // The target is lower-cased before comparison, so "<?XML ...?>" anywhere after the start is
    // also refused as a misplaced declaration.
    std::transform(target.begin(), target.end(), target.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (target.empty())
        return Broken(start, "a processing instruction has no target");
    if (target == "xml")
        return Broken(start, "XML declaration allowed only at the start of the document");
    // The instruction's content is skipped unread, up to the first "?>".
    if (!SkipPast("?>"))
        return Broken(start, "a processing instruction does not end");
    return true;
}

// "<!DOCTYPE name (SYSTEM "..." | PUBLIC "..." "...")? >".
bool Reader::SkipDocumentType() {
    // Only an external identifier is allowed. Any '[' outside quotes means an internal subset, and
    // that is refused before any declaration in it could take effect.
    const size_t start = pos_;
    pos_ += 9;
    while (pos_ < xml_.size() && xml_[pos_] != '>') {
        char c = xml_[pos_];
        if (c == '[')
            return Failed(start, "the document type declares entities or elements of its "
                                 "own, which a property list does not read");
        // A quoted literal is jumped over whole, so a '>' or '[' inside a SYSTEM or PUBLIC string
        // does not end the declaration or cause it to be refused.
        if (c == '"' || c == '\'') {
            size_t close = xml_.find(c, pos_ + 1);
            if (close == std::string_view::npos)
                break;
            pos_ = close;
        }
        ++pos_;
    }
    if (pos_ >= xml_.size())
        return Broken(start, "the document type declaration does not end");
    ++pos_;
    return true;
}

// A start tag of any name, with any attributes.
bool Reader::ReadAnyStartTag(Tag* tag) {
    // Fills every Tag field that ReadAttributes does not set, so a Tag reused across calls carries
    // over no empty or size flag from an earlier element.
    const char* const text = xml_.data();
    const size_t size = xml_.size();
    tag->offset = pos_;
    tag->empty = false;
    tag->sized = false;
    // pos_ stands on '<'; the name starts on the byte after it and must begin with a name-start
    // character, so "< dict>" is refused.
    size_t at = pos_ + 1;
    if (at >= size || !IsNameStart(text[at]))
        return Broken(tag->offset, "StartTag: invalid element name");
    const size_t nameStart = at;
    while (at < size && IsNameChar(text[at]))
        ++at;
    tag->name = std::string_view(text + nameStart, at - nameStart);
    tag->element = ElementOf(tag->name);
    pos_ = at;
    return ReadAttributes(tag);
}

// The rest of a start tag after its name: its attributes (of which only
// "size" is kept) and its end, "/>" or ">".
bool Reader::ReadAttributes(Tag* tag) {
    // Attribute names are held as views into the document. A linear search suffices because a
    // start tag has only a few attributes.
    std::vector<std::string_view> seen;
    std::string value;
    for (;;) {
        // Recorded before skipping: an attribute must be separated from the name or the previous
        // value by white space, so '<integer size="8"x="1">' is refused.
        const bool spaced = pos_ < xml_.size() && IsSpace(xml_[pos_]);
        SkipSpace();
        if (Rest().starts_with("/>")) {
            pos_ += 2;
            tag->empty = true;
            return true;
        }
        if (Peek() == '>') {
            ++pos_;
            return true;
        }
        if (!spaced || !IsNameStart(Peek()))
            return Broken(tag->offset, "a <" + std::string(tag->name) + "> tag is not closed");
        size_t attributeStart = pos_;
        while (pos_ < xml_.size() && IsNameChar(xml_[pos_]))
            ++pos_;
        std::string_view attribute = xml_.substr(attributeStart, pos_ - attributeStart);
        if (std::find(seen.begin(), seen.end(), attribute) != seen.end())
            return Broken(attributeStart, "Attribute " + std::string(attribute) + " redefined");
        seen.push_back(attribute);
        SkipSpace();
        if (Peek() != '=')
            return Broken(attributeStart,
                          "the attribute " + std::string(attribute) + " has no value");
        ++pos_;
        SkipSpace();
        const char quote = Peek();
        if (quote != '"' && quote != '\'')
            return Broken(attributeStart, "the attribute " + std::string(attribute) +
                                              " has a value without quotes");
        size_t close = xml_.find(quote, pos_ + 1);
        if (close == std::string_view::npos)
            return Broken(attributeStart,
                          "the attribute " + std::string(attribute) + " does not end");
        // The raw value runs to the next matching quote. A '<' inside it is refused, as XML
        // requires.
        std::string_view raw = xml_.substr(pos_ + 1, close - pos_ - 1);
        if (raw.find('<') != std::string_view::npos)
            return Broken(attributeStart, "Unescaped '<' not allowed in attributes values");
        value.clear();
        // Every value is decoded, even though only size is kept, so that a bad reference in any
        // attribute is reported with the tag.
        if (!DecodeText(raw, pos_ + 1, true, &value))
            return false;
        // The raw text and its offset are kept; ReadInteger decodes them again only for <integer>,
        // and that decoding cannot fail because it passed here.
        if (attribute == "size") {
            tag->sized = true;
            tag->size = raw;
            tag->sizeOffset = pos_ + 1;
        }
        pos_ = close + 1;
    }
}

// "</name>" for the element open at tag; false when another ends there.
bool Reader::ReadEndTag(const Tag& tag) {
    // pos_ stands on "</". White space is allowed between the name and '>', as in "</dict >".
    const size_t start = pos_;
    pos_ += 2;
    size_t nameStart = pos_;
    while (pos_ < xml_.size() && IsNameChar(xml_[pos_]))
        ++pos_;
    std::string_view name = xml_.substr(nameStart, pos_ - nameStart);
    SkipSpace();
    if (name != tag.name)
        return Broken(start, "Opening and ending tag mismatch: " + std::string(tag.name) +
                                 " line " + std::to_string(LineAt(tag.offset)) + " and " +
                                 std::string(name));
    if (Peek() != '>')
        return Broken(start, "the end tag </" + std::string(name) + " is not closed");
    ++pos_;
    return true;
}

// Appends raw document text to out with references resolved and line
// ends made "\n" (in attribute values, white space made ' '). offset is
// where raw starts in the document, for messages.
bool Reader::DecodeText(std::string_view raw, size_t offset, bool attribute, std::string* out) {
    // Appends rather than replaces, so callers can build one string from several runs, such as
    // text around CDATA sections and references.
    out->reserve(out->size() + raw.size());
    for (size_t i = 0; i < raw.size();) {
        // A run of plain characters is taken whole.
        size_t plain = i;
        // The fast run stops at every byte that needs handling: non-ASCII, '&', CR and NUL, plus
        // LF and tab inside attribute values. Other control characters are copied as they stand.
        while (plain < raw.size()) {
            const auto c = static_cast<unsigned char>(raw[plain]);
            if (c >= 0x80 || c == '&' || c == '\r' || c == '\0' ||
                (attribute && (c == '\n' || c == '\t')))
                break;
            ++plain;
        }
        out->append(raw.substr(i, plain - i));
        i = plain;
        if (i >= raw.size())
            break;
        const char c = raw[i];
        if (c == '&') {
            size_t semicolon = raw.find(';', i);
            if (semicolon == std::string_view::npos)
                return Broken(offset + i, "a reference does not end with ';'");
            if (!AppendReference(raw.substr(i + 1, semicolon - i - 1), offset + i, out))
                return false;
            i = semicolon + 1;
        } else if (c == '\r') {
            *out += attribute ? ' ' : '\n';
            // "\r\n" and a lone '\r' both become a single '\n' ("a\r\nb" gives "a\nb"); in an
            // attribute they become a single space.
            i += i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
        } else if (c == '\n' || c == '\t') {
            *out += ' '; // in an attribute value
            ++i;
        } else if (c == '\0') {
            return Broken(offset + i, "the document holds a NUL character");
        } else {
            // Each non-ASCII character is checked on its own and copied unchanged; invalid UTF-8,
            // U+FFFE and U+FFFF end the read.
            size_t length = CharacterLength(raw.substr(i));
            if (length == 0)
                return Broken(offset + i, "the text is not UTF-8");
            out->append(raw.substr(i, length));
            i += length;
        }
    }
    return true;
}

// name is the text between '&' and ';'. The five predefined entities map to one character each,
// and every other name must be a character reference, since no document type can declare entities.
bool Reader::AppendReference(std::string_view name, size_t offset, std::string* out) {
    static constexpr std::pair<std::string_view, char> kPredefined[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [entity, character] : kPredefined) {
        if (name == entity) {
            *out += character;
            return true;
        }
    }
    // "&nbsp;" and similar names fail here, because a refused internal subset means no other
    // entities exist.
    if (!name.starts_with('#'))
        return Broken(offset, "the entity " + Quoted(name) + " is not defined");
    std::string_view digits = name.substr(1);
    int base = 10;
    // Only a lowercase 'x' marks hexadecimal, so "&#X41;" is read as decimal and refused.
    // from_chars accepts hex digits in either case, so "&#x4a;" and "&#x4A;" are the same.
    if (digits.starts_with('x')) {
        digits.remove_prefix(1);
        base = 16;
    }
    uint32_t code = 0;
    auto [end, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), code, base);
    // An empty number ("&#;", "&#x;"), trailing junk, overflow past 32 bits, or a value outside
    // the XML character ranges all give the same message. For example, "&#65;" and "&#x41;" both
    // append 'A'.
    if (digits.empty() || end != digits.data() + digits.size() || fault != std::errc() ||
        !IsReferableCharacter(code))
        return Broken(offset, "the character reference " + Quoted(name) + " names no character");
    AppendUTF8(code, out);
    return true;
}

// LeafText where the text is not plain: character data, CDATA sections
// and references, decoded; comments and processing instructions are left
// out. An element inside it is an error.
bool Reader::DecodedLeafText(const Tag& tag, std::string* storage, std::string_view* text) {
    // *text points into *storage, so the view is only valid while the caller keeps storage alive
    // and unchanged.
    auto decoded = ReadLeafText(tag);
    if (!decoded)
        return false;
    *storage = std::move(*decoded);
    *text = *storage;
    return true;
}

// Finds where an element's text can be taken straight from the document. The loop stands on a byte
// each time: '<' ends it, a valid multibyte character is stepped over and PlainRunEnd continues,
// and anything else gives size, which means "not plain; decode it".
size_t Reader::PlainTextEnd(size_t at) const {
    const char* const text = xml_.data();
    const size_t size = xml_.size();
    while (at < size && text[at] != '<') {
        // A multibyte character is checked here; what needs decoding or a
        // closer look is left to ReadLeafText.
        const size_t length =
            static_cast<unsigned char>(text[at]) >= 0x80 ? CharacterLength(xml_.substr(at)) : 0;
        if (length == 0)
            return size;
        at = PlainRunEnd(text, at + length, size);
    }
    return at;
}

// Collects an element's content up to its own end tag. An empty tag such as "<string/>" gives ""
// without reading further.
std::optional<std::string> Reader::ReadLeafText(const Tag& tag) {
    std::string text;
    if (tag.empty)
        return text;
    for (;;) {
        // Runs between markup go through AppendCharacterData; since each run stops at '&', the
        // references are handled below rather than by DecodeText.
        size_t markup = xml_.find_first_of("<&", pos_);
        size_t runEnd = markup == std::string_view::npos ? xml_.size() : markup;
        if (!AppendCharacterData(pos_, runEnd, &text))
            return std::nullopt;
        pos_ = runEnd;
        if (pos_ >= xml_.size()) {
            Malformed(tag.offset, "Premature end of data in tag " + std::string(tag.name) +
                                      " line " + std::to_string(LineAt(tag.offset)));
            return std::nullopt;
        }
        // A reference is resolved in place; the text goes on after its ';'.
        if (Peek() == '&') {
            size_t semicolon = xml_.find(';', pos_);
            if (semicolon == std::string_view::npos) {
                Malformed(pos_, "a reference does not end with ';'");
                return std::nullopt;
            }
            if (!AppendReference(xml_.substr(pos_ + 1, semicolon - pos_ - 1), pos_, &text))
                return std::nullopt;
            pos_ = semicolon + 1;
        } else if (Rest().starts_with("</")) {
            if (!ReadEndTag(tag))
                return std::nullopt;
            return text;
        } else if (Rest().starts_with("<![CDATA[")) {
            if (!ReadCDATA(&text))
                return std::nullopt;
        } else if (bool skipped; !SkipCommentOrInstruction(&skipped)) {
            return std::nullopt;
        } else if (!skipped) {
            // Anything else starting with '<' is a start tag. It is read only so that the message
            // can name it; a leaf never holds elements.
            Tag inner;
            const size_t at = pos_;
            if (!ReadStartTag(&inner))
                return std::nullopt;
            Fail(at, "<" + std::string(tag.name) + "> holds an element <" +
                         std::string(inner.name) + ">");
            return std::nullopt;
        }
    }
}

// Character data from begin to end (no markup inside) appended to text.
bool Reader::AppendCharacterData(size_t begin, size_t end, std::string* text) {
    // "]]>" is not allowed in character data outside a CDATA section, even though no section is
    // open.
    std::string_view run = xml_.substr(begin, end - begin);
    if (size_t bad = run.find("]]>"); bad != std::string_view::npos)
        return Broken(begin + bad, "Sequence ']]>' not allowed in content");
    return DecodeText(run, begin, false, text);
}

// Moves past the CDATA section at pos_, its content appended to text.
bool Reader::ReadCDATA(std::string* text) {
    // start skips the nine characters of "<![CDATA["; the content runs to the first "]]>" and is
    // never nested.
    const size_t start = pos_ + 9;
    const size_t end = xml_.find("]]>", start);
    if (end == std::string_view::npos)
        return Broken(pos_, "a CDATA section does not end");
    if (!AppendCDATA(start, end, text))
        return false;
    pos_ = end + 3;
    return true;
}

// A CDATA section's content: taken as it stands but for its line ends.
bool Reader::AppendCDATA(size_t begin, size_t end, std::string* text) {
    std::string_view run = xml_.substr(begin, end - begin);
    // DecodeText is still used for the CDATA content so that line ends are normalised and NUL or
    // bad UTF-8 is refused. It would also resolve '&', so each '&' is copied literally between the
    // decoded pieces. For example, "a&amp;b" in CDATA stays as those seven characters.
    if (run.find('&') == std::string_view::npos)
        return DecodeText(run, begin, false, text);
    // '&' is no reference in a CDATA section: decode around each one.
    size_t from = 0;
    for (size_t amp; (amp = run.find('&', from)) != std::string_view::npos; from = amp + 1) {
        if (!DecodeText(run.substr(from, amp - from), begin + from, false, text))
            return false;
        *text += '&';
    }
    return DecodeText(run.substr(from), begin + from, false, text);
}

// NextChild where more than white space comes first: text, which must
// be blank, comments, processing instructions and CDATA sections, or an
// end tag that NextChild did not take for the container's.
bool Reader::NextChildSlowly(const Tag& container, Tag* child) {
    // Text runs, comments, instructions and CDATA are consumed until a start tag or an end tag is
    // reached.
    for (;;) {
        size_t markup = xml_.find('<', pos_);
        size_t runEnd = markup == std::string_view::npos ? xml_.size() : markup;
        if (!CheckBlank(container, pos_, runEnd))
            return false;
        pos_ = runEnd;
        if (pos_ >= xml_.size())
            return Broken(container.offset, "Premature end of data in tag " +
                                                std::string(container.name) + " line " +
                                                std::to_string(LineAt(container.offset)));
        // The end tag is read, then false is returned. With error_ empty, false means the
        // container ended; if the name is wrong, ReadEndTag has recorded the mismatch.
        if (Rest().starts_with("</"))
            return ReadEndTag(container), false;
        if (Rest().starts_with("<![CDATA[")) {
            const size_t start = pos_;
            std::string text;
            if (!ReadCDATA(&text))
                return false;
            // A CDATA section between children may hold only white space, just as plain text may.
            if (!IsBlank(text))
                return Failed(start, "<" + std::string(container.name) + "> holds the text " +
                                         Quoted(Trimmed(text)) + " outside any element");
        } else if (bool skipped; !SkipCommentOrInstruction(&skipped)) {
            return false;
        } else if (!skipped) {
            // The next child's start tag; the caller then reads its value.
            return ReadStartTag(child);
        }
    }
}

// Text between a container's elements must be blank.
bool Reader::CheckBlank(const Tag& container, size_t begin, size_t end) {
    // A run is blank if it is blank as it stands or once it is decoded. "&#32;" passes, but
    // "&#65;" decodes to "A" and is refused.
    std::string_view run = xml_.substr(begin, end - begin);
    if (IsBlank(run))
        return true;
    std::string text;
    if (!AppendCharacterData(begin, end, &text))
        return false;
    if (IsBlank(text))
        return true;
    // The position of the first visible raw character is what gets reported, so the line number
    // points at the text rather than at the white space before it.
    size_t visible = begin + run.find_first_not_of(" \t\r\n");
    return Failed(visible, "<" + std::string(container.name) + "> holds the text " +
                               Quoted(Trimmed(text)) + " outside any element");
}

// Reads a value in checking mode, with no CF objects made, and restores the previous mode
// afterwards so a surrounding build continues. The result tells only whether the value is valid.
bool Reader::Skip(const Tag& tag, int depth) {
    const bool building = build_;
    build_ = false;
    const bool read = Read(tag, depth) != nullptr;
    build_ = building;
    return read;
}

// Depth grows by one for each level into a dict or array, so at most 256 levels are allowed in
// total.
bool Reader::CheckDepth(const Tag& tag, int depth) {
    if (depth > kMaxDepth)
        return Broken(tag.offset, "Excessive depth in document: " + std::to_string(kMaxDepth) +
                                      " use XML_PARSE_HUGE option");
    return true;
}

// Containers recurse with depth + 1; every leaf first has its text collected by LeafText, then is
// converted by its kind. In checking mode, strings, data and numbers yield kChecked instead of a
// new object.
CFPropertyListRef Reader::Read(const Tag& tag, int depth) {
    if (!CheckDepth(tag, depth))
        return nullptr;
    switch (tag.element) {
    case Element::dict:
        return ReadDictionary(tag, depth);
    case Element::array:
        return ReadArray(tag, depth);
    case Element::key:
        return Fail(tag.offset, "<key> outside a <dict>");
    case Element::string:
    case Element::data:
    case Element::integer:
    case Element::real:
    case Element::trueValue:
    case Element::falseValue:
        break;
    case Element::plist:
    case Element::other:
        return Fail(tag.offset, "unknown element <" + std::string(tag.name) + ">");
    }
    // storage only holds text that needed decoding. Otherwise text may point straight into the
    // document, so both have to outlive the conversion below.
    std::string storage;
    std::string_view text;
    if (!LeafText(tag, &storage, &text))
        return nullptr;
    switch (tag.element) {
    case Element::string:
        return build_ ? cf::CreateString(text) : kChecked;
    case Element::data:
        return ReadData(tag, text);
    case Element::integer:
        return ReadInteger(tag, text);
    case Element::real:
        return ReadReal(tag, text);
    default: // true or false
        // Only white space may appear between "<true>" and "</true>"; "<true> </true>" is read as
        // true.
        if (!IsBlank(text))
            return Fail(tag.offset,
                        "<" + std::string(tag.name) + "/> holds the text " + Quoted(Trimmed(text)));
        return tag.element == Element::trueValue ? kCFBooleanTrue : kCFBooleanFalse;
    }
}

// A <dict> holds pairs, each a <key> followed by its value. The loop ends when NextKey returns
// false, and error_ then tells whether the dict ended or a failure occurred.
CFPropertyListRef Reader::ReadDictionary(const Tag& tag, int depth) {
    cf::Owned<CFMutableDictionaryRef> dict(
        build_ ? CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                           &kCFTypeDictionaryValueCallBacks)
               : nullptr);
    // The keys of a dictionary that is checked, not made; a key that needed
    // decoding is kept, the others are parts of the document.
    KeySet<std::string_view> skipped;
    std::forward_list<std::string> decodedKeys; // allocates nothing until used
    // "<dict/>" is an empty dictionary.
    if (tag.empty)
        return build_ ? dict.release() : kChecked;
    std::string_view keyText;
    size_t keyOffset = 0;
    Tag valueTag;
    while (NextKey(tag, &keyText, &keyOffset, &valueTag)) {
        // Keys are found by their hash: a wide dictionary is read in
        // linear time.
        cf::Owned<CFStringRef> key(build_ ? cf::CreateString(keyText) : nullptr);
        // A repeated key is refused in both modes. When building, the dictionary itself is looked
        // up. When checking, the set holds views: into the document if the key stands there as
        // written, otherwise into a copy in decodedKeys, whose nodes never move, so the views stay
        // valid. For example, <key>a&amp;b</key> is stored as a copy of "a&b".
        if (build_ ? CFDictionaryGetValue(dict.get(), key.get()) != nullptr
                   : !skipped.Insert(InDocument(keyText) ? keyText
                                                         : decodedKeys.emplace_front(keyText)))
            return RepeatedKey(keyOffset, keyText);
        // The key has been recorded as a duplicate check before its value is read, so a nested
        // failure returns with the first error kept.
        Owned value(Read(valueTag, depth + 1));
        if (!value)
            return nullptr;
        if (build_)
            CFDictionarySetValue(dict.get(), key.get(), value.get());
    }
    // Key order is not kept by CFDictionary itself; this function only guarantees that every key
    // is unique.
    if (!error_.empty())
        return nullptr;
    return build_ ? dict.release() : kChecked;
}

bool Reader::NotAKey(const Tag& tag) {
    return Failed(tag.offset,
                  "<dict> holds <" + std::string(tag.name) + "> where a <key> is expected");
}

// Fails with the "no value" message only if nothing has failed yet, so an error raised while
// reading the value itself is the one reported.
bool Reader::NoValue(const Tag& keyTag, std::string_view key) {
    // The dictionary ended, or another key came, or its value could not
    // be read.
    return !failed() && Failed(keyTag.offset, "<key> " + Quoted(key) + " has no value");
}

// keyOffset points at the second occurrence of the key.
std::nullptr_t Reader::RepeatedKey(size_t keyOffset, std::string_view key) {
    return Fail(keyOffset, "<key> " + Quoted(key) + " appears twice in the <dict>");
}

// Children are appended in document order. "<array/>" yields an empty array, and NextChild is
// never called for it.
CFPropertyListRef Reader::ReadArray(const Tag& tag, int depth) {
    cf::Owned<CFMutableArrayRef> array(
        build_ ? CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks) : nullptr);
    Tag child;
    while (!tag.empty && NextChild(tag, &child)) {
        Owned value(Read(child, depth + 1));
        if (!value)
            return nullptr;
        if (build_)
            CFArrayAppendValue(array.get(), value.get());
    }
    if (!error_.empty())
        return nullptr;
    return build_ ? array.release() : kChecked;
}

// In checking mode a null bytes pointer selects the fast path of DecodeBase64. When building,
// CFDataCreate copies the decoded bytes into the new object.
CFPropertyListRef Reader::ReadData(const Tag& tag, std::string_view text) {
    std::vector<UInt8> bytes;
    if (!DecodeBase64(text, build_ ? &bytes : nullptr))
        return Fail(tag.offset, "<data> holds " + Quoted(Trimmed(text)) + ", which is not base64");
    if (!build_)
        return kChecked;
    return CFDataCreate(kCFAllocatorDefault, bytes.data(), static_cast<CFIndex>(bytes.size()));
}

// The width defaults to 64 bits. The text is trimmed, may have one leading '-', and is decimal
// unless it starts with "0x" or "0X"; hexadecimal is only accepted without '-'.
CFPropertyListRef Reader::ReadInteger(const Tag& tag, std::string_view text) {
    int bits = 64;
    std::string sizeText;
    // sized means the start tag had a size attribute; its raw text is decoded here so that
    // size="&#56;" counts as "8".
    if (tag.sized) {
        // The value was checked with its tag: decoding it cannot fail.
        if (!DecodeText(tag.size, tag.sizeOffset, true, &sizeText))
            return nullptr;
        if (sizeText == "8" || sizeText == "16" || sizeText == "32" || sizeText == "64")
            bits = std::stoi(sizeText);
        else
            return Fail(tag.offset, "<integer> has size " + Quoted(sizeText) +
                                        "; the size must be 8, 16, 32 or 64");
    }
    const auto element = [&] {
        return tag.sized ? "<integer size=\"" + sizeText + "\">" : std::string("<integer>");
    };

    // Surrounding white space is allowed: " 42 " reads as 42. A '+' sign is not accepted, and
    // "--1" fails because from_chars takes no sign of its own.
    std::string_view digits = Trimmed(text);
    bool negative = digits.starts_with('-');
    if (negative)
        digits.remove_prefix(1);
    int base = 10;
    // "-0x10" stays in base 10, so from_chars stops at 'x' and the text is reported as not a
    // number.
    if (!negative && (digits.starts_with("0x") || digits.starts_with("0X"))) {
        digits.remove_prefix(2);
        base = 16;
    }
    // The magnitude is read as unsigned 64 bits; a value above that is reported as out of range,
    // not as "not a number".
    UInt64 magnitude = 0;
    auto [end, fault] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (digits.empty() || end != digits.data() + digits.size() ||
        (fault != std::errc() && fault != std::errc::result_out_of_range))
        return Fail(tag.offset,
                    element() + " holds " + Quoted(Trimmed(text)) + ", which is not a number");

    // Positive values may use the whole width (the top bit then stands
    // for the two's-complement value); negative ones reach -2^(bits-1).
    UInt64 widthMax = bits == 64 ? UINT64_MAX : (UInt64{1} << bits) - 1;
    // For size 8, positive values go up to 255 and negative ones down to -128: "0xFF" and "255"
    // pass, while "256" and "-129" fail.
    UInt64 limit = negative ? UInt64{1} << (bits - 1) : widthMax;
    // In checking mode range errors are still caught, because the limit test runs before build_ is
    // looked at.
    if (fault == std::errc::result_out_of_range || magnitude > limit)
        return Fail(tag.offset, element() + " holds " + Quoted(Trimmed(text)) +
                                    ", which is out of range for " + std::to_string(bits) +
                                    " bits");
    if (!build_)
        return kChecked;
    // Negation is done in unsigned arithmetic, and the cast keeps the low bits. size 8 "0xFF"
    // gives pattern 255, which is SInt8 -1; size 8 "-128" gives 2^64-128, whose low byte 0x80 is
    // SInt8 -128.
    UInt64 pattern = negative ? UInt64{0} - magnitude : magnitude;
    switch (bits) {
    case 8: {
        auto value = static_cast<SInt8>(pattern);
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt8Type, &value);
    }
    case 16: {
        auto value = static_cast<SInt16>(pattern);
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt16Type, &value);
    }
    case 32: {
        auto value = static_cast<SInt32>(pattern);
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
    }
    default: {
        auto value = static_cast<SInt64>(pattern);
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value);
    }
    }
}

// from_chars in its general format accepts decimal and exponent forms and the words "inf",
// "infinity" and "nan", with an optional '-'.
CFPropertyListRef Reader::ReadReal(const Tag& tag, std::string_view text) {
    std::string_view digits = Trimmed(text);
    // from_chars takes no '+'; "+infinity" is how infinities are written.
    if (digits.starts_with('+') && !digits.substr(1).starts_with('-'))
        digits.remove_prefix(1);
    Float64 value = 0;
    // Overflow such as "1e999" sets fault, and it is reported as not a number. Trailing text after
    // the number is refused too.
    auto [end, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || end != digits.data() + digits.size() || fault != std::errc())
        return Fail(tag.offset,
                    "<real> holds " + Quoted(Trimmed(text)) + ", which is not a number");
    if (!build_)
        return kChecked;
    return CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat64Type, &value);
}

// Reads the one element whose start tag is at offset, without the prolog or the <plist> around it,
// starting at the same depth as a document's value. Any error stays in this local reader.
CFPropertyListRef Reader::ReadValueAt(std::string_view xml, size_t offset) {
    Reader reader(xml);
    // offset must be where a '<' opens a start tag.
    reader.pos_ = offset;
    Tag tag;
    if (!reader.ReadStartTag(&tag))
        return nullptr;
    return reader.Read(tag, kValueDepth);
}

} // namespace plist

// The only public reader entry for text: each call uses a fresh Reader, so calls share no state.
CFPropertyListRef CreatePropertyListFromXMLData(std::string_view xml, std::string* error) {
    Reader reader(xml);
    CFPropertyListRef plist = reader.ReadDocument();
    if (plist == nullptr)
        Report(error, reader.error().empty() ? "line 1: cannot be read" : reader.error());
    return plist;
}

// The file is loaded whole into memory and then read as text, so the size limit caps memory use
// too. A failure to read the file and a failure in the document both start with the path.
CFPropertyListRef CreatePropertyListFromXMLFile(const char* path, std::string* error,
                                                size_t maxBytes) {
    std::vector<UInt8> bytes;
    posix::ReadFailure failure;
    if (!posix::ReadRegularFile(path, maxBytes, &bytes, &failure)) {
        Report(error, std::string(path) + ": cannot be read: " + failure.reason);
        return nullptr;
    }
    std::string message;
    // The bytes are viewed as text without being copied; the vector outlives the call, and the
    // result holds no reference into it.
    CFPropertyListRef plist = CreatePropertyListFromXMLData(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &message);
    if (plist == nullptr) {
        Report(error, std::string(path) + ": " + message);
        return nullptr;
    }
    return plist;
}
