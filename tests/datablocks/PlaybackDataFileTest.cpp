#include "datablocks/PlaybackDataFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/MessageReporter.h"
#include "platform/WorldUnits.h"
#include "support/FakeUiPort.h"
#include "support/ScratchDir.h"

namespace {

// Item k read from column k, user items unmapped: the layout of a new entity.
std::vector<CColumnMapping> DefaultDynamics(bool mapped = true)
{
    std::vector<CColumnMapping> map(kPlaybackDynamicsItems);
    for (int k = 0; k < kPlaybackDynamicsItems; ++k) {
        map[static_cast<size_t>(k)].Name = PlaybackDynamicsItemNames()[static_cast<size_t>(k)];
        map[static_cast<size_t>(k)].Multiplier = 1;
        map[static_cast<size_t>(k)].Column = mapped ? k : -1;
    }
    return map;
}

struct Reader {
    std::vector<CColumnMapping> dyn = DefaultDynamics();
    std::vector<CColumnMapping> user = std::vector<CColumnMapping>(20);
    CPlaybackReadSettings settings;
    CPlaybackReadResult result;
    CMessageReporter reporter;

    Reader()
    {
        settings.DynamicsMap = &dyn;
        settings.UserMap = &user;
        settings.FeetToLongitude = 0;
        settings.NCraftTypes = 5;
        settings.AirportLatitude = 1000;
        settings.AirportLongitude = 2000;
    }
    std::string Parse(const std::string& text) { return CPlaybackDataFile::Parse(text, settings, result, reporter); }
    double Value(size_t row, int slot) const { return result.Rows.at(row).Values[static_cast<size_t>(slot)]; }
};

}  // namespace

TEST(PlaybackDataFile, TokensReadAsAtofOrHexadecimal)
{
    struct Case {
        const char* token;
        bool ok;
        double expected;
    } cases[] = {
        {"0x10", true, 16},        {"0XFFFFFFFF", true, -1}, {"10x", true, 16},  // "%x" reads the 10
        {"0x123456789", true, 0x23456789}, {"-0x10", true, -16},
        {"x", false, 0},           {"X", false, 0},
        {"1e3", true, 1000},       {"word", true, 0},        {"+2.5", true, 2.5},
        {"-.5", true, -0.5},       {"12abc", true, 12},      {"1e", true, 1},
        {"4.9e-330", true, 0.0},
        // Numbers that are not finite read 0, as text that is no number does.
        {"1e999", true, 0.0},      {"-1e999", true, 0.0},    {"inf", true, 0.0},  {"nan", true, 0.0},
    };
    for (const Case& c : cases) {
        double v = -99;
        EXPECT_EQ(CPlaybackDataFile::ParseToken(c.token, v), c.ok) << c.token;
        EXPECT_EQ(v, c.ok ? c.expected : -99) << c.token;
    }
    // Decimal tokens agree with atof bit for bit, including awkward roundings.
    for (const char* t : {"0.1", "3.14159265358979323846", "2.2250738585072011e-308", "123456789012345678901234",
                          "9007199254740993", "1.00000000000000011102230246251565404236316680908203125",
                          "0.000001", "-0", "7.", ".e1"}) {
        double v = 0;
        ASSERT_TRUE(CPlaybackDataFile::ParseToken(t, v));
        double a = std::atof(t);
        EXPECT_EQ(std::signbit(v), std::signbit(a)) << t;
        EXPECT_EQ(v, a) << t;
    }
}

TEST(PlaybackDataFile, ARowReadsEachTokenAsParseTokenDoes)
{
    // Tokens read where they stand in a row, and those handed to ParseToken whole.
    const std::vector<std::string> tokens = {"0.25", "-7.", "+5",  "12abc", "0x1F", "1e999", "-nan", "inf",
                                             ".e1",  "1e",  "-0",  "9007199254740993", "4.9e-330", "3e2x"};
    std::string row;
    for (const std::string& t : tokens) row += t + "\t";
    Reader r;
    r.user = std::vector<CColumnMapping>(20);
    for (size_t j = 0; j < tokens.size(); ++j) r.user[j].Column = static_cast<int>(j);
    ASSERT_EQ(r.Parse(row + "\n"), "");
    for (size_t j = 0; j < tokens.size(); ++j) {
        double expected = -99;
        ASSERT_TRUE(CPlaybackDataFile::ParseToken(tokens[j], expected)) << tokens[j];
        const double read = r.Value(0, kPlaybackDynamicsItems + static_cast<int>(j));
        EXPECT_EQ(read, expected) << tokens[j];
        EXPECT_EQ(std::signbit(read), std::signbit(expected)) << tokens[j];
    }
}

