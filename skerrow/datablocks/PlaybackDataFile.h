#pragma once
// Playback data files ("*.save.txt"): header lines (% LAT, % LONG, % ID), comments, and one data
// row per line. The reader turns each row into item values through a column mapping; slots 1 to 6
// hold position and attitude in the world's order, not the file's.
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WorldUnits.h"
#include "scene/CraftIdCodes.h"

class CMessageReporter;

// The 45 dynamics items, in slot order.
constexpr int kPlaybackDynamicsItems = 45;
extern const char* const kPlaybackDynamicsItemList;
const std::vector<std::string>& PlaybackDynamicsItemNames();

// Slots of a row's values (user item j is kPlaybackDynamicsItems + j).
enum PlaybackSlot : int {
    kSlotTime = 0,
    kSlotEast = 1,
    kSlotNorth = 2,
    kSlotHeight = 3,
    kSlotPitch = 4,
    kSlotRoll = 5,
    kSlotHeading = 6,   // degrees, negated
    kSlotCraftMask = 7,
    kSlotCraftMask2 = 8,
    kSlotCraftType = 9,
    kSlotEngine = 10,
    kSlotAlpha = 11,
    kSlotBeta = 12,
    kSlotLoadFactor = 13,
    kSlotVelocity = 14,
    kSlotMach = 15,
    kSlotSurface01 = 16,
    kSlotSelect = 31,
    kSlotLaunch = 32,
    kSlotExplode = 33,
    kSlotColorOffset = 34,
    kSlotColorFlightPath = 35,
    kSlotColorRibbonPort = 36,
    kSlotColorRibbonStarboard = 37,
    kSlotScaleX = 38,
    kSlotHudEntry01 = 41,
};

// Mapping items whose file meaning differs from their slot: "x", "y", "z", "xrot", "yrot", "zrot".
enum PlaybackItem : int { kItemX = 1, kItemY = 2, kItemZ = 3, kItemXRot = 4, kItemYRot = 5, kItemZRot = 6 };

constexpr double kWorldUnitsPerDegree = 9830400.0;
constexpr double kHeightUnitsPerFoot = 26.91521512;
// The Environment's "Velocity" output is its speed in feet per second times 0.595238095 (knots).
constexpr double kFeetPerSecondPerKnot = 1.0 / platform::kKnotsPerFootPerSecond;

struct CColumnMapping {
    int Column = -1;        // 0 is the file's first column; -1 none
    int Multiplier = 0;
    std::string Name;
};

// One data row. Values and Deltas are views into a block of doubles that the rows of one load
// share (a large file holds hundreds of thousands of rows: one block instead of one allocation
// per row). Rows are never changed once the load is over, so copies share the block.
class CPlaybackRow {
public:
    CPlaybackRow() = default;
    explicit CPlaybackRow(int userItems);
    // A row in a shared block: 2 x count doubles from data on, zero-filled by the caller.
    CPlaybackRow(std::shared_ptr<double> block, double* data, size_t count)
        : Values(data, count), Deltas(data + count, count), m_block(std::move(block))
    {
    }
    CPlaybackRow(const CPlaybackRow&) = default;
    CPlaybackRow(CPlaybackRow&&) noexcept = default;
    CPlaybackRow& operator=(const CPlaybackRow&) = default;
    CPlaybackRow& operator=(CPlaybackRow&&) noexcept = default;
    virtual ~CPlaybackRow() = default;

    std::span<double> Values;
    std::span<double> Deltas;
    double Raw[6] = {0, 0, 0, 0, 0, 0};

private:
    std::shared_ptr<double> m_block;
};

// What a load needs besides the file: the entity's mapping and the world settings of the moment.
struct CPlaybackReadSettings {
    std::string Path;
    int TimeType = 0;                       // 1 "Delta", other "Elapsed"
    const std::vector<CColumnMapping>* DynamicsMap = nullptr;
    const std::vector<CColumnMapping>* UserMap = nullptr;
    int FeetToLongitude = 1;                // correct headings for the compressed longitude units
    double VelocityScale = 1.0;             // the file's speed unit in feet per second, the HUD's
    int32_t AirportLatitude = 0;            // reference point when the file has no LAT / LONG (world units)
    int32_t AirportLongitude = 0;
    int NCraftTypes = 0;
    int NUserData = 20;
};

// What a load produces; the entity takes it over.
struct CPlaybackReadResult {
    std::vector<CPlaybackRow> Rows;
    int Absolute = 0;
    int32_t RefLatitude = 0;
    int32_t RefLongitude = 0;
    CCraftIdCodes IdCodes;
    double MaxTime = 0.0;
    double MinStep = std::numeric_limits<double>::max();
    int CraftTypeMapped = 0;
};

class CPlaybackDataFile {
public:
    // Longest line read; the rest of a longer line is dropped (and logged once per load).
    static constexpr size_t kMaxLineLength = 102399;

    // Reads the file. Returns "" when at least one row was read, "Not Loaded" for a file without
    // data rows, "ERROR" when the file cannot be opened (also a folder, a device or a pipe) or a
    // row has the wrong length (rows read before it are kept). Reports go through reporter: the
    // first hexadecimal token without digits shows a box, further ones only reach the log.
    // Rows take memory as they come, within half the machine's memory; a file holding more stops
    // there with a report and keeps the rows read.
    static std::string Load(const CPlaybackReadSettings& settings, CPlaybackReadResult& result,
                            const CMessageReporter& reporter);

    // The same on text already in memory (the reader of a file, and tests).
    static std::string Parse(std::string_view text, const CPlaybackReadSettings& settings,
                             CPlaybackReadResult& result, const CMessageReporter& reporter);

    // One data token: a token holding 'x' or 'X' is a 32-bit hexadecimal integer taken as signed
    // (as "%x" reads it); any other is a decimal number exactly as atof reads it, except that one
    // that is not finite ("inf", "nan", 1e999) reads 0 as text that is no number does. Returns
    // false for a hexadecimal token without digits (value untouched).
    static bool ParseToken(std::string_view token, double& value);

    // A header line's kind: 1 LAT, 2 LONG, 3 ID, 0 comment; value is the text after the keyword.
    static int HeaderKind(std::string_view line, std::string_view& value);

    // Appends the unsigned decimal numbers of text (every other character skipped).
    static void ReadIdCodes(std::string_view text, CCraftIdCodes& codes);

    // k = 1 - |latitude| / 90 from a north position in world units.
    static double LongitudeFactor(double north);

    // Heading h (degrees clockwise from north) corrected to the longitude compression k.
    static double CorrectHeading(double h, double k);
};
