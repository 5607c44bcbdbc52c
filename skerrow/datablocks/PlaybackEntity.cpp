/*
 * Keeps one playback data file's rows in memory and blends them into a current set of item values
 * for a requested time. The column mappings and path held by the entity feed the load, which
 * replaces the rows and their bounds; interpolation then moves a shared cursor through those rows
 * and writes the current values. Reload checks decide by modification time whether a load is due,
 * and must have succeeded in filling the rows before interpolation changes anything.
 */
#include "datablocks/PlaybackEntity.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "platform/Paths.h"
#include "platform/WorldUnits.h"
#include "world/ErrorCatalogue.h"
#include "world/GlobalState.h"

CPlaybackEntity::CPlaybackEntity(int number)
{
    Index = number;
    Reset(1, number);
}

// Discards the loaded rows and returns mapping, cursor and file state to their starting values. A
// nonzero mapDefaultColumns gives item k file column k; zero leaves the dynamics items unmapped
// (-1). User items start unmapped either way.
void CPlaybackEntity::Reset(int mapDefaultColumns, int number)
{
    Index = number;
    Caption.ReloadFont();
    char text[32];
    std::snprintf(text, sizeof text, "#%d", number);
    Caption.Text() = text;

    // A negative count would turn into a huge size_t in the assign calls below.
    const int nUser = G.n_user_data > 0 ? G.n_user_data : 0;
    UserMap.assign(static_cast<size_t>(nUser), CColumnMapping{});
    for (int j = 0; j < nUser; ++j) UserMap[static_cast<size_t>(j)].Name = std::to_string(j);

    const std::vector<std::string>& names = PlaybackDynamicsItemNames();
    DynamicsMap.assign(names.size(), CColumnMapping{});
    for (size_t k = 0; k < names.size(); ++k) {
        DynamicsMap[k].Name = names[k];
        DynamicsMap[k].Multiplier = 1;
        DynamicsMap[k].Column = mapDefaultColumns ? static_cast<int>(k) : -1;
    }
    // Dynamics items come first, then user items: with 20 user items this is 65 values, and user
    // item 3 sits at 48.
    Current.assign(static_cast<size_t>(kPlaybackDynamicsItems + nUser), 0.0);

    Rows.clear();
    Cursor = FirstRow = LastRow = 0;
    MaxTime = 0.0;
    MinStep = std::numeric_limits<double>::max();
    Path = "No Data File";
    TimeType = 0;
    Enabled = 1;
    // -1 lies below any modification time after 1970, so the next check sees the file as changed.
    m_modificationTime = -1;
    m_loadFailed = false;
}

int CPlaybackEntity::FindDynamicsItem(const std::string& name) const
{
    for (size_t k = 0; k < DynamicsMap.size(); ++k)
        if (DynamicsMap[k].Name == name) return static_cast<int>(k);
    return -1;
}

// The index returned is relative to the user items; add kPlaybackDynamicsItems for the slot in a
// row or in Current. With duplicate names the first one wins.
int CPlaybackEntity::FindUserItem(const std::string& name) const
{
    for (size_t k = 0; k < UserMap.size(); ++k)
        if (UserMap[k].Name == name) return static_cast<int>(k);
    return -1;
}

// Only marks the new file as due for loading. Rows and Cursor still belong to the old file until
// the next load.
void CPlaybackEntity::SetPath(const std::string& path)
{
    if (path == Path) return;
    Path = path;
    m_modificationTime = -1;
    m_loadFailed = false;
}

