// The drive's lock: another holder of it (util-linux flock(1), as a
// partitioning tool would hold it) makes the program wait up to 3 s, then
// either go on or say the drive is busy; two instances at once extend the
// drive once.
#include "tests/faults/HandOffScene.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace faults {
namespace {

using e2e::ProgramRun;
using Clock = std::chrono::steady_clock;

// flock(1) holding the lock on a device until its command ends, or, with an
// empty command, until this object goes.
class LockHolder {
  public:
    // Starts flock(1) through popen and returns only once the lock is held: the shell under flock
    // touches ready as its first step, so the file's existence proves the lock is taken. An empty
    // command becomes "cat >/dev/null", which holds the lock until the pipe closes.
    LockHolder(const fs::path& device, const fs::path& ready, const std::string& command) {
        std::string held = command.empty() ? "cat >/dev/null" : command;
        std::string line = "flock --exclusive '" + device.string() + "' sh -c 'touch \"" +
                           ready.string() + "\"; " + held + "'";
        // Opened for writing so that pclose closes the shell's standard input, which ends "cat"
        // and so the hold.
        pipe_ = popen(line.c_str(), "w");
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        // popen returns before flock has the lock, so pressing at once could race it; this polls
        // every 5 ms for up to 5 s. A failed popen leaves pipe_ null, skips the wait and lands in
        // the throw below.
        while (pipe_ && !fs::exists(ready) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!fs::exists(ready))
            throw std::runtime_error("flock never took the lock: " + line);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    // Closing its input ends "cat"; then flock lets go.
    ~LockHolder() { pclose(pipe_); }

  private:
    FILE* pipe_ = nullptr;
};

// With the lock held for 1 s the program should wait and then extend; with it held past the
// program's wait it should report busy and touch nothing.
TEST(HandOffLock, TheProgramWaitsForAnotherHolderOfTheLockThenGoesOnOrSaysTheDriveIsBusy) {
    struct Case {
        const char* what;
        const char* held; // the holder's command, empty: held throughout the run
        Told told;
    };
    const Case cases[] = {
        {"held for a second", "sleep 1", Told::extended},
        {"held throughout", "", Told::busy},
    };
    for (const Case& c : cases) {
        HandOffScene scene;
        ProgramRun run;
        Clock::duration waited;
        {
            // The holder lives only in this block, so an empty command keeps the lock until the
            // run has ended and only then releases it.
            LockHolder holder(scene.device(), scene.host().scratch() / "locked", c.held);
            const auto start = Clock::now();
            run = scene.Press();
            waited = Clock::now() - start;
        }
        Telling telling = scene.ExpectCleanEnding(run, c.what);
        std::string story = std::string(c.what) + "\n" + scene.Story(run);
        EXPECT_EQ(telling.told, c.told) << story;
        if (c.told == Told::busy) {
            // The program waits up to 3 s; 2500 ms leaves room for timing slack while still
            // catching an immediate give-up.
            EXPECT_GE(waited, std::chrono::milliseconds(2500)) << "gave up without waiting";
            EXPECT_TRUE(scene.MapArea() == scene.oldMap()) << story;
            EXPECT_EQ(FolderListing(scene.backups()), std::vector<std::string>{}) << story;
        } else {
            // The holder sleeps 1 s, so a run finishing after 500 ms or more shows the program
            // waited rather than racing past the lock.
            EXPECT_GE(waited, std::chrono::milliseconds(500)) << "did not wait for the holder";
            EXPECT_TRUE(scene.MapArea() == HandOffScene::ExtendedMap()) << story;
            EXPECT_EQ(FinalCopies(scene.backups()).size(), 1u) << story;
        }
    }
}

TEST(HandOffLock, TwoInstancesStartedTogetherExtendTheDriveOnce) {
    // Three rounds give the two-way race more than one chance to go differently.
    for (int round = 1; round <= 3; ++round) {
        HandOffScene scene;
        // Each run gets its own scratch folder so the two share only the drive and its backups.
        fs::path scratch[2] = {scene.host().scratch() / "first", scene.host().scratch() / "second"};
        for (const fs::path& folder : scratch)
            fs::create_directories(folder);
        ProgramRun runs[2];
        {
            std::jthread first([&] { runs[0] = scene.Press("", scratch[0]); });
            std::jthread second([&] { runs[1] = scene.Press("", scratch[1]); });
        }
        Telling told[2];
        std::string story = "round " + std::to_string(round);
        for (int i = 0; i < 2; ++i) {
            told[i] = scene.ExpectCleanEnding(runs[i], story);
            story += "\n" + scene.Story(runs[i]);
        }
        // Exactly one instance may extend; the other must report busy or already updated, never a
        // second extension.
        int extended = (told[0].told == Told::extended) + (told[1].told == Told::extended);
        EXPECT_EQ(extended, 1) << story;
        for (const Telling& t : told) {
            EXPECT_TRUE(t.told == Told::extended || t.told == Told::busy ||
                        t.told == Told::alreadyUpdated)
                << t.told << "\n"
                << story;
        }
        EXPECT_TRUE(scene.MapArea() == HandOffScene::ExtendedMap()) << story;
        EXPECT_EQ(FinalCopies(scene.backups()).size(), 1u) << story;
    }
}

TEST(HandOffLock, AnInstanceThatStartsDuringAnothersHandOffWaitsAndFindsTheDriveUpdated) {
    HandOffScene scene;
    fs::path paused = scene.host().scratch() / "paused";
    fs::path scratch = scene.host().scratch() / "second";
    fs::create_directories(scratch);
    ProgramRun first, second;
    {
        // The first pauses after its read, with the lock held, before the
        // driver opens the device.
        std::jthread firstRun([&] {
            // The rule fires at the first open for writing of the image: it touches paused, then
            // sleeps 1 s while the lock is held, giving the second run time to start and block on
            // it.
            first = scene.Press(Fill("openw {} 1 run touch ", scene.image()) + ShellQuote(paused) +
                                "; sleep 1");
        });
        const auto deadline = Clock::now() + kRunLimit;
        // If paused never appears within kRunLimit, the second run starts anyway and the
        // expectations below report the outcome.
        while (!fs::exists(paused) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        second = scene.Press("", scratch);
    }
    std::string story = scene.Story(first) + scene.Story(second);
    EXPECT_EQ(scene.ExpectCleanEnding(first, "first").told, Told::extended) << story;
    EXPECT_EQ(scene.ExpectCleanEnding(second, "second").told, Told::alreadyUpdated) << story;
    EXPECT_TRUE(scene.MapArea() == HandOffScene::ExtendedMap()) << story;
    EXPECT_EQ(FinalCopies(scene.backups()).size(), 1u) << story;
}

} // namespace
} // namespace faults
