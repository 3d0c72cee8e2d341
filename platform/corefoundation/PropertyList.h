// The one reader and writer of XML property lists in the program: the host's
// registry file, the strings table, Info.plist, SystemVersion.plist and the
// interface file all go through it.
//
// Mapping: <string> CFString, <data> (base64) CFData, <dict> CFDictionary
// with string keys in document order, <array> CFArray, <true/>/<false/>
// CFBoolean, <real> a Float64 CFNumber, <integer size="8|16|32|64"> a CFNumber
// of type SInt8/16/32/64 (SInt64 without size). Integers are decimal, with an
// optional '-', or hexadecimal "0x..."; a value with the top bit of its width
// set stands for the two's-complement value (size="8" 0xFF and 255 are -1).
#pragma once

#include "platform/corefoundation/CoreFoundation.h"

#include <cstddef>
#include <string>
#include <string_view>

// A new object read from the document (the caller releases it), or null with
// *error (when error is not null) set to one line naming the line number and
// what is wrong, e.g. "line 12: <integer> holds \"12x\", which is not a number".
// The document is UTF-8 XML; control characters in its text are read as
// they stand (the Mac writes them unescaped), and a document type with
// declarations of its own is refused. Reading takes time and memory in
// proportion to the document.
CFPropertyListRef CreatePropertyListFromXMLData(std::string_view xml, std::string* error);

// Bounds on the files read whole, by kind of file, each far beyond any real
// file of its kind; a larger file is refused unread.
// A bundle's Info.plist, its interface file and strings tables, and the
// host's SystemVersion.plist: a few KiB each.
constexpr size_t kSmallPropertyListFileMaxBytes = size_t(4) << 20;
// The host's registry file: a real machine's is up to 14 MB, a test host's
// up to 26 MB.
constexpr size_t kRegistryFileMaxBytes = size_t(256) << 20;

// As above for a file, read whole when it is a regular file of at most
// maxBytes bytes (posix::ReadRegularFile: a FIFO, a device or a folder is
// refused without waiting). The error starts with the path ("<path>: line 3:
// ...", "<path>: cannot be read: No such file or directory", "<path>: cannot
// be read: not a regular file", "<path>: cannot be read: larger than 4194304
// bytes").
CFPropertyListRef CreatePropertyListFromXMLFile(const char* path, std::string* error,
                                                size_t maxBytes = kSmallPropertyListFileMaxBytes);

// The document text of plist. False, with *error set, when plist holds an
// object a property list cannot carry (a URL, a non-string dictionary key, a
// string with a control character XML does not allow).
bool WritePropertyListToXMLData(CFPropertyListRef plist, std::string* xml, std::string* error);

// Writes the document to path, replacing the file whole (a new file is
// written beside it and renamed over it). False with *error set on failure.
bool WritePropertyListToXMLFile(CFPropertyListRef plist, const char* path, std::string* error);
