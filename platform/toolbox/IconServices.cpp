// Icon Services: icon family files checked by their outline, registrations by
// (creator, type), and the handles menus take their icons from. A file is
// read here in one call and decoded only by a view that shows it.
#include "platform/toolbox/IconServices.h"

#include <cerrno>
#include <cstdlib>

#include "platform/posix/CheckedFiles.h"
#include "platform/toolbox/ToolboxModel.h"

using toolbox::TheState;

namespace {

// Far beyond any icon family; keeps a stray huge file from being read whole.
constexpr size_t kMaxIconFileSize = size_t(64) << 20;

UInt32 BigEndian32(const std::vector<char>& bytes, size_t at) {
    UInt32 value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<UInt8>(bytes[at + i]);
    return value;
}

// The family's outline: the 'icns' header giving the file's length, then
// one or more elements that fill it exactly.
bool IsWellFormedFamily(const std::vector<char>& bytes) {
    if (bytes.size() < 8 || BigEndian32(bytes, 0) != 'icns' ||
        BigEndian32(bytes, 4) != bytes.size())
        return false;
    size_t at = 8;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8)
            return false;
        UInt32 size = BigEndian32(bytes, at + 4);
        if (size < 8 || size > bytes.size() - at)
            return false;
        at += size;
    }
    return at > 8;
}

// Reads the file and checks that it is an icon family holding at least one
// element: fnfErr when there is no such file, invalidIconRefErr otherwise
// (a FIFO, a device or a folder is refused without waiting, and a file
// beyond the bound without being read).
OSStatus ReadIconFamilyFile(const FSRef* ref, std::vector<char>& bytes) {
    if (ref == nullptr)
        return paramErr;
    std::vector<UInt8> content;
    posix::ReadFailure failure;
    if (!posix::ReadRegularFile(ref->path, kMaxIconFileSize, &content, &failure))
        return failure.error == ENOENT || failure.error == ENOTDIR ? OSStatus(fnfErr)
                                                                   : OSStatus(invalidIconRefErr);
    const auto* first = reinterpret_cast<const char*>(content.data());
    bytes.assign(first, first + content.size());

    return IsWellFormedFamily(bytes) ? OSStatus(noErr) : OSStatus(invalidIconRefErr);
}

Handle NewIconHandle(std::vector<char> bytes, std::string path, bool suite) {
    auto block = std::make_unique<toolbox::IconHandleBlock>();
    block->bytes = std::move(bytes);
    block->master = block->bytes.data();
    block->path = std::move(path);
    block->suite = suite;
    Handle handle = &block->master;
    TheState().iconHandles.push_back(std::move(block));
    return handle;
}

} // namespace

OSStatus RegisterIconRefFromFSRef(OSType creator, OSType iconType, const FSRef* iconFile,
                                  IconRef* theIconRef) {
    if (theIconRef == nullptr)
        return paramErr;
    *theIconRef = nullptr;
    std::vector<char> bytes;
    if (OSStatus status = ReadIconFamilyFile(iconFile, bytes); status != noErr)
        return status;
    toolbox::State& state = TheState();
    state.icons.push_back(std::make_unique<OpaqueIconRef>(OpaqueIconRef{iconFile->path}));
    *theIconRef = state.icons.back().get();
    state.registrations[{creator, iconType}] = *theIconRef;
    return noErr;
}

OSStatus UnregisterIconRef(OSType creator, OSType iconType) {
    return TheState().registrations.erase({creator, iconType}) > 0 ? noErr : noSuchIconErr;
}

OSStatus GetIconRef(SInt16, OSType creator, OSType iconType, IconRef* theIconRef) {
    if (theIconRef == nullptr)
        return paramErr;
    auto& registrations = TheState().registrations;
    auto found = registrations.find({creator, iconType});
    *theIconRef = found != registrations.end() ? found->second : nullptr;
    return *theIconRef != nullptr ? noErr : noSuchIconErr;
}

OSStatus ReadIconFromFSRef(const FSRef* ref, IconFamilyHandle* iconFamily) {
    if (iconFamily == nullptr)
        return paramErr;
    *iconFamily = nullptr;
    std::vector<char> bytes;
    if (OSStatus status = ReadIconFamilyFile(ref, bytes); status != noErr)
        return status;
    *iconFamily = NewIconHandle(std::move(bytes), ref->path, false);
    return noErr;
}

// The suite stands for the family's images; views draw them from the file,
// so every selector gives the same suite.
OSErr IconFamilyToIconSuite(IconFamilyHandle iconFamily, IconSelectorValue,
                            IconSuiteRef* iconSuite) {
    if (iconSuite == nullptr)
        return paramErr;
    *iconSuite = nullptr;
    toolbox::IconHandleBlock* family = toolbox::FindIconHandle(iconFamily);
    if (family == nullptr || family->suite)
        return paramErr;
    *iconSuite = NewIconHandle({}, family->path, true);
    return noErr;
}
