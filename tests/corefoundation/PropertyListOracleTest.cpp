// The property-list reader against libxml2 on every document the project
// keeps as test or fuzz input, and on real Macs' registries: both give the
// same value, or both refuse.
#include "platform/corefoundation/CFHelpers.h"
#include "platform/corefoundation/PropertyList.h"
#include "tests/corefoundation/LibxmlOracle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Documents() {
    const fs::path source = CAPEXT_SOURCE_DIR;
    std::vector<fs::path> folders = {source / "resources", source / "tests/fuzz/corpus",
                                     fs::path(IOREG_SAMPLES_DIR)};
    std::vector<fs::path> documents;
    for (const fs::path& folder : folders) {
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(folder, ignored);
             it != fs::recursive_directory_iterator(); ++it) {
            if (!it->is_regular_file())
                continue;
            std::ifstream file(it->path(), std::ios::binary);
            char start[64] = {};
            file.read(start, sizeof start);
            // The property lists among the files, by what they begin with.
            if (std::string_view(start, size_t(file.gcount())).find("<") != std::string_view::npos)
                documents.push_back(it->path());
        }
    }
    return documents;
}

// Where libxml2 is no oracle: control characters (which strict XML refuses
// and the Mac writes), declarations of entities (which this reader
// refuses), and other encodings than UTF-8.
bool LibxmlReadsAsThisReaderDoes(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    size_t doctype = text.find("<!DOCTYPE");
    if (doctype != std::string_view::npos &&
        text.substr(doctype, text.find('>', doctype) - doctype).find('[') != std::string_view::npos)
        return false;
    size_t declarationEnd = text.starts_with("<?xml") ? text.find("?>") : 0;
    std::string declaration(text.substr(0, declarationEnd));
    return declaration.find("encoding") == std::string::npos ||
           declaration.find("UTF-8") != std::string::npos ||
           declaration.find("utf-8") != std::string::npos;
}

TEST(PropertyListReader, AgreesWithLibxml2OnEveryKeptDocument) {
    int compared = 0, read = 0;
    for (const fs::path& path : Documents()) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        const std::string text = content.str();
        if (!LibxmlReadsAsThisReaderDoes(text))
            continue;
        std::string error;
        cf::Owned<CFPropertyListRef> ours(CreatePropertyListFromXMLData(text, &error));
        cf::Owned<CFPropertyListRef> theirs(oracle::ReadWithLibxml(text));
        ++compared;
        EXPECT_EQ(bool(ours), bool(theirs)) << path << ": " << error;
        if (ours && theirs) {
            ++read;
            EXPECT_TRUE(CFEqual(ours.get(), theirs.get())) << path;
        }
    }
    // The kept documents: the bundle's resources at least.
    EXPECT_GE(compared, 3);
    EXPECT_GE(read, 3);
}

} // namespace
