// Number texts without library formatting: division by 10 for decimal,
// nibbles for hexadecimal.
#include "format/NumberText.h"

#include "platform/Math64.h"

#include <cstring>

// Writes the most significant byte to image[0], so the sign bit that IsNumNegative reads is
// image[0]'s top bit; e.g. 0x0102 gives image[6] = 0x01 and image[7] = 0x02, all others 0.
void SInt64ToBigEndianImage(SInt64 value, UInt8 image[8]) {
    auto bits = static_cast<UInt64>(value);
    for (int i = 7; i >= 0; --i) {
        image[i] = static_cast<UInt8>(bits);
        bits >>= 8;
    }
}

// bytes must be a big-endian image such as SInt64ToBigEndianImage makes, where the sign bit lies
// in the first byte.
Boolean IsNumNegative(const UInt8* bytes) {
    return (bytes[0] & 0x80) != 0;
}

// Values from 10 map up from 'A', so 10 gives 'A' and 15 gives 'F'.
char GetDigit(SInt16 value) {
    if (value >= 0 && value <= 9)
        return static_cast<char>('0' + value);
    return static_cast<char>(static_cast<UInt8>(value + ('A' - 10)));
}

UInt8 UInt64GetLowByte(UInt64 value) {
    return static_cast<UInt8>(value);
}

void reverse(char* str) {
    size_t length = std::strlen(str);
    if (length < 2)
        return;
    for (size_t front = 0, back = length - 1; front < back; ++front, --back) {
        char c = str[front];
        str[front] = str[back];
        str[back] = c;
    }
}

// A text of only zeros becomes empty; memmove carries the terminator along with the remaining
// digits.
void StripLeadingZeros(char* str) {
    if (str == nullptr)
        return;
    size_t length = std::strlen(str);
    size_t zeros = 0;
    while (str[zeros] == '0')
        ++zeros;
    if (zeros > 0)
        std::memmove(str, str + zeros, length - zeros + 1);
}

// For 120 the loop writes "021" and reverse turns it into "120"; the do-while makes 0 take one
// pass and give "0".
void UInt64ToCStr(UInt64 value, char* out) {
    // Digits come least significant first, then the text is turned round.
    size_t position = 0;
    do {
        UInt64 remainder = value % 10;
        value /= 10;
        out[position++] = static_cast<char>(UInt64GetLowByte(remainder + '0'));
    } while (U64Compare(value, 0) != 0);
    out[position] = '\0';
    reverse(out);
}

void SInt64ToCStr(SInt64 value, char* out) {
    UInt8 image[8];
    SInt64ToBigEndianImage(value, image);
    if (!IsNumNegative(image)) {
        UInt64ToCStr(static_cast<UInt64>(value), out);
        return;
    }
    // -2^63 negates to itself; taken as unsigned it is 2^63, its magnitude.
    out[0] = '-';
    UInt64ToCStr(UInt64{0} - static_cast<UInt64>(value), out + 1);
}

// Always gives sixteen digits, leading zeros included, and negative values appear in two's
// complement, e.g. -1 gives sixteen F's.
void SInt64ToHexCStr(SInt64 value, char* out) {
    UInt8 image[8];
    SInt64ToBigEndianImage(value, image);
    Buffer2HexCStr(image, 8, out);
}

// out needs room for 2 * count + 1 characters; the high nibble comes first, so the byte 0x3C gives
// "3C".
void Buffer2HexCStr(const UInt8* data, UInt32 count, char* out) {
    out[2 * static_cast<size_t>(count)] = '\0';
    for (UInt32 i = 0; i < count; ++i) {
        out[2 * static_cast<size_t>(i)] = GetDigit(data[i] >> 4);
        out[2 * static_cast<size_t>(i) + 1] = GetDigit(data[i] & 15);
    }
}
