// A second reading of XML property lists, through libxml2's document tree,
// to hold the program's own reader against: the same mapping to CF objects
// (see PropertyList.h), written apart from it.
#pragma once

#include "platform/corefoundation/CoreFoundation.h"

#include <string_view>

namespace oracle {

// The document's value as libxml2 reads it, or null when libxml2 refuses
// the document or it is no property list.
CFPropertyListRef ReadWithLibxml(std::string_view xml);

} // namespace oracle