TEST(PlaybackDataFile, HeaderKeywordsAndComments)
{
    struct Case {
        const char* line;
        int kind;
        const char* value;
    } cases[] = {
        {"% LAT 37.5", 1, "37.5"},   {"%LAT 37.5", 1, "37.5"},     {"% LAT\t37.5", 0, ""},
        {"# LONG -122", 2, "-122"},  {"$ ID 1 2", 3, "1 2"},       {"% this is a comment", 0, ""},
        {"% LAT LONG 5", 1, "LONG 5"},  // the first keyword in test order decides
    };
    for (const Case& c : cases) {
        std::string_view value;
        EXPECT_EQ(CPlaybackDataFile::HeaderKind(c.line, value), c.kind) << c.line;
        if (c.kind) {
            EXPECT_EQ(value, c.value) << c.line;
        }
    }
    CCraftIdCodes codes;
    CPlaybackDataFile::ReadIdCodes(" 12 34", codes);
    CPlaybackDataFile::ReadIdCodes(" -5", codes);   // several ID lines add up; a sign is skipped
    EXPECT_EQ(codes.Codes(), (std::vector<int32_t>{12, 34, 5}));
}

TEST(PlaybackDataFile, RowsHeadersAndReferencePoint)
{
    Reader r;
    EXPECT_EQ(r.Parse("% only a comment\n\n   \t\n% ID 7\n"), "Not Loaded");
    EXPECT_TRUE(r.result.Rows.empty());
    EXPECT_EQ(r.result.IdCodes.Codes(), std::vector<int32_t>{7});
    EXPECT_EQ(r.result.RefLatitude, 1000);   // no LAT / LONG: the airport
    EXPECT_EQ(r.result.RefLongitude, 2000);

    // Relative file: x is north, y east, z down; xrot roll, yrot pitch, zrot heading (negated).
    Reader rel;
    rel.user[2].Column = 7;  // a user item reads its column unchanged
    ASSERT_EQ(rel.Parse("% LAT 45\r\n%LONG -120\r\n  0 100 200 -50 5 6 30 0x10\r\n"), "");
    ASSERT_EQ(rel.result.Rows.size(), 1u);
    EXPECT_EQ(rel.result.RefLatitude, static_cast<int32_t>(135.0 * 9830400.0));
    EXPECT_EQ(rel.result.RefLongitude, static_cast<int32_t>(60.0 * 9830400.0));
    EXPECT_EQ(rel.result.Absolute, 0);
    EXPECT_EQ(rel.Value(0, kSlotEast), 200);
    EXPECT_EQ(rel.Value(0, kSlotNorth), 100);
    EXPECT_EQ(rel.Value(0, kSlotHeight), 50);
    EXPECT_EQ(rel.Value(0, kSlotPitch), 6);
    EXPECT_EQ(rel.Value(0, kSlotRoll), 5);
    EXPECT_EQ(rel.Value(0, kSlotHeading), -30);
    EXPECT_EQ(rel.Value(0, kSlotCraftMask), 16);                  // column 7
    EXPECT_EQ(rel.Value(0, kSlotCraftMask2), 4294967295.0);       // columns beyond the row: defaults
    EXPECT_EQ(rel.Value(0, kSlotEngine), 70);
    EXPECT_EQ(rel.Value(0, kSlotScaleX + 2), 1.0);
    EXPECT_EQ(rel.Value(0, kPlaybackDynamicsItems + 2), 16);
    const double raw[6] = {100, 200, 50, 5, 6, 30};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rel.result.Rows[0].Raw[i], raw[i]) << i;

    // Absolute file (one LAT 9999.9 is enough): x longitude, y latitude, wrapped and rounded.
    Reader abs;
    abs.dyn[kItemX].Multiplier = 1;
    ASSERT_EQ(abs.Parse("% LAT 9999.9\n0 190 -30\n1 -10.5 89.9999999999\n"), "");
    EXPECT_EQ(abs.result.Absolute, 1);
    EXPECT_EQ(abs.result.RefLatitude, 0);
    EXPECT_EQ(abs.result.RefLongitude, 2000);  // LONG never given: still the airport's
    EXPECT_EQ(abs.Value(0, kSlotEast), 10.0 * 9830400.0);
    EXPECT_EQ(abs.Value(0, kSlotNorth), 60.0 * 9830400.0);
    EXPECT_EQ(abs.Value(1, kSlotEast), std::round(169.5 * 9830400.0));
    EXPECT_EQ(abs.result.Rows[0].Raw[0], 0);   // x and y stay out of Raw in absolute files
    Reader absUnmapped;
    absUnmapped.dyn[kItemX].Column = -1;
    ASSERT_EQ(absUnmapped.Parse("% LONG 9999.9\n0 190 -30\n"), "");
    EXPECT_EQ(absUnmapped.Value(0, kSlotEast), 0);

    // Craft type: truncated and clamped to the known types; multipliers apply, masks ignore them.
    Reader typed;
    typed.dyn[kSlotEngine].Multiplier = -1;
    typed.dyn[kSlotCraftMask].Multiplier = -1;
    ASSERT_EQ(typed.Parse("0 0 0 0 0 0 0 3 4 9.7 80.9\n1 0 0 0 0 0 0 3 4 -2 1\n"), "");
    EXPECT_EQ(typed.result.CraftTypeMapped, 1);
    EXPECT_EQ(typed.Value(0, kSlotCraftMask), 3);
    EXPECT_EQ(typed.Value(0, kSlotCraftType), 4);
    EXPECT_EQ(typed.Value(1, kSlotCraftType), 0);
    EXPECT_EQ(typed.Value(0, kSlotEngine), -80);
}

