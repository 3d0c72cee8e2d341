// The XML property-list reader, for callers that walk a document themselves
// rather than take it whole (the registry file's loader): a cursor over the
// document's elements that reads a value into CF objects, or checks it and
// moves past it without making any.
//
// What it reads: an optional UTF-8 byte order mark, XML declaration and
// document type (without an internal subset: a property list declares no
// entities, and declared entities can make a small file expand without
// bound), comments and processing instructions, elements with attributes,
// character data, CDATA sections, the five predefined entities and numeric
// character references. Control characters in text are read as the
// characters they are: the Mac's own writer does not escape them, so real
// files hold them. Everything else is refused with its line.
#pragma once

#include "platform/corefoundation/CoreFoundation.h"
#include "platform/corefoundation/PropertyListScanning.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace plist {

// An element's start tag as read.
struct Tag {
    std::string_view name;
    Element element = Element::other;
    size_t offset = 0;     // of its '<'
    bool empty = false;    // "<name/>"
    bool sized = false;    // it has a "size" attribute
    std::string_view size; // that attribute's value as written, references and all
    size_t sizeOffset = 0; // where that value starts
};

// Nesting of the document's elements: <plist> is at depth 1, its value at 2.
constexpr int kValueDepth = 2;

// The keys met so far in one dictionary: a few in place, or a hash set once
// the dictionary is wide, so that a wide dictionary is read in linear time
// and a narrow one allocates nothing. Small numbers (keys interned first,
// the frequent ones) are kept as one bit each.
template <class Key> class KeySet {
  public:
    // False when key is there already.
    bool Insert(const Key& key) {
        if constexpr (std::is_integral_v<Key>) {
            if (static_cast<UInt64>(key) < 64) {
                const UInt64 bit = UInt64{1} << key;
                const bool fresh = (small_ & bit) == 0;
                small_ |= bit;
                return fresh;
            }
        }
        if (!many_.empty())
            return many_.insert(key).second;
        const auto end = few_.begin() + count_;
        if (std::find(few_.begin(), end, key) != end)
            return false;
        if (count_ < few_.size()) {
            few_[count_++] = key;
        } else {
            many_.insert(few_.begin(), few_.end());
            many_.insert(key);
        }
        return true;
    }

  private:
    UInt64 small_ = 0;
    std::array<Key, 16> few_{};
    size_t count_ = 0;
    std::unordered_set<Key> many_;
};

class Reader {
  public:
    // xml must outlive the reader.
    explicit Reader(std::string_view xml) : xml_(xml) {}

    // The whole document as a new object, or null with error() set.
    CFPropertyListRef ReadDocument();

    // Walking the document: OpenDocument reads up to the start tag of the
    // <plist>'s value (into *value; *root is the <plist>), and CloseDocument
    // checks that nothing but the </plist> and misc follows it. False after
    // an error.
    bool OpenDocument(Tag* root, Tag* value);
    bool CloseDocument(const Tag& root);

    // Moves to the next child element of a container (<plist>, <dict>,
    // <array>) and reads its start tag into *child; false at the
    // container's end tag (read) or after an error (error() set).
    bool NextChild(const Tag& container, Tag* child);
    // Moves to the next key of a <dict> and reads the start tag of its value
    // into *value; false at the dict's end tag (read) or after an error.
    // *key stays valid until the next key is read. Whether a key is repeated
    // is the caller's to check.
    bool NextKey(const Tag& dict, std::string_view* key, size_t* keyOffset, Tag* value);
    // Records that the key at keyOffset is there twice; returns null.
    std::nullptr_t RepeatedKey(size_t keyOffset, std::string_view key);
    // The text of a leaf element up to its end tag, in *text: a view of the
    // document where it needs no decoding, else of *storage. False after an
    // error.
    bool LeafText(const Tag& tag, std::string* storage, std::string_view* text);
    // The same, always decoded; nullopt after an error.
    std::optional<std::string> ReadLeafText(const Tag& tag);
    // The element whose start tag is tag, at depth, as a new object; null
    // after an error.
    CFPropertyListRef Read(const Tag& tag, int depth);
    // Refuses an element nested deeper than a document may nest them.
    bool CheckDepth(const Tag& tag, int depth);
    // The same checks as Read, making no object; false after an error.
    bool Skip(const Tag& tag, int depth);

    // Records the first error: "line N: what"; returns null for the caller
    // to return.
    std::nullptr_t Fail(size_t offset, const std::string& what);
    const std::string& error() const { return error_; }
    bool failed() const { return !error_.empty(); }
    // Whether text is a part of the document rather than of a decoded copy.
    bool InDocument(std::string_view text) const {
        return text.data() >= xml_.data() && text.data() < xml_.data() + xml_.size();
    }
    // Where the cursor is: just past what was last read.
    size_t position() const { return pos_; }

    // The one value whose start tag is at offset of a document this reader
    // has already read whole without error, as a new object.
    static CFPropertyListRef ReadValueAt(std::string_view xml, size_t offset);

  private:
    std::string_view Rest() const { return xml_.substr(pos_); }
    char Peek(size_t ahead = 0) const {
        return pos_ + ahead < xml_.size() ? xml_[pos_ + ahead] : '\0';
    }
    long LineAt(size_t offset) const;
    std::nullptr_t Malformed(size_t offset, const std::string& what);
    bool Failed(size_t offset, const std::string& what) { return Fail(offset, what), false; }
    bool Broken(size_t offset, const std::string& what) { return Malformed(offset, what), false; }

