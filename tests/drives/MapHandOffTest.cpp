/*
 * Tests how HandOverMapImage passes a partition map to a driver entry: it sets the map read as one
 * property, then the replacement image as another, and reports a refused replacement along with
 * what the driver's result dictionary says became of the drive. The fixture builds a one-driver
 * plane in memory and installs a property handler for the driver class. The handler records each
 * set's key and data bytes, answers with expectedAnswer or replaceAnswer, and on a replace set
 * copies the test's result dictionary onto the entry. Each test sets the answers and the result,
 * calls the hand-off, then checks the recorded sets and the HandOffReport.
 */
#include "drives/MapHandOff.h"

#include "platform/corefoundation/CFHelpers.h"
#include "platform/iokit/Registry.h"

#include "tests/partition/MapBufferFixture.h"
#include "tests/support/WorkedExample.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// A registry with one driver entry whose property sets are recorded and
// answered here; a refusal leaves the result dictionary given by the test.
class MapHandOff : public MapBufferTest {
  protected:
    void SetUp() override {
        MapBufferTest::SetUp();
        // The inner AddEntry with kNoEntry as parent makes the root, and its result becomes the
        // parent of the one driver-class entry that the iterator below must find.
        auto plane = std::make_shared<iokit::Plane>();
        plane->AddEntry(plane->AddEntry(iokit::kNoEntry, "IORegistryEntry", "Root"),
                        kDriverClassName, "Driver");
        iokit::SetRegistryPlane(plane);
        // Every property set on an entry of the driver class comes here; a value that is not
        // CFData is recorded with empty bytes.
        iokit::SetPropertyHandler(
            kDriverClassName, [this](iokit::Entry entry, CFStringRef key, CFTypeRef value) {
                Set set{cf::ToUTF8(key), {}};
                if (CFGetTypeID(value) == CFDataGetTypeID()) {
                    auto data = static_cast<CFDataRef>(value);
                    set.bytes.assign(CFDataGetBytePtr(data),
                                     CFDataGetBytePtr(data) + CFDataGetLength(data));
                }
                sets.push_back(set);
                // Only the replace key puts the result dictionary on the entry and returns
                // replaceAnswer; any other key returns expectedAnswer. While result is null, the
                // entry gets no result property at all.
                const bool replace = set.key == kReplacePartitionMapKey;
                if (replace && result)
                    entry.SetProperty(CFSTR(kReplacePartitionMapResultKey), result.get());
                return replace ? replaceAnswer : expectedAnswer;
            });

        // Keeps the handle of the object conforming to the driver class and releases every other
        // one; the assertion fails set-up if the walk finds none.
        io_iterator_t it = 0;
        ASSERT_EQ(IORegistryCreateIterator(kIOMasterPortDefault, kIOServicePlane,
                                           kIORegistryIterateRecursively, &it),
                  KERN_SUCCESS);
        while (io_object_t object = IOIteratorNext(it)) {
            if (IOObjectConformsTo(object, kDriverClassName)) {
                driver = object;
            } else {
                IOObjectRelease(object);
            }
        }
        IOObjectRelease(it);
        ASSERT_NE(driver, 0u);
    }

    // The handler captures this, so it is removed before the plane goes, and no later property set
    // can reach a finished fixture.
    void TearDown() override {
        IOObjectRelease(driver);
        iokit::RemoveAllPropertyHandlers();
        iokit::SetRegistryPlane(nullptr);
    }

    // The result dictionary the driver leaves after a refusal.
    void SetResult(const char* state, std::optional<bool> mapChanged, const char* backup) {
        // Each call replaces the previous dictionary. A null state or backup, or an empty
        // mapChanged, leaves that key out, so a case can test a missing entry.
        result.reset(CFDictionaryCreateMutable(kCFAllocatorDefault, 0,
                                               &kCFTypeDictionaryKeyCallBacks,
                                               &kCFTypeDictionaryValueCallBacks));
        if (state) {
            cf::Owned<CFStringRef> text(cf::CreateString(state));
            CFDictionarySetValue(result.get(), CFSTR(kResultDiskStateKey), text.get());
        }
        if (mapChanged)
            CFDictionarySetValue(result.get(), CFSTR(kResultMapChangedKey),
                                 *mapChanged ? kCFBooleanTrue : kCFBooleanFalse);
        if (backup) {
            cf::Owned<CFStringRef> text(cf::CreateString(backup));
            CFDictionarySetValue(result.get(), CFSTR(kResultBackupPathKey), text.get());
        }
    }

    // Hands over the image in the buffer, as made from the same bytes.
    HandOffReport HandOver() {
        // The map read is taken from gFullPartMapPtr, so these tests check keys, answers and the
        // report rather than which bytes the two sets carry.
        HandOffReport report;
        HandOverMapImage(driver, reinterpret_cast<const UInt8*>(gFullPartMapPtr), &report);
        return report;
    }