TEST(PlaybackDataFile, TimeRules)
{
    struct Case {
        const char* name;
        int timeType;
        int timeColumn;
        const char* text;
        std::vector<double> times;
        double minStep;
        double maxTime;
    } cases[] = {
        // An Elapsed file keeps its own times, the first row's included.
        {"elapsed from 100", 0, 0, "100\n100.5\n101.5\n", {100, 100.5, 101.5}, 0.5, 101.5},
        // A Delta file's first step counts for nothing: the first row is at 0.
        {"delta", 1, 0, "5\n0.25\n0.5\n", {0, 0.25, 0.75}, 0.25, 0.75},
        {"time unmapped", 0, -1, "7\n8\n", {0, 0}, 1.7976931348623157e308, 0},
        {"time column past the row", 0, 3, "7 1\n8 1\n", {0, 0}, 1.7976931348623157e308, 0},
    };
    for (const Case& c : cases) {
        Reader r;
        r.settings.TimeType = c.timeType;
        r.dyn[0].Column = c.timeColumn;
        r.dyn[0].Multiplier = -3;   // never applied to time
        ASSERT_EQ(r.Parse(c.text), "") << c.name;
        ASSERT_EQ(r.result.Rows.size(), c.times.size()) << c.name;
        for (size_t i = 0; i < c.times.size(); ++i) EXPECT_EQ(r.Value(i, kSlotTime), c.times[i]) << c.name << " row " << i;
        EXPECT_EQ(r.result.MinStep, c.minStep) << c.name;
        EXPECT_EQ(r.result.MaxTime, c.maxTime) << c.name;
    }
}

