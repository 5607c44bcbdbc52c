#pragma once
// One played-back object: its data file with the column mapping, the rows read from it, the item
// values at the current playback time, its display settings, id codes and caption. The playback
// block keeps its entities by value; copies share nothing but the borrowed craft record.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "scene/EntityCaption.h"
#include "datablocks/PlaybackDataFile.h"
#include "scene/CraftIdCodes.h"
#include "engine/MessageReporter.h"

struct craft;
class CBPlayBack;

class CPlaybackEntity : public CMessageReporter {
public:
    explicit CPlaybackEntity(int number = 0);
    CPlaybackEntity(const CPlaybackEntity&) = default;
    CPlaybackEntity& operator=(const CPlaybackEntity&) = default;
    ~CPlaybackEntity() override = default;

    void Reset(int mapDefaultColumns, int number);
    int FindDynamicsItem(const std::string& name) const;
    int FindUserItem(const std::string& name) const;
    void SetPath(const std::string& path);

    // 1 when the file is newer than the rows (or its status cannot be read, or there is no path).
    int IsFileChanged();
    // 0 the file failed to load, 1 unchanged, 2 loaded now. A file that failed is tried again
    // only once it changes (or a reload is forced), and its failure is reported once.
    int ReloadIfChanged();
    std::string Load();
    void Interpolate(double t);

    // The craft feed: binds a craft record at run start, then writes the current values into it.
    void Attach(craft* record, int craftType);
    void UpdateCraft(double t, CBPlayBack* block);
    // The climb at the current row, feet per second.
    double ClimbRate() const;
    // Run stop: the record goes back to the entity database, so the entity lets go of it.
    void Detach() { Craft = nullptr; }

    int64_t& ModificationTime() { return m_modificationTime; }

    // East positions as true feet and headings as flown (recordings of this program), rather
    // than feet along the compressed longitude units.
    int TrueEastFeet = 0;
    // The speed item in knots (the Environment's "Velocity" in recordings of this program): read
    // as the feet per second the HUD shows.
    int VelocityInKnots = 0;

    std::vector<CPlaybackRow> Rows;
    int TimeType = 0;
    std::vector<CColumnMapping> DynamicsMap;
    std::vector<CColumnMapping> UserMap;
    craft* Craft = nullptr;
    int Cursor = 0, LastRow = 0, FirstRow = 0;
    int CraftTypeMapped = 0;
    int LastSelect = 0, Exploded = 0;
    double LastUpdateTime = 0.0;
    int Enabled = 1;
    int VisibleShadow = 1, VisibleFlightPath = 1, VisibleRibbons = 1;
    int ColorOffsetEntityEnable = 0, ColorFlightPathEnable = 0, ColorRibbonPortEnable = 0,
        ColorRibbonStarboardEnable = 0;
    double Transparency = 0.0;
    uint32_t OffsetEntityColor = 0, FlightPathColor = 0xFFFFFF, RibbonPortColor = 0xFF,
             RibbonStarboardColor = 0xFF00;
    int Absolute = 0;
    int32_t RefLatitude = 0, RefLongitude = 0;
    std::vector<double> Current;
    std::vector<int> OutputItems;
    double MaxTime = 0.0;
    double MinStep = std::numeric_limits<double>::max();
    int LoadAttempted = 0, ForceReload = 0;
    std::string Path = "No Data File";
    int AddAGLToAltitude = 0, SolidGround = 1, AllowGlobalScaling = 1;
    CCraftIdCodes IdCodes;
    CEntityCaption Caption{0};
    int Index = 0;

private:
    // A file's state as seen by stat: missing, or present with its modification time.
    struct FileStamp {
        bool exists = false;
        int64_t mtime = 0;
        bool operator==(const FileStamp& o) const { return exists == o.exists && mtime == o.mtime; }
    };
    FileStamp ReadStamp() const;

    int64_t m_modificationTime = -1;
    bool m_loadFailed = false;
    FileStamp m_failedStamp;
};
