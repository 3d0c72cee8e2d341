// The terminal view's texts and window layout, without a terminal.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/toolbox/Controls.h"
#include "tests/toolbox/DriveMapSample.h"
#include "views/terminal/Text.h"
#include "views/terminal/WindowLayout.h"

namespace terminal {
namespace {

// Every test first sets LC_CTYPE to C.UTF-8, and the expected strings below assume UTF-8 input.
class TerminalTextTest : public ::testing::Test {
  protected:
    // A null result from setlocale means the locale is missing, and the fatal assertion stops the
    // test before its body runs.
    void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
};

// Wide replaces each control byte and each invalid or incomplete UTF-8 sequence with U+FFFD. A tab
// is the exception and becomes a single space, and a newline is kept so that Wrap can break on it.
TEST_F(TerminalTextTest, NoControlCharacterOrBrokenByteReachesTheTerminal) {
    EXPECT_EQ(Wide("a\x1b[2Jb"), L"a\uFFFD[2Jb");
    EXPECT_EQ(Wide("tab\there"), L"tab here");
    EXPECT_EQ(Wide("del\x7f"), L"del\uFFFD");
    // C2 9B decodes to the single C1 control U+009B, so it gives one replacement, not two.
    EXPECT_EQ(Wide("\xc2\x9b"
                   "1m"),
              L"\uFFFD1m"); // the one-character CSI
    // A stray 0xFF and the cut-off sequence E2 80 at the end give one replacement for each
    // leftover byte, three in all.
    EXPECT_EQ(Wide("\xff"
                   "ok\xe2\x80"),
              L"\uFFFDok\uFFFD\uFFFD");
    // The explicit length of 5 keeps the NUL and the x, which a plain char literal would end at.
    EXPECT_EQ(Wide(std::string("nul\0x", 5)), L"nul\uFFFDx");
    EXPECT_EQ(Wide("two\nlines"), L"two\nlines");
    // Multi-byte letters and the ellipsis pass through unchanged.
    EXPECT_EQ(Wide("Größe…"), L"Größe…");
}

// Widths are in terminal columns. A word longer than the width is split at the width, runs of
// spaces collapse, and leading and trailing spaces are dropped.
TEST_F(TerminalTextTest, WrapBreaksBetweenWordsAtLineEndsAndSplitsLongWords) {
    struct Case {
        std::wstring text;
        int width;
        std::vector<std::wstring> lines;
    };
    // In the first case, "The capacity beyond" is 19 columns. Adding " 128" would make 23, which
    // is more than 20, so the break comes before 128.
    const Case cases[] = {
        {L"The capacity beyond 128 GB becomes a new volume.",
         20,
         {L"The capacity beyond", L"128 GB becomes a new", L"volume."}},
        {L"abcdefghij", 4, {L"abcd", L"efgh", L"ij"}},
        {L"one\ntwo three", 20, {L"one", L"two three"}},
        {L"  spaced   out  ", 20, {L"spaced out"}},
        {L"", 10, {L""}},
        // Two columns a character.
        {L"日本語テキスト", 6, {L"日本語", L"テキス", L"ト"}},
        {L"日本", 1, {L"日", L"本"}},
    };
    // Empty text still gives one empty line, and a width of 1 still places each two-column
    // character on a line of its own.
    for (const Case& c : cases) {
        // The trace labels any failure with the case's width, since the texts alone can repeat.
        SCOPED_TRACE(testing::Message() << "width " << c.width);
        EXPECT_EQ(Wrap(c.text, c.width), c.lines);
    }
}

// Fit counts the ellipsis inside the width. "Capacity" at 5 keeps four letters plus the ellipsis.
// 日本語 at 4 keeps only 日 (2 + 1 = 3), because 日本 plus the ellipsis would need 5.
TEST_F(TerminalTextTest, CutTextsEndInAnEllipsisWithinTheirWidth) {
    EXPECT_EQ(Fit(L"Capacity", 8), L"Capacity");
    EXPECT_EQ(Fit(L"Capacity", 5), L"Capa…");
    EXPECT_EQ(Fit(L"日本語", 4), L"日…");
    EXPECT_EQ(Fit(L"Capacity", 0), L"");
    EXPECT_EQ(Pad(L"ab", 4), L"ab  ");
    // Pad also brings text wider than the width down to exactly the width: 日本語 is 6 columns, and
    // the result is 5.
    EXPECT_EQ(Width(Pad(L"日本語", 5)), 5);
    // WrapInto allows at most two lines here. At width 9, "three four" is 10 columns, so the
    // second line becomes "three" and the ellipsis stands for the text that was dropped.
    EXPECT_EQ(WrapInto(L"one two three four", 9, 2),
              (std::vector<std::wstring>{L"one two", L"three…"}));
    // When the text fits, no ellipsis is added and no padding line appears.
    EXPECT_EQ(WrapInto(L"one two", 9, 2), std::vector<std::wstring>{L"one two"});
}

// The bounds are given in pixels, in top, left, bottom, right order, the same order as Rect's
// fields.
toolbox::ControlInfo Control(OSType kind, SInt16 top, SInt16 left, SInt16 bottom, SInt16 right) {
    toolbox::ControlInfo control;
    control.kind = kind;
    control.bounds = Rect{top, left, bottom, right};
    return control;
}

// The match is by address against the window's own ControlInfo, so callers must pass the
// references from window.controls, not copies. A missing control throws, which fails the test.
const PlacedControl& Placed(const WindowLayout& layout, const toolbox::ControlInfo& control) {
    for (const PlacedControl& placed : layout.controls) {
        if (placed.control == &control)
            return placed;
    }
    throw std::logic_error("control not laid out");
}

// A label wider than its pixels, static texts beside and below it, an icon,
// a popup and a push button: the shape of the main window.
struct SampleWindow {
    toolbox::WindowInfo window;
    SampleWindow() {
        // The expected cells in these tests fit 8 pixels a column and 16 a row, rounded to the
        // nearest cell. For example, left 96 is column 12, and top 56 (3.5 rows) is row 4.
        window.bounds = Rect{0, 0, 200, 440}; // 55 columns, 13 rows
        toolbox::ControlInfo popup = Control(kControlKindPopupButton, 20, 96, 40, 424);
        popup.title = "Drive:";
        // Value 1 shows item 0's text, as the layout test expects, so values count from one.
        popup.value = 1;
        popup.menu.items.resize(3);
        popup.menu.items[0].text = "Choose a drive";
        // The middle item is a disabled separator between the placeholder and the drive.
        popup.menu.items[1].separator = true;
        popup.menu.items[1].enabled = false;
        popup.menu.items[2].text = "TARNWICK TW1600A";
        toolbox::ControlInfo label = Control(kControlKindStaticText, 56, 96, 72, 128);
        label.text = "Unpartitioned";
        toolbox::ControlInfo beside = Control(kControlKindStaticText, 56, 140, 72, 424);
        beside.text = "ATA Bus 1: Master";
        toolbox::ControlInfo below = Control(kControlKindStaticText, 74, 140, 90, 424);
        below.text = "149.0 GB";
        toolbox::ControlInfo note = Control(kControlKindStaticText, 104, 140, 136, 200);
        note.text = "The capacity beyond 128 GB becomes a new volume.";
        toolbox::ControlInfo push = Control(kControlKindPushButton, 160, 334, 180, 424);
        push.title = "Extend";
        toolbox::ControlInfo icon = Control(kControlKindIcon, 104, 96, 136, 128);
        icon.iconPath = "/bundle/Resources/unknownDevice.icns";
        // The vector copies the locals. This order fixes the indices the accessors use, while the
        // layout orders controls by position instead.
        window.controls = {popup, label, beside, below, note, push, icon};
    }
    const toolbox::ControlInfo& popup() const { return window.controls[0]; }
    const toolbox::ControlInfo& label() const { return window.controls[1]; }
    const toolbox::ControlInfo& beside() const { return window.controls[2]; }
    const toolbox::ControlInfo& below() const { return window.controls[3]; }
    const toolbox::ControlInfo& note() const { return window.controls[4]; }
    const toolbox::ControlInfo& push() const { return window.controls[5]; }
    const toolbox::ControlInfo& icon() const { return window.controls[6]; }
};

TEST_F(TerminalTextTest, ControlsKeepTheirRowsAndMoveRightPastWiderTextInAlignedColumns) {
    SampleWindow sample;
    // The window is laid out in a room of 78 columns by 20 rows.
    WindowLayout layout = LayOutWindow(sample.window, 78, 20);

    const PlacedControl& label = Placed(layout, sample.label());
    EXPECT_EQ(label.row, 4);
    EXPECT_EQ(label.col, 12);
    EXPECT_EQ(label.lines, std::vector<std::wstring>{L"Unpartitioned"});
    // Pixel column 140 is cell 18, but the label reaches to 25.
    const PlacedControl& beside = Placed(layout, sample.beside());
    const PlacedControl& below = Placed(layout, sample.below());
    const PlacedControl& note = Placed(layout, sample.note());
    // "Unpartitioned" occupies columns 12 to 24, so beside starts at 27. Below and note sat at the
    // same pixel column, 140, and keep that shared column.
    EXPECT_EQ(beside.col, 27);
    EXPECT_EQ(below.col, 27);
    EXPECT_EQ(note.col, 27);
    EXPECT_EQ(below.row, 5);
    // Two rows high, 60 pixels wide: the note widens to fit its rows.
    EXPECT_EQ(note.row, 7);
    EXPECT_EQ(note.lines.size(), 2u);
    // Joining the two lines with a space gives back the whole text, so wrapping neither cut nor
    // lost a word.
    EXPECT_EQ(note.lines[0] + L" " + note.lines[1],
              L"The capacity beyond 128 GB becomes a new volume.");

    const PlacedControl& popup = Placed(layout, sample.popup());
    EXPECT_EQ(popup.label, L"Drive:");
    // The body starts after "Drive:" (6 columns) and one space.
    EXPECT_EQ(popup.BodyColumn(), popup.col + 7);
    ASSERT_EQ(popup.lines.size(), 1u);
    // An rfind at position 0 returning 0 is a starts-with test: the popup shows the chosen item
    // first.
    EXPECT_EQ(popup.lines[0].rfind(L"[ Choose a drive", 0), 0u);
    EXPECT_EQ(popup.lines[0].substr(popup.lines[0].size() - 4), L" ▾ ]");
    // The control's width covers the label, the gap and the body.
    EXPECT_EQ(popup.width, Width(popup.label) + 1 + Width(popup.lines[0]));

    const PlacedControl& push = Placed(layout, sample.push());
    // Top 160 is row 10, and left 334 (41.75 columns) rounds to 42.
    EXPECT_EQ(push.row, 10);
    EXPECT_EQ(push.col, 42);
    EXPECT_EQ(push.lines, std::vector<std::wstring>{L"[ Extend ]"});

    // Everything inside the window, which grew to hold the note.
    EXPECT_GE(layout.width, 55);
    // The height stays at the window's 13 rows, while the width may grow past 55.
    EXPECT_EQ(layout.height, 13);
    for (const PlacedControl& placed : layout.controls) {
        for (const std::wstring& line : placed.lines)
            EXPECT_LE(placed.BodyColumn() + Width(line), layout.width);
    }
    // Top to bottom, left to right: the popup comes before the button.
    EXPECT_EQ(layout.controls.front().control, &sample.popup());
    EXPECT_EQ(layout.controls.back().control, &sample.push());
}

// An icon is a picture, not its file's name: a glyph where it shows a file,
// nothing where it shows none.
TEST_F(TerminalTextTest, AnIconShowsAGlyphAndNeverItsFileName) {
    toolbox::ControlInfo icon = Control(kControlKindIcon, 0, 0, 32, 32);
    // An icon with no file path shows nothing.
    EXPECT_EQ(IconLabel(icon), L"");
    // A system path and a bundle path get the same glyph.
    for (const char* path :
         {"System/Library/Extensions/IOStorageFamily.kext/Contents/Resources/Internal.icns",
          "/bundle/Resources/AppLogo.icns"}) {
        icon.iconPath = path;
        EXPECT_EQ(IconLabel(icon), L"▣") << path;
    }
    SampleWindow sample;
    WindowLayout layout = LayOutWindow(sample.window, 78, 20);
    EXPECT_EQ(Placed(layout, sample.icon()).lines, std::vector<std::wstring>{L"▣"});
}

// The sample window with a drive map between the note and the button.
struct SampleWithMap : SampleWindow {
    explicit SampleWithMap(toolbox::DriveMapInfo content) {
        // Top 144 becomes row 9 and left 16 becomes column 2. The map is pushed as index 7, after
        // the sample's seven controls.
        toolbox::ControlInfo map = Control(kControlKindDriveMap, 144, 16, 152, 424);
        map.driveMap = std::move(content);
        window.controls.push_back(map);
    }
    const toolbox::ControlInfo& map() const { return window.controls[7]; }
};

// Each line gets a trailing newline, so that substring searches and failure messages see the map
// as one text.
std::wstring Joined(const std::vector<std::wstring>& lines) {
    std::wstring text;
    for (const std::wstring& line : lines)
        text += line + L"\n";
    return text;
}

// The worked example in the room an 80×24 terminal leaves: the bar of the
// drive after Extend, the table of the map as it is, and the outcome, with
// the button moved down below them and everything inside the window.
TEST_F(TerminalTextTest, ADriveMapTakesItsRowsAndPushesTheButtonDown) {
    SampleWithMap sample(WorkedExampleDriveMap());
    WindowLayout layout = LayOutWindow(sample.window, 78, 20);
    const PlacedControl& map = Placed(layout, sample.map());
    const PlacedControl& push = Placed(layout, sample.push());
    EXPECT_EQ(map.row, 9);
    EXPECT_EQ(map.col, 2);
    // The button, at row 10 in the window without a map, now starts on the first row below the
    // map.
    EXPECT_EQ(push.row, map.row + map.height);
    EXPECT_LE(layout.height, 20);
    EXPECT_LT(push.row, layout.height);
    ASSERT_GE(map.lines.size(), 7u) << Joined(map.lines);
    EXPECT_EQ(map.lines[0].rfind(L"After Extend ▚", 0), 0u) << map.lines[0];
    // The bar's last character is the free tail of 16 blocks in the result.
    EXPECT_EQ(map.lines[0].back(), L'░') << "the 16 free blocks at the end";
    EXPECT_NE(map.lines[0].find(L"█▓"), std::wstring::npos) << "the new volume after Archive";
    // The colours follow the characters.
    ASSERT_FALSE(map.colours[0].empty());
    EXPECT_EQ(map.colours[0].front().role, toolbox::ExtentRole::map);
    // The first colour run starts at column 13, right after "After Extend" (12 columns) and a
    // space.
    EXPECT_EQ(map.colours[0].front().begin, 13);
    std::wstring text = Joined(map.lines);
    // These strings cover the legend, the table header, the entries, the map's end block, the
    // region beyond the map, and the end of the outcome text.
    for (const wchar_t* shown : {L"▚ Partition map  █ Volume", L"#", L"Start", L"End", L"▚ 1 Apple",
                                 L"█ 2 Archive", L"░ 3 Extra", L"268435455", L"▒   Beyond the map",
                                 L"312581807", L"21.0 GB", L"Apple_HFS_Untitled_2", L"312581806."})
        EXPECT_NE(text.find(shown), std::wstring::npos) << shown << " in\n" << text;
    for (const std::wstring& line : map.lines)
        EXPECT_LE(map.BodyColumn() + Width(line), layout.width) << line;
}

// A map of more entries than rows: the legend goes, then the first entries
// give way to a line that names them; the button stays in the window.
TEST_F(TerminalTextTest, AMapOfManyEntriesGivesUpItsFirstRowsForTheButton) {
    toolbox::DriveMapInfo content = WorkedExampleDriveMap();
    // With no result, the bar shows the map as it is now and is captioned "Now".
    content.result.clear();
    content.outcome = "Last Partition is not Free!";
    std::vector<toolbox::ExtentInfo> entries{content.extents[0]};
    // Eleven volumes, numbered 2 to 12, of 1000 blocks each start at block 64, making twelve
    // entries with Apple.
    for (UInt32 n = 2; n <= 12; ++n)
        entries.push_back({n, toolbox::ExtentRole::volume, 64 + (n - 2) * 1000, 1000,
                           "Volume " + std::to_string(n), "Apple_HFS", "500.0 KB"});
    content.extents = entries;
    SampleWithMap sample(content);
    WindowLayout layout = LayOutWindow(sample.window, 78, 20);
    const PlacedControl& map = Placed(layout, sample.map());
    const PlacedControl& push = Placed(layout, sample.push());
    // The layout takes all 20 rows of the room, and the button sits on the last one.
    EXPECT_EQ(layout.height, 20);
    EXPECT_EQ(push.row, 19);
    EXPECT_EQ(push.lines, std::vector<std::wstring>{L"[ Extend ]"});
    EXPECT_EQ(static_cast<int>(map.lines.size()), map.height);
    EXPECT_EQ(map.lines[0].rfind(L"Now ▚", 0), 0u) << map.lines[0];
    EXPECT_EQ(map.lines[1].find(L"Partition map"), std::wstring::npos) << "no legend";
    EXPECT_NE(map.lines[1].find(L"Start"), std::wstring::npos) << "the table's header";
    EXPECT_EQ(map.lines[2], L"⋮ 1–6");
    EXPECT_NE(map.lines[3].find(L"7 Volume 7"), std::wstring::npos) << Joined(map.lines);
    EXPECT_NE(map.lines[8].find(L"12 Volume 12"), std::wstring::npos) << Joined(map.lines);
    // The outcome is kept as the map's last line.
    EXPECT_EQ(map.lines.back(), L"Last Partition is not Free!");
}

TEST_F(TerminalTextTest, AWindowWiderThanTheRoomIsCutToIt) {
    SampleWindow sample;
    // The room is smaller than the 55 × 13 window, so the layout is cut to exactly 40 × 8.
    WindowLayout layout = LayOutWindow(sample.window, 40, 8);
    EXPECT_EQ(layout.width, 40);
    EXPECT_EQ(layout.height, 8);
    for (const PlacedControl& placed : layout.controls) {
        for (const std::wstring& line : placed.lines)
            EXPECT_LE(placed.BodyColumn() + Width(line), 40) << line;
    }
    const PlacedControl& note = Placed(layout, sample.note());
    ASSERT_EQ(note.lines.size(), 2u);
    // The narrowed note still gets two lines, and the second one ends in an ellipsis for the rest.
    EXPECT_EQ(note.lines[1].back(), L'…');
}

} // namespace
} // namespace terminal