TEST(PlaybackDataFile, DeltasInterpolatedSlotsOnlyAndHeadingThroughNorth)
{
    Reader r;
    r.user[0].Column = 1;
    ASSERT_EQ(r.Parse("0 10 0 0 0 0 350 1 1 1 60 2 \n1 20 0 0 0 0 10 2 2 2 70 4\n"), "");
    const CPlaybackRow& a = r.result.Rows[0];
    EXPECT_EQ(a.Values[kSlotHeading], -350);
    EXPECT_EQ(r.Value(1, kSlotHeading), -10);
    EXPECT_EQ(a.Deltas[kSlotHeading], -20);       // 350 -> 10 passes north
    EXPECT_EQ(a.Deltas[kSlotNorth], 10);
    EXPECT_EQ(a.Deltas[kSlotEngine], 10);
    EXPECT_EQ(a.Deltas[kSlotAlpha], 2);
    EXPECT_EQ(a.Deltas[kPlaybackDynamicsItems], 10);  // user items move smoothly
    for (int s : {kSlotTime, kSlotCraftMask, kSlotCraftMask2, kSlotCraftType}) EXPECT_EQ(a.Deltas[static_cast<size_t>(s)], 0) << s;
    for (double d : r.result.Rows[1].Deltas) EXPECT_EQ(d, 0);   // the last row's deltas
}

TEST(PlaybackDataFile, HeadingCorrectedForLongitudeCompression)
{
    Reader r;
    r.settings.FeetToLongitude = 1;
    // North reference at latitude 60: k = 1/3. A heading of 45 degrees becomes 90 - atan2(sin 45, cos 45 / 3).
    r.settings.AirportLatitude = static_cast<int32_t>(150.0 * 9830400.0);
    ASSERT_EQ(r.Parse("0 0 0 0 0 0 45\n0 0 0 0 0 0 0\n0 0 0 0 0 0 180\n"), "");
    double k = CPlaybackDataFile::LongitudeFactor(150.0 * 9830400.0);
    EXPECT_NEAR(k, 1.0 / 3.0, 1e-6);
    double expected = 90.0 - std::atan2(std::sin(45.0 * 0.017453292), k * std::cos(45.0 * 0.017453292)) * 57.29577951;
    EXPECT_DOUBLE_EQ(r.Value(0, kSlotHeading), -expected);
    EXPECT_NEAR(r.Value(1, kSlotHeading), 0.0, 1e-6);       // north and south stay put
    EXPECT_NEAR(r.Value(2, kSlotHeading), -180.0, 1e-5);
}

TEST(PlaybackDataFile, BadRowsAndBadTokens)
{
    FakeUiPort ui;
    FakeUiPort::Installed installed(ui);

    // A row of another length stops the load; the rows before it stay.
    Reader r;
    EXPECT_EQ(r.Parse("0 1 2\n1 2 3\n2 3\n3 4 5\n"), "ERROR");
    EXPECT_EQ(r.result.Rows.size(), 2u);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_NE(ui.boxes.back().text.find("All rows of data must be same length"), std::string::npos);

    // A hexadecimal token without digits keeps its column's previous value; the row is used.
    ui.boxes.clear();
    Reader h;
    ASSERT_EQ(h.Parse("0 x 5\n1 6 7\n2 x 8\n"), "");
    ASSERT_EQ(h.result.Rows.size(), 3u);
    EXPECT_EQ(h.Value(0, kSlotNorth), 0);
    EXPECT_EQ(h.Value(2, kSlotNorth), 6);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Error encountered with a hexidecimal number while loading playback data:x");

    // However many there are, one box per file; the rest are counted in the log.
    ui.boxes.clear();
    CMessageWindowHistory::Instance().Clear();
    std::string manyBad;
    for (int i = 0; i < 10000; ++i) manyBad += std::to_string(i) + " x\n";
    Reader m;
    m.settings.Path = "many.save.txt";
    ASSERT_EQ(m.Parse(manyBad), "");
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(CMessageWindowHistory::Instance().Text().find(
                  "Playback data file many.save.txt: 9979 more reports of hexadecimal numbers without digits were "
                  "left out"),
              std::string::npos);

    // No time column: reported, and the load goes on.
    ui.boxes.clear();
    Reader t;
    t.dyn[0].Column = -1;
    EXPECT_EQ(t.Parse("0 1\n"), "");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Time column not selected in playback configuration");
}

