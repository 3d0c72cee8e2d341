// The property-list reader: a document read is written and read back to the
// same value; a document refused is told in one line.
#include "platform/corefoundation/CFHelpers.h"
#include "platform/corefoundation/PropertyList.h"
#include "tests/fuzz/harness/Findings.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    std::string error;
    cf::Owned<CFPropertyListRef> value(CreatePropertyListFromXMLData(xml, &error));
    if (!value) {
        fuzz::Require(!error.empty(), "a document is refused without an error");
        fuzz::RequireOneLine(error, "an error of the property-list reader is not one line");
        return 0;
    }
    std::string written;
    // The reader takes control characters as the Mac writes them; a
    // well-formed document cannot carry them, so the writer refuses them.
    if (!WritePropertyListToXMLData(value.get(), &written, &error)) {
        fuzz::Require(error.find("holds a control character") != std::string::npos,
                      "a value read cannot be written", error);
        return 0;
    }
    cf::Owned<CFPropertyListRef> again(CreatePropertyListFromXMLData(written, &error));
    if (!again)
        fuzz::ReportViolation("a value written cannot be read back", error + "\n" + written);
    fuzz::Require(CFEqual(value.get(), again.get()), "a value read back is not the value written",
                  written);
    return 0;
}
