// A host with the worked example's drive, on which the built program chooses
// the drive and presses the button while the fault shim makes chosen file
// operations fail; then what the program told, what the disk holds and what
// the shim did.
#pragma once

#include "tests/e2e/ProgramRun.h"
#include "tests/e2e/TestHost.h"
#include "tests/faults/Backups.h"
#include "tests/support/ChildProcess.h"

#include <chrono>
#include <iosfwd>
#include <map>
#include <string>

namespace faults {

// Longest a run may take; the lock wait alone is 3 s.
constexpr std::chrono::seconds kRunLimit{10};

// Environment that preloads the fault shim with rules (FaultRules.h),
// logging to log.
std::map<std::string, std::string> ShimEnvironment(const std::string& rules, const fs::path& log);

// The first 32 KB of a disk image or device (fewer when it is shorter).
Bytes ReadMapArea(const fs::path& device);

// pattern with every "{}" replaced by path: a rule for a path.
std::string Fill(std::string pattern, const fs::path& path);

// What the program's one alert told about the hand-off.
enum class Told {
    extended,          // the note of success
    busy,              // the drive's lock is held by another program
    alreadyUpdated,    // the map read was already extended
    unchanged,         // refused: nothing was written
    unchangedWithCopy, // refused: nothing was written, a copy of the map is kept
    changedByOther,    // refused: another program changed the map after it was read
    putBack,           // refused: writing failed, the previous map is back
    unknown,           // refused: writing failed, the previous map could not be put back
    other,             // no alert, several, or one not of the hand-off
};
std::ostream& operator<<(std::ostream& out, Told told);

struct Telling {
    Told told = Told::other;
    fs::path copy; // the backup the text names, if it names one
};
Telling WhatWasTold(const e2e::ProgramRun& run);

class HandOffScene {
  public:
    HandOffScene();

    // The disk image, its device node (the driver's path) and the folder of
    // backups, with symbolic links resolved, as the shim matches paths.
    const fs::path& image() const { return image_; }
    fs::path device() const { return host_.path() / "dev" / bsdName_; }
    const fs::path& backups() const { return backups_; }
    // The drive as it was made (a test may shrink its image later).
    const DriveName& drive() const { return drive_; }
    e2e::TestHost& host() { return host_; }

    // The map area as the test wrote it.
    const Bytes& oldMap() const { return oldMap_; }
    // The worked example's map area after a successful hand-off.
    static const Bytes& ExtendedMap();
    // The map area on the disk now.
    Bytes MapArea() const;
    // Puts the old map back and removes the backups, for another run.
    void Reset() const;

    // Chooses the drive and presses the button, with the shim and these
    // rules unless they are empty; standard output and the like go to
    // scratch (the host's own by default).
    e2e::ProgramRun Press(const std::string& rules = "", const fs::path& scratch = {});
    // Where the shim logs, and its log of the last run with rules (a run
    // without rules leaves it).
    fs::path LogPath() const { return host_.scratch() / "faults.log"; }
    std::string Log() const;
    // Expectations that hold after every run that ended by itself: the
    // program went back to its event loop after its one alert and ended
    // normally, every copy under a final name is a whole copy of the old map,
    // and no temporary file is left. Answers what the program told.
    Telling ExpectCleanEnding(const e2e::ProgramRun& run, const std::string& what) const;
    // Expects the copy a refusal names to be a whole copy of the old map, in
    // the host's backups.
    void ExpectNamedCopy(const Telling& telling, const std::string& story) const;

    // Everything a failure message needs: the alerts, standard error, the
    // shim's log and the backups folder.
    std::string Story(const e2e::ProgramRun& run) const;

  private:
    e2e::TestHost host_;
    std::string bsdName_;
    fs::path image_;
    fs::path backups_;
    DriveName drive_;
    Bytes oldMap_;
};

} // namespace faults