TEST(PlaybackDataFile, ARowCutByAnInterruptedWriteIsLeftOutOnlyAtTheEnd)
{
    FakeUiPort ui;
    FakeUiPort::Installed installed(ui);
    struct Case {
        const char* text;
        const char* answer;
        size_t rows;
        const char* box;   // the one box shown
    } cases[] = {
        // The last row cut mid-row (no line end, or a line end after a cut value): the whole rows play.
        {"% LAT 1\n0 1 2\n1 2 3\n2 3", "", 2,
         "Playback data file cut.save.txt: line 4 is cut short (2 of 3 columns) and was left out; the 2 whole "
         "rows before it are played."},
        {"0 1 2\n1 2 3\n2\n\n% end\n", "", 2, "line 3 is cut short (1 of 3 columns)"},
        {"0 1 2\n1", "", 1, "the 1 whole rows before it"},
        // Rows of unequal length anywhere else: the file is refused as before.
        {"0 1 2\n1 2\n2 3 4\n", "ERROR", 1, "All rows of data must be same length"},
        {"0 1 2\n1 2 3\n2 3 4 5\n", "ERROR", 2, "All rows of data must be same length"},
        {"0 1 2\n1 2\n2 3\n", "ERROR", 1, "All rows of data must be same length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ui.boxes.clear();
        Reader r;
        r.settings.Path = "cut.save.txt";
        EXPECT_EQ(r.Parse(c.text), c.answer);
        EXPECT_EQ(r.result.Rows.size(), c.rows);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_NE(ui.boxes[0].text.find(c.box), std::string::npos) << ui.boxes[0].text;
        // The last row kept plays as the end: nothing runs on past it.
        EXPECT_EQ(r.result.Rows.back().Deltas[kSlotNorth], 0.0);
    }
}

TEST(PlaybackDataFile, MissingFileAndOverlongLine)
{
    FakeUiPort ui;
    FakeUiPort::Installed installed(ui);
    Reader r;
    r.settings.Path = "/nonexistent/folder/x.save.txt";
    EXPECT_EQ(CPlaybackDataFile::Load(r.settings, r.result, r.reporter), "ERROR");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Colud not open Playback Data File: /nonexistent/folder/x.save.txt");

    // The part of a line beyond the limit is dropped, never read as a row of its own.
    std::string longLine = "0 1";
    longLine += std::string(CPlaybackDataFile::kMaxLineLength, ' ');
    longLine += "99\n1 2\n";
    Reader l;
    EXPECT_EQ(l.Parse(longLine), "");
    EXPECT_EQ(l.result.Rows.size(), 2u);
}

TEST(PlaybackDataFile, HostileNumbersEndBoundedAndReadAsBadNumbers)
{
    // Each once took minutes or never ended: the angle wrap subtracted whole turns one by one.
    Reader absolute;
    ASSERT_EQ(absolute.Parse("% LAT 9999.9\n% LONG 9999.9\n0 1e300 37.6\n"), "");
    const double east = absolute.Value(0, kSlotEast);
    EXPECT_GE(east, 0.0);
    EXPECT_LT(east, 360.0 * kWorldUnitsPerDegree);
    EXPECT_EQ(absolute.Value(0, kSlotNorth), std::round((37.6 + 90.0) * kWorldUnitsPerDegree));

    for (const char* heading : {"1e300", "-1e300", "1e12", "-7e15"}) {
        Reader r;
        ASSERT_EQ(r.Parse(std::string("0 0 0 0 0 0 ") + heading + "\n"), "") << heading;
        const double stored = -r.Value(0, kSlotHeading);
        EXPECT_GE(stored, 0.0) << heading;
        EXPECT_LT(stored, 360.0) << heading;
        EXPECT_EQ(stored, std::fmod(std::fmod(std::atof(heading), 360.0) + 360.0, 360.0)) << heading;
    }

    // Values that are not finite, in a header, a token or a product with the multiplier, read 0.
    Reader infinite;
    infinite.dyn[kItemZ].Multiplier = 10;
    ASSERT_EQ(infinite.Parse("% LAT inf\n0 nan 1e999 1e308 0 0 -inf\n"), "");
    EXPECT_EQ(infinite.result.RefLatitude, platform::WrapToInt32(90.0 * kWorldUnitsPerDegree));
    for (int slot = kSlotEast; slot <= kSlotHeading; ++slot) EXPECT_EQ(infinite.Value(0, slot), 0.0) << slot;
}

TEST(PlaybackDataFile, RowMemoryFollowsDataRowsNotLineBreaks)
{
    // 32 MiB of line breaks once asked for about 23 GB up front and aborted.
    Reader r;
    std::string text(std::size_t{32} << 20, '\n');
    text += "% a comment\n0 1\n\n1 2\n";
    ASSERT_EQ(r.Parse(text), "");
    ASSERT_EQ(r.result.Rows.size(), 2u);
    EXPECT_EQ(r.Value(1, kSlotNorth), 2.0);
    EXPECT_EQ(r.result.Rows[0].Deltas[kSlotNorth], 1.0);
}

TEST(PlaybackDataFile, OnlyRegularFilesAreReadAndAByteOrderMarkIsSkipped)
{
    FakeUiPort ui;
    FakeUiPort::Installed installed(ui);
    testsupport::ScratchDir dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe.save.txt").c_str(), 0600), 0);
    // A folder (a "DataFile=.\" entry) once aborted the program; a pipe blocked it, and a
    // device grew its buffer without end.
    for (const std::string& path : {dir.Path() + "/", dir.File("pipe.save.txt"), std::string("/dev/zero")}) {
        ui.boxes.clear();
        Reader r;
        r.settings.Path = path;
        EXPECT_EQ(CPlaybackDataFile::Load(r.settings, r.result, r.reporter), "ERROR") << path;
        ASSERT_EQ(ui.boxes.size(), 1u) << path;
        EXPECT_EQ(ui.boxes[0].text, "Colud not open Playback Data File: " + path);
        EXPECT_TRUE(r.result.Rows.empty());
    }
    EXPECT_NE(CMessageWindowHistory::Instance().Text().find("is a folder, not a file"), std::string::npos);
    EXPECT_NE(CMessageWindowHistory::Instance().Text().find("is not a regular file"), std::string::npos);

    // Editors on Windows put a byte-order mark before the first line: it is still a header.
    Reader b;
    b.settings.Path = dir.Write("bom.save.txt", "\xEF\xBB\xBF% LAT 9999.9\r\n0 10 20\r\n");
    ASSERT_EQ(CPlaybackDataFile::Load(b.settings, b.result, b.reporter), "");
    EXPECT_EQ(b.result.Absolute, 1);
    ASSERT_EQ(b.result.Rows.size(), 1u);
    EXPECT_EQ(b.Value(0, kSlotNorth), std::round(110.0 * kWorldUnitsPerDegree));
}

TEST(PlaybackDataFile, AFileReadInPiecesGivesTheRowsOfItsWholeText)
{
    // Over 3 MiB: rows cross the reader's pieces at every offset, a line longer than a piece is
    // cut (its rest never becomes a row), and the last line has no line break.
    std::string text = "% LAT 37.5\n";
    for (int r = 0; text.size() < (size_t{3} << 20); ++r) {
        text += std::to_string(r) + " " + std::to_string(r * 0.25) + std::string(static_cast<size_t>(r % 97), ' ') +
                " -" + std::to_string(r % 1000) + ".125 7\n";
        if (r == 5000) text += "0 1 5 6" + std::string(size_t{3} << 19, ' ') + "99\n";
    }
    text += "1 2 3 4";
    testsupport::ScratchDir dir;
    Reader whole, pieces;
    pieces.settings.Path = dir.Write("pieces.save.txt", text);
    ASSERT_EQ(whole.Parse(text), "");
    ASSERT_EQ(CPlaybackDataFile::Load(pieces.settings, pieces.result, pieces.reporter), "");
    EXPECT_EQ(pieces.result.RefLatitude, whole.result.RefLatitude);
    ASSERT_EQ(pieces.result.Rows.size(), whole.result.Rows.size());
    EXPECT_GT(whole.result.Rows.size(), 20000u);
    for (size_t row = 0; row < whole.result.Rows.size(); ++row)
        for (int slot : {kSlotTime, kSlotEast, kSlotNorth, kSlotHeight})
            ASSERT_EQ(pieces.Value(row, slot), whole.Value(row, slot)) << row << " " << slot;
    EXPECT_EQ(pieces.Value(pieces.result.Rows.size() - 1, kSlotHeight), -4.0);
    EXPECT_EQ(pieces.Value(5001, kSlotHeight), -6.0);
}
