/*
 * Supports fault tests that run the built program against a test host holding the worked example's
 * drive, then classify and check the outcome. ShimEnvironment builds the environment that preloads
 * the fault shim, Press runs the program with it, and WhatWasTold turns the single alert into a
 * Told. For a refusal, it matches the secondary text against the kRefusalTexts patterns to recover
 * any backup path named there. HandOffScene records the image's map area at construction as
 * oldMap_, and Reset writes it back and removes the backups so the same scene can be pressed
 * again. ExpectCleanEnding, ExpectNamedCopy and Story all check against that recorded map and the
 * backups folder.
 */
#include "tests/faults/HandOffScene.h"

#include "tests/support/TextFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <stdexcept>

namespace faults {

namespace {

// Message of every refused hand-off; WhatWasTold tells the refusals apart only by their secondary
// text.
constexpr const char* kRefused = "IORegistryEntrySetCFProperty Failed. Sorry, Unable to fix "
                                 "Partition Map on the currently selected drive";
// Compared whole, with a null secondary, to recognise Told::busy.
constexpr const char* kBusy = "The drive is in use by another program. Nothing was changed; try "
                              "again when it has finished.";

// The secondary texts of a refused hand-off; "^0" stands for the backup's path.
struct RefusalText {
    Told told;
    std::string text;
};
// Each text holds "^0" at most once, and ReadRefusal splits on the first occurrence only.
const RefusalText kRefusalTexts[] = {
    {Told::unchanged, "Nothing was written; the drive was left unchanged."},
    {Told::unchangedWithCopy,
     "Nothing was written; the drive was left unchanged. A copy of its map is kept in ^0."},
    {Told::changedByOther, "The drive's map was changed by another program after it was read, so "
                           "nothing was written; the drive was left unchanged."},
    {Told::putBack, "Writing the new map failed, so the drive's previous map was put back; the "
                    "drive is as it was. A copy of that map is kept in ^0."},
    {Told::unknown,
     "Writing the new map failed and the drive's previous map could not be put back, so its "
     "partition map is unknown. Do not use the drive until that map is restored with restore-map "
     "from the copy kept in ^0."},
};

// Builds a whole alert so WhatWasTold can compare with ==; all five keys must match, and a null
// secondary stands for a JSON null, not for an absent key.
e2e::json Alert(int kind, const char* title, const char* message, const char* secondary) {
    return {{"event", "alert"},
            {"kind", kind},
            {"title", title},
            {"message", message},
            {"secondary", secondary ? e2e::json(secondary) : e2e::json(nullptr)}};
}

// The refusal a secondary text tells, with the path it names.
Telling ReadRefusal(const std::string& secondary) {
    for (const RefusalText& refusal : kRefusalTexts) {
        size_t mark = refusal.text.find("^0");
        // A text without "^0" must match exactly and names no copy; exact equality also keeps the
        // unchanged text from matching the longer unchangedWithCopy text, which begins with the
        // same sentence.
        if (mark == std::string::npos) {
            if (secondary == refusal.text)
                return {refusal.told, {}};
            continue;
        }
        std::string before = refusal.text.substr(0, mark), after = refusal.text.substr(mark + 2);
        // The strict > makes the path between the fixed parts at least one character long. For
        // example, with before "...kept in " and after ".", the secondary "...kept in
        // /h/var/backups/d.apm." yields the copy "/h/var/backups/d.apm".
        if (secondary.size() > before.size() + after.size() && secondary.starts_with(before) &&
            secondary.ends_with(after))
            return {refusal.told, secondary.substr(before.size(), secondary.size() - before.size() -
                                                                      after.size())};
    }
    // No pattern matched: Told::other with an empty copy.
    return {};
}

} // namespace

std::map<std::string, std::string> ShimEnvironment(const std::string& rules, const fs::path& log) {
    // A sanitizer's runtime wants to come first among the libraries; the
    // shim goes in front of it and hands every call on to it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Keeps any options the test itself runs under, joined by ASan's ':' separator;
    // "detect_leaks=0" becomes "detect_leaks=0:verify_asan_link_order=0".
    std::string asanOptions = asan && *asan ? std::string(asan) + ":" : std::string();
    return {{"LD_PRELOAD", FAULT_SHIM},
            {"FAULTS", rules},
            {"FAULTS_LOG", log.string()},
            {"ASAN_OPTIONS", asanOptions + "verify_asan_link_order=0"}};
}

Bytes ReadMapArea(const fs::path& device) {
    Bytes bytes(kMapImageSize);
    std::ifstream in(device, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // gcount is how many bytes the read actually gave, so a file shorter than kMapImageSize yields
    // a shorter vector rather than zero padding.
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

std::string Fill(std::string pattern, const fs::path& path) {
    // Searches again from the start after each replacement, so every "{}" in the pattern is
    // filled.
    for (size_t at; (at = pattern.find("{}")) != std::string::npos;)
        pattern.replace(at, 2, path.string());
    return pattern;
}

std::ostream& operator<<(std::ostream& out, Told told) {
    constexpr const char* kNames[] = {
        "extended",           "busy",     "already updated", "unchanged", "unchanged, copy kept",
        "changed by another", "put back", "unknown",         "other"};
    // Indexes by the enumerator's value, so kNames must list one name per enumerator in Told's
    // declaration order.
    return out << kNames[int(told)];
}

Telling WhatWasTold(const e2e::ProgramRun& run) {
    std::vector<e2e::json> alerts = run.Alerts();
    // No alert, or several alerts, count as Told::other whatever they say.
    if (alerts.size() != 1)
        return {};
    const e2e::json& alert = alerts[0];
    if (alert == Alert(1, "Note",
                       "A new drive volume has been created with the extra capacity of the drive.",
                       "Please restart your Macintosh, run Disk Utility and initialize the new "
                       "volume."))
        return {Told::extended, {}};
    if (alert == Alert(0, "Error", kBusy, nullptr))
        return {Told::busy, {}};
    if (alert == Alert(1, "Note", "This drive has already been updated.", nullptr))
        return {Told::alreadyUpdated, {}};
    // A refusal's secondary text varies, so only the fixed fields are compared. value() with
    // defaults turns a missing field into a mismatch, and a null secondary makes the alert
    // Told::other.
    if (alert.value("kind", -1) == 0 && alert.value("title", "") == "Error" &&
        alert.value("message", "") == kRefused && alert["secondary"].is_string())
        return ReadRefusal(alert["secondary"].get<std::string>());
    return {};
}

HandOffScene::HandOffScene() {
    bsdName_ = host_.AddDrive(e2e::WorkedExampleDrive());
    // The image must be written before canonical, which requires the path to exist.
    host_.Write();
    image_ = fs::canonical(host_.ImagePath(bsdName_));
    // Both paths are canonical so they compare equal to the paths the shim and the program see.
    backups_ = fs::canonical(host_.path()) / "var" / "backups";
    // Counts 512-byte blocks, e.g. a 1 MiB image gives 2048; it is taken now, so a test that later
    // shrinks the image does not change drive().
    drive_ = {bsdName_, UInt64(fs::file_size(image_)) / 512};
    // Read after the image is written, so oldMap_ is exactly what the program finds before its
    // first run.
    oldMap_ = MapArea();
}

const Bytes& HandOffScene::ExtendedMap() {
    // Computed once per process from a scene of its own, so tests share one successful run; if the
    // lambda throws, the static stays uninitialised and the next call tries again.
    static const Bytes extended = [] {
        HandOffScene scene;
        e2e::ProgramRun run = scene.Press();
        if (WhatWasTold(run).told != Told::extended)
            throw std::runtime_error("the worked example is not extended: " + scene.Story(run));
        return scene.MapArea();
    }();
    return extended;
}

Bytes HandOffScene::MapArea() const {
    return ReadMapArea(image_);
}

void HandOffScene::Reset() const {
    // Opened for both reading and writing so the image is not truncated; only its first
    // oldMap_.size() bytes are overwritten.
    std::fstream out(image_, std::ios::binary | std::ios::in | std::ios::out);
    out.write(reinterpret_cast<const char*>(oldMap_.data()), std::streamsize(oldMap_.size()));
    if (!out.flush())
        throw std::runtime_error("cannot put the old map back on " + image_.string());
    // Removes the whole folder, including copies a run kept, so the next run's FinalCopies start
    // from none.
    fs::remove_all(backups_);
}

e2e::ProgramRun HandOffScene::Press(const std::string& rules, const fs::path& scratch) {
    e2e::RunOptions options;
    options.actions = {"select 3", "click push 1"};
    options.timeLimit = kRunLimit;
    // With no rules the shim is not preloaded and the previous log stays.
    if (!rules.empty()) {
        // The old log goes first so that Log() afterwards shows only this run's faults.
        fs::remove(LogPath());
        options.environment = ShimEnvironment(rules, LogPath());
    }
    return e2e::RunProgram(host_.path(), options, scratch.empty() ? host_.scratch() : scratch);
}

std::string HandOffScene::Log() const {
    return ReadFile(LogPath());
}

Telling HandOffScene::ExpectCleanEnding(const e2e::ProgramRun& run, const std::string& what) const {
    std::string story = what + "\n" + Story(run);
    EXPECT_FALSE(run.overran) << story;
    EXPECT_EQ(run.exitStatus, 0) << story;
    EXPECT_EQ(run.States().size(), 3u) << "not back in the event loop\n" << story;
    // Every final copy, not only one an alert names, must be a whole copy of the map recorded at
    // construction.
    for (const fs::path& copy : FinalCopies(backups_))
        EXPECT_EQ(CopyFaults(copy, oldMap_, drive()), "") << copy << "\n" << story;
    // A name starting with '.' counts as a temporary file left behind.
    for (const std::string& name : FolderListing(backups_))
        EXPECT_NE(name[0], '.') << "left behind: " << name << "\n" << story;
    return WhatWasTold(run);
}

void HandOffScene::ExpectNamedCopy(const Telling& telling, const std::string& story) const {
    // An empty path, as a refusal without "^0" gives, is not absolute, so this expectation fails
    // first for it.
    EXPECT_TRUE(telling.copy.is_absolute()) << story;
    EXPECT_EQ(telling.copy.parent_path(), backups_) << story;
    EXPECT_EQ(CopyFaults(telling.copy, oldMap_, drive()), "") << story;
}

std::string HandOffScene::Story(const e2e::ProgramRun& run) const {
    std::string story = "exit status " + std::to_string(run.exitStatus) +
                        (run.overran ? " (killed at the time limit)" : "") + "\nalerts:";
    for (const e2e::json& alert : run.Alerts())
        story += "\n  " + alert.dump();
    // The shim log is read from LogPath each time, so after a run without rules it shows the last
    // run that had rules.
    story += "\nstandard error:\n" + run.errors + "shim log:\n" + Log() + "backups:";
    for (const std::string& name : FolderListing(backups_))
        story += " " + name;
    return story + "\n";
}

} // namespace faults