CPlaybackEntity::FileStamp CPlaybackEntity::ReadStamp() const
{
    FileStamp stamp;
    struct stat st {};
    if (!Path.empty() && ::stat(platform::ResolveExistingPath(Path).c_str(), &st) == 0) {
        // Whole nanoseconds, so two writes within one second can still be told apart: 5 s and 20
        // ns give 5000000020.
        stamp.exists = true;
        stamp.mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return stamp;
}

// An empty path or unreadable status counts as changed, which sends the caller on to a load
// attempt whose failure it then handles.
int CPlaybackEntity::IsFileChanged()
{
    if (Path.empty()) return 1;
    FileStamp stamp = ReadStamp();
    if (!stamp.exists) {
        Report(2, 3, 0, "Colud not get status of Playback Data File: ", platform::ShownPath(Path));
        return 1;
    }
    return m_modificationTime < stamp.mtime ? 1 : 0;
}

// Returns 0 when the load failed or is known to fail, 1 when the rows in memory still stand, 2
// after a fresh load.
int CPlaybackEntity::ReloadIfChanged()
{
    // A file that failed stays failed, without a new attempt or report, until it changes: the
    // mode-4 compute step asks at every step, from the timer thread.
    if (m_loadFailed && !ForceReload && ReadStamp() == m_failedStamp) {
        LoadAttempted = 1;
        return 0;
    }
    if (!ForceReload && !IsFileChanged()) {
        LoadAttempted = 1;
        return 1;
    }
    // Cleared before the attempt, so one request causes one load even if that load fails.
    ForceReload = 0;
    FileStamp before = ReadStamp();
    std::string result = Load();
    if (!result.empty()) {
        // A file without data rows opened well: "check filename" would send the user looking
        // for the wrong fault.
        if (result == "Not Loaded")
            Report(2, 3, 0, "Playback Data File is empty (it holds no data rows): ", platform::ShownPath(Path));
        else
            setup_misc(42, "Tovrek", platform::ShownPath(Path).c_str(), nullptr);
        m_loadFailed = true;
        // The stamp from before the load is kept, so a file rewritten while being read differs
        // from it and gets another attempt.
        m_failedStamp = before;
        LoadAttempted = 1;
        return 0;
    }
    m_loadFailed = false;
    Report(7, 3, 0, "Playback Data File Loaded: ", platform::ShownPath(Path));
    FileStamp after = ReadStamp();
    if (!after.exists)
        Report(2, 3, 0, "Colud not get status of Playback Data File: ", platform::ShownPath(Path));
    else
        m_modificationTime = after.mtime;
    LoadAttempted = 1;
    return 2;
}

std::string CPlaybackEntity::Load()
{
    CPlaybackReadSettings settings;
    settings.Path = Path;
    settings.TimeType = TimeType;
    settings.DynamicsMap = &DynamicsMap;
    settings.UserMap = &UserMap;
    // Heading correction needs the global setting on and this entity's TrueEastFeet off.
    settings.FeetToLongitude = (G.feet_to_longitude && !TrueEastFeet) ? 1 : 0;
    // A file in knots is scaled by about 1.68, so 100 knots becomes 168 feet per second.
    settings.VelocityScale = VelocityInKnots ? kFeetPerSecondPerKnot : 1.0;
    double lat = G.start_latitude, lon = G.start_longitude;
    if (G.port_index >= 0 && G.port_index < 40) {
        lat = G.ports[G.port_index].latitude;
        lon = G.ports[G.port_index].longitude;
    }
    // The offsets make both angles count up from zero: latitude 45 gives 135 * 9830400 =
    // 1327104000. Longitudes above about 38.4 degrees exceed the int32_t range, where a plain cast
    // would be undefined.
    settings.AirportLatitude = platform::WrapToInt32((lat + 90.0) * kWorldUnitsPerDegree);
    settings.AirportLongitude = platform::WrapToInt32((lon + 180.0) * kWorldUnitsPerDegree);
    settings.NCraftTypes = G.n_craft_types;
    // Taken from the mapping, not from the global count, which may have changed since Reset.
    settings.NUserData = static_cast<int>(UserMap.size());

    // The old rows go first: a load replaces them whatever its outcome, and a large file should
    // not be held twice.
    std::vector<CPlaybackRow>().swap(Rows);
    CPlaybackReadResult result;
    std::string answer = CPlaybackDataFile::Load(settings, result, *this);
    Rows = std::move(result.Rows);
    Absolute = result.Absolute;
    RefLatitude = result.RefLatitude;
    RefLongitude = result.RefLongitude;
    IdCodes = result.IdCodes;
    MaxTime = result.MaxTime;
    MinStep = result.MinStep;
    CraftTypeMapped = result.CraftTypeMapped;
    // Bounds follow the rows whatever the outcome, so a short failed load never leaves the
    // cursor pointing past them.
    LastRow = Rows.empty() ? 0 : static_cast<int>(Rows.size()) - 1;
    FirstRow = 0;
    // The cursor keeps its place across a reload and is pulled back only when the new file is
    // shorter.
    if (Cursor > LastRow) Cursor = LastRow;
    if (Cursor < 0) Cursor = 0;
    Current.resize(static_cast<size_t>(kPlaybackDynamicsItems) + UserMap.size(), 0.0);
    return answer;
}

// Sets Current to the row values at time t. The search starts from the previous Cursor, so steady
// playback moves few rows per call; it relies on row times not decreasing. Times outside FirstRow
// to LastRow hold the nearest end row, without extrapolation.
void CPlaybackEntity::Interpolate(double t)
{
    if (Rows.empty()) return;   // nothing to show: Current keeps what it held
    const int last = std::min(LastRow, static_cast<int>(Rows.size()) - 1);
    const int first = std::max(0, std::min(FirstRow, last));
    if (Cursor < first) Cursor = first;
    if (Cursor > last) Cursor = last;

    auto timeOf = [&](int r) { return Rows[static_cast<size_t>(r)].Values[kSlotTime]; };
    bool atEdge = false;
    // Moving forward stops at the row before t. A t equal to the next row's time does not advance
    // the cursor; it gives a fraction of 1 instead.
    if (t >= timeOf(Cursor)) {
        while (Cursor + 1 <= last && t > timeOf(Cursor + 1)) ++Cursor;
        if (Cursor + 1 > last) {
            Cursor = last;
            atEdge = true;
        }
    } else {
        while (t < timeOf(Cursor)) {
            if (Cursor <= first) {
                Cursor = first;
                atEdge = true;
                break;
            }
            --Cursor;
        }
    }
    double fraction = 0.0;
    if (!atEdge) {
        // Cursor + 1 exists here: the forward search flags the last row as an edge, and a step
        // back leaves the later row behind it.
        double span = timeOf(Cursor + 1) - timeOf(Cursor);
        // Rows with equal times: take the earlier row as it stands.
        if (span != 0.0) fraction = (t - timeOf(Cursor)) / span;
    }
    // With row times 10 and 12, t = 10.5 gives fraction 0.25; a value of 100 with delta 8 then
    // becomes 102. At an edge the fraction is 0 and the row is copied unchanged.
    const CPlaybackRow& row = Rows[static_cast<size_t>(Cursor)];
    // Current and the row may differ in length; items beyond the shorter one keep their earlier
    // values.
    const size_t n = std::min(Current.size(), row.Values.size());
    const double* v = row.Values.data();
    const double* d = row.Deltas.data();
    double* out = Current.data();
    for (size_t s = 0; s < n; ++s) out[s] = v[s] + fraction * d[s];
}