    struct Set {
        std::string key;
        std::vector<UInt8> bytes;
    };

    // Owned by the fixture and released in TearDown.
    io_service_t driver = 0;
    // Both answers default to success, so a test changes only the step it means to refuse.
    IOReturn expectedAnswer = kIOReturnSuccess;
    IOReturn replaceAnswer = kIOReturnSuccess;
    cf::Owned<CFMutableDictionaryRef> result;
    // Filled in the order the handler is called, expectation first.
    std::vector<Set> sets;
};

} // namespace

TEST_F(MapHandOff, TheDriverLearnsTheMapReadAndThenGetsExactlyThe32KBImage) {
    // The map read is built for a different drive size than the image, so each byte comparison
    // shows which source a set was taken from.
    const MapImage read = MapImageBuilder(0x0FFFFFFF).addFree(64, 1000).build();
    const MapImage image = MapImageBuilder(kWorkedDriveBlocks).addHFS("A", 64, 1000).build();
    Load(image);
    // The block just past the image is filled with 0xEE; sets[1] must still equal the image
    // exactly, so a hand-off that read past kMapImageSize would fail here.
    std::memset(myIOBuffer + kMapImageSize, 0xEE, kBlockSize); // block 64 is not handed over

    HandOffReport report;
    HandOverMapImage(driver, read.bytes.data(), &report);
    EXPECT_EQ(report.status, KERN_SUCCESS);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].key, kExpectedPartitionMapKey);
    EXPECT_TRUE(std::equal(sets[0].bytes.begin(), sets[0].bytes.end(), read.bytes.begin(),
                           read.bytes.end()));
    EXPECT_EQ(sets[1].key, kReplacePartitionMapKey);
    EXPECT_TRUE(std::equal(sets[1].bytes.begin(), sets[1].bytes.end(), image.bytes.begin(),
                           image.bytes.end()));
}

TEST_F(MapHandOff, AnExpectationTheDriverRefusesEndsTheHandOffWithNothingAskedToBeWritten) {
    // A refused expectation must stop before the replace key is set, which leaves one recorded set
    // and an aftermath of unchanged although no result dictionary exists.
    expectedAnswer = kIOReturnUnsupported;
    const HandOffReport report = HandOver();
    EXPECT_EQ(report.status, kIOReturnUnsupported);
    EXPECT_EQ(report.aftermath, RefusalAftermath::unchanged);
    EXPECT_EQ(sets.size(), 1u);
}

TEST_F(MapHandOff, ARefusalIsPassedOnOnceWithWhatTheDriverSaysBecameOfTheDrive) {
    const char* kBackup = "/host/var/backups/disk2-312581808-blocks-20261212T120000Z.apm";
    const struct {
        const char* state;
        std::optional<bool> mapChanged;
        const char* backup;
        RefusalAftermath aftermath;
    } cases[] = {
        {kDiskStateUnchanged, false, nullptr, RefusalAftermath::unchanged},
        {kDiskStateUnchanged, std::nullopt, kBackup, RefusalAftermath::unchangedWithBackup},
        {kDiskStateUnchanged, true, nullptr, RefusalAftermath::mapChanged},
        {kDiskStateRestored, false, kBackup, RefusalAftermath::restored},
        {kDiskStateUnknown, false, kBackup, RefusalAftermath::unknown},
        // Without the path of the previous map's copy, or in words it does
        // not know, the driver has not said enough.
        {kDiskStateRestored, false, nullptr, RefusalAftermath::notReported},
        {kDiskStateReplaced, false, kBackup, RefusalAftermath::notReported},
        {"Fine", false, kBackup, RefusalAftermath::notReported},
        {nullptr, false, kBackup, RefusalAftermath::notReported},
    };
    // Every case refuses the replace step with the same code, so status must carry it while
    // aftermath comes from the dictionary alone.
    replaceAnswer = kIOReturnIOError;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state ? c.state : "no state");
        // The fixture is shared across the loop, so the record is cleared for each case.
        sets.clear();
        SetResult(c.state, c.mapChanged, c.backup);
        const HandOffReport report = HandOver();
        EXPECT_EQ(report.status, kIOReturnIOError);
        EXPECT_EQ(sets.size(), 2u);
        EXPECT_EQ(report.aftermath, c.aftermath);
        // The backup path is expected to be passed on whenever the dictionary holds one, even in
        // cases whose aftermath is notReported.
        EXPECT_EQ(std::string(report.backupPath), c.backup ? c.backup : "");
    }
}

TEST_F(MapHandOff, ADriverThatLeavesNoResultHasNotSaidWhatBecameOfTheDrive) {
    // result is never set, so the replace step leaves no result property on the entry.
    replaceAnswer = kIOReturnNotPermitted;
    const HandOffReport report = HandOver();
    EXPECT_EQ(report.status, kIOReturnNotPermitted);
    EXPECT_EQ(report.aftermath, RefusalAftermath::notReported);
}