    void SkipSpace();
    bool SkipPast(std::string_view end);
    bool ReadDeclaration();
    bool SkipMisc(bool prolog);
    bool SkipCommentOrInstruction(bool* skipped);
    bool SkipComment();
    bool SkipProcessingInstruction();
    bool SkipDocumentType();
    // Reads "<name attr="value" ...>" or "<name .../>" at pos_.
    bool ReadStartTag(Tag* tag);
    bool ReadAnyStartTag(Tag* tag);
    bool ReadAttributes(Tag* tag);
    // Whether "</name>" is at offset, where a '<' or the document's end is.
    bool EndTagAt(size_t offset, std::string_view name) const;
    bool NextChildSlowly(const Tag& container, Tag* child);
    bool NotAKey(const Tag& tag);
    bool NoValue(const Tag& keyTag, std::string_view key);
    bool ReadEndTag(const Tag& tag);
    // A leaf's text that needs no decoding, read past its end tag into
    // *text; false, with the cursor unmoved, for any other.
    bool PlainLeafText(const Tag& tag, std::string_view* text);
    // Where plain text that goes on at at (past a byte that is not plain)
    // ends: at its '<', or at the end of the document where it needs
    // decoding.
    size_t PlainTextEnd(size_t at) const;
    bool DecodedLeafText(const Tag& tag, std::string* storage, std::string_view* text);
    bool DecodeText(std::string_view raw, size_t offset, bool attribute, std::string* out);
    bool AppendReference(std::string_view name, size_t offset, std::string* out);
    bool AppendCharacterData(size_t begin, size_t end, std::string* text);
    bool ReadCDATA(std::string* text);
    bool AppendCDATA(size_t begin, size_t end, std::string* text);
    bool CheckBlank(const Tag& container, size_t begin, size_t end);
    CFPropertyListRef ReadDictionary(const Tag& tag, int depth);
    CFPropertyListRef ReadArray(const Tag& tag, int depth);
    CFPropertyListRef ReadData(const Tag& tag, std::string_view text);
    CFPropertyListRef ReadInteger(const Tag& tag, std::string_view text);
    CFPropertyListRef ReadReal(const Tag& tag, std::string_view text);

    std::string_view xml_;
    size_t pos_ = 0;
    std::string error_;
    std::string key_; // the last key read, where it needed decoding
    // False while Skip checks a value: the Read functions then make no
    // object and answer kCFBooleanTrue for success.
    bool build_ = true;
};

// The cursor's most frequent moves, compiled into the loops that make them.

[[gnu::always_inline]] inline bool Reader::NextChild(const Tag& container, Tag* child) {
    // Most often only white space comes before the next start tag, or
    // before the container's end tag.
    const char* const text = xml_.data();
    const size_t size = xml_.size();
    size_t at = pos_;
    while (at < size && scan::IsSpace(text[at]))
        ++at;
    if (at + 1 < size && text[at] == '<') {
        if (scan::IsNameStart(text[at + 1])) {
            pos_ = at;
            return ReadStartTag(child);
        }
        if (EndTagAt(at, container.name)) {
            pos_ = at + 3 + container.name.size();
            return false;
        }
    }
    return NextChildSlowly(container, child);
}

inline bool Reader::NextKey(const Tag& dict, std::string_view* key, size_t* keyOffset, Tag* value) {
    Tag keyTag;
    if (!NextChild(dict, &keyTag))
        return false;
    if (keyTag.element != Element::key)
        return NotAKey(keyTag);
    if (!LeafText(keyTag, &key_, key))
        return false;
    const bool more = NextChild(dict, value);
    if (!more || value->element == Element::key)
        return NoValue(keyTag, *key);
    *keyOffset = keyTag.offset;
    return true;
}

inline bool Reader::LeafText(const Tag& tag, std::string* storage, std::string_view* text) {
    return (!tag.empty && PlainLeafText(tag, text)) || DecodedLeafText(tag, storage, text);
}

[[gnu::always_inline]] inline bool Reader::ReadStartTag(Tag* tag) {
    const size_t at = pos_ + 1;
    if (at + sizeof(scan::Word) <= xml_.size()) {
        const scan::Word word = scan::LoadWord(xml_.data() + at);
        for (const scan::KnownTag& known : scan::kKnownTags) {
            if ((word & known.mask) == known.bytes) {
                tag->name = std::string_view(xml_.data() + at, known.nameLength);
                tag->element = known.element;
                tag->offset = pos_;
                tag->empty = known.empty;
                tag->sized = false;
                pos_ = at + known.length;
                return true;
            }
        }
    }
    return ReadAnyStartTag(tag);
}

inline bool Reader::EndTagAt(size_t offset, std::string_view name) const {
    const size_t at = offset + 2; // the name's place
    const size_t close = at + name.size();
    if (close >= xml_.size() || xml_[offset + 1] != '/' || xml_[close] != '>')
        return false;
    // Eight bytes can be read at both names when the document holds eight
    // more at this one (the other, a start tag's, lies before it).
    return at + sizeof(scan::Word) <= xml_.size()
               ? scan::SameShortBytes(xml_.data() + at, name.data(), name.size())
               : xml_.compare(at, name.size(), name) == 0;
}

[[gnu::always_inline]] inline bool Reader::PlainLeafText(const Tag& tag, std::string_view* text) {
    const char* const bytes = xml_.data();
    const size_t size = xml_.size();
    size_t at = scan::PlainRunEnd(bytes, pos_, size);
    if (at < size && bytes[at] != '<')
        at = PlainTextEnd(at);
    if (!EndTagAt(at, tag.name))
        return false;
    *text = std::string_view(bytes + pos_, at - pos_);
    pos_ = at + 3 + tag.name.size();
    return true;
}

} // namespace plist
