// The byte-level steps of the XML property-list reader, kept apart from it
// so that its cursor's most frequent moves (in PropertyListReader.h) are
// compiled into the loops of its callers: a registry file of many megabytes
// is scanned a few bytes a step.
#pragma once

#include "platform/MacTypes.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace plist {

// The elements a property list is made of, told apart once, when their
// start tag is read.
enum class Element : UInt8 {
    other,
    plist,
    dict,
    array,
    key,
    string,
    data,
    integer,
    real,
    trueValue,
    falseValue,
};

namespace scan {

// What each byte can be, looked up once a byte: the reader's inner loops
// run over every byte of a registry file of many megabytes.
enum : UInt8 {
    kSpace = 1,
    kNameStart = 2,
    kNameChar = 4,
    // Text that needs no decoding nor a closer look: not markup, a
    // reference, a carriage return, NUL, ']' (of "]]>") or a byte of a
    // multibyte character.
    kPlain = 8,
};

inline constexpr std::array<UInt8, 256> kByteKinds = [] {
    std::array<UInt8, 256> kinds{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool nameStart = letter || c == '_' || c == ':' || c >= 0x80;
        const bool nameChar = nameStart || (c >= '0' && c <= '9') || c == '-' || c == '.';
        const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        const bool plain = c < 0x80 && c != '<' && c != '&' && c != '\r' && c != '\0' && c != ']';
        kinds[c] = (space ? kSpace : 0) | (nameStart ? kNameStart : 0) |
                   (nameChar ? kNameChar : 0) | (plain ? kPlain : 0);
    }
    return kinds;
}();

constexpr bool Is(char c, UInt8 kind) {
    return kByteKinds[static_cast<unsigned char>(c)] & kind;
}

constexpr bool IsSpace(char c) {
    return Is(c, kSpace);
}

constexpr bool IsNameStart(char c) {
    return Is(c, kNameStart);
}

constexpr bool IsNameChar(char c) {
    return Is(c, kNameChar);
}

// Up to eight bytes of the document in one word, in memory order, for
// comparing a short name or finding a special byte in one step.
using Word = UInt64;

inline Word LoadWord(const char* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The bits of a word that hold its first count bytes.
constexpr Word FirstBytes(size_t count) {
    if (count >= sizeof(Word))
        return ~Word{0};
    if constexpr (std::endian::native == std::endian::little)
        return (Word{1} << (8 * count)) - 1;
    else
        return ~(~Word{0} >> (8 * count));
}

constexpr Word WordOf(std::string_view bytes) {
    Word word = 0;
    for (size_t i = 0; i < bytes.size() && i < sizeof(Word); ++i) {
        const size_t shift = std::endian::native == std::endian::little ? 8 * i : 8 * (7 - i);
        word |= Word{static_cast<unsigned char>(bytes[i])} << shift;
    }
    return word;
}

// The place of the first byte of a word whose bits are all set or clear.
inline size_t FirstSetByte(Word word) {
    if constexpr (std::endian::native == std::endian::little)
        return size_t(std::countr_zero(word)) / 8;
    else
        return size_t(std::countl_zero(word)) / 8;
}

// Whether the count bytes at a and b are the same; eight bytes from each
// must be readable when count is at most eight.
inline bool SameShortBytes(const char* a, const char* b, size_t count) {
    if (count > sizeof(Word))
        return std::memcmp(a, b, count) == 0;
    return ((LoadWord(a) ^ LoadWord(b)) & FirstBytes(count)) == 0;
}

// Where the run of plain text (kPlain) that starts at at ends. Sixteen
// bytes are looked at in one step, with the compiler's vector types, while
// as many are left in the document: the text of a registry file is most of
// its bytes.
inline size_t PlainRunEnd(const char* text, size_t at, size_t size) {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    for (; at + sizeof(Bytes) <= size; at += sizeof(Bytes)) {
        Bytes bytes;
        std::memcpy(&bytes, text + at, sizeof bytes);
        const auto special = (bytes >= 0x80) | (bytes == '<') | (bytes == '&') | (bytes == '\r') |
                             (bytes == 0) | (bytes == ']');
        Word halves[2];
        std::memcpy(halves, &special, sizeof halves);
        if (halves[0] != 0)
            return at + FirstSetByte(halves[0]);
        if (halves[1] != 0)
            return at + sizeof(Word) + FirstSetByte(halves[1]);
    }
    while (at < size && Is(text[at], kPlain))
        ++at;
    return at;
}

// The start tags that make up most of a property list: the bytes after
// the '<' up to the tag's end, told by one compare of a word.
struct KnownTag {
    Word bytes;
    Word mask;
    UInt8 nameLength;
    UInt8 length; // after the '<'
    Element element;
    bool empty;
};

constexpr KnownTag Known(std::string_view tag, Element element) {
    const bool empty = tag.ends_with("/>");
    return KnownTag{WordOf(tag),
                    FirstBytes(tag.size()),
                    static_cast<UInt8>(tag.size() - (empty ? 2 : 1)),
                    static_cast<UInt8>(tag.size()),
                    element,
                    empty};
}

// Most frequent first.
inline constexpr KnownTag kKnownTags[] = {
    Known("key>", Element::key),         Known("string>", Element::string),
    Known("integer>", Element::integer), Known("dict>", Element::dict),
    Known("data>", Element::data),       Known("array>", Element::array),
    Known("true/>", Element::trueValue), Known("false/>", Element::falseValue),
    Known("real>", Element::real),       Known("dict/>", Element::dict),
    Known("array/>", Element::array),
};

} // namespace scan
} // namespace plist
