/*
 * Replays recorded entity files against the simulation clock. LoadEntities reads the files and
 * settles the end time and smallest step, and StartEntities then gives each usable entity a craft
 * record. Compute moves the play time on by speed times period, and FrameUpdate feeds the craft
 * the state of that moment. Play time, speed and the flags in G are shared by the command handler,
 * the time bar, the charts and both step methods. The entity list also drives the output names,
 * the playback charts and the configuration keys, so after a change to the list the names must be
 * rebuilt before outputs are written.
 */
#include "datablocks/CBPlayBack.h"

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "datablocks/CBRecordData.h"
#include "engine/SettingNumber.h"
#include "engine/UiPort.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "scene/Cameras.h"
#include "scene/Terrain.h"
#include "scene/VehicleGeometryManager.h"
#include "world/Collisions.h"
#include "world/Craft.h"
#include "world/CraftSystems.h"
#include "world/EntityDatabase.h"
#include "world/ErrorCatalogue.h"
#include "world/GlobalState.h"
#include "world/Trails.h"

// Without an installed dialog Configure behaves as if the user had cancelled and answers 3.
int (*CBPlayBack::s_pfnConfigureDialog)(CBPlayBack*, void*) = nullptr;

namespace {

const char kLabel[] = "Tovrek Playback Block";
// Passed as the default when a key is fetched, so a key that is absent can be told from one whose
// value is empty.
const char kKeyNotFound[] = "KEY NOT FOUND";
// A caption's times, in seconds of the recording, are read within a run of some thirty years.
constexpr double kLongestCaptionTime = 1e9;
// Stands in m_strScriptFile for "no camera script". It is compared before a load is tried, so it
// is not opened as a file.
const char kNoScript[] = "no file";

std::string Format(const char* format, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// n counts from 1 while the list counts from 0: the first entity goes to "PlayEntity 1 ". The
// trailing blank is part of the name.
std::string EntitySection(int n) { return "PlayEntity " + std::to_string(n) + " "; }

}  // namespace

CBPlayBack::CBPlayBack(CCollisionManager* collisions, CSimClock* clock)
    : CCodeBlock(nullptr, clock), m_dMinStep(DBL_MAX), m_pCollisionManager(collisions)
{
    // The charts are given the address of the play time and not a value, so they see each change
    // without being told. The time bar below is handed addresses in the same way.
    m_chartData.SetTimeSource(&m_dPlayTime);
    SetLabel(kLabel);
    SetType(8);
    SetRate(30);
    // The two modes divide the work differently: in mode 4 Compute interpolates the entities and
    // writes the outputs, in mode 5 FrameUpdate does both.
    m_supportedModes = {5, 4};
    EnableInMode(1, 4);
    EnableInMode(1, 5);
    m_strInputNames = "";
    m_strOutputNames = "SelectedEntity ";
    m_strParameterNames = "";
    m_strInitFile = ".\\PlayInit.ply.ini";
    SetDataFile(".\\RecordData.save.txt");
    m_bPausable = 0;
    ParseSignalNames();

    m_cameraActions.view_select = zephro_view_select;
    m_cameraActions.chase_select = zephro_chase_select;
    m_cameraActions.orbit_select = zephro_orbit_select;
    m_cameraActions.orbit_get = zephro_orbit_get;
    m_cameraActions.tower_select = zephro_tower_select;

    // With no port there is no bar and the pointer stays null, which each user of the bar has to
    // check.
    if (UiPort* ui = GetUiPort()) m_pTimeBar = ui->CreatePlaybackTimeBar(&m_dPlayTime, &m_dEndTime);
}

CBPlayBack::~CBPlayBack() = default;

// Runs fn on the thread that owns the widgets: at once if the caller is on it, otherwise posted
// for later. A posted fn can run after the caller has returned, so it must capture its values by
// copy, not by reference.
void CBPlayBack::WithTimeBar(std::function<void(PlaybackTimeBar&)> fn)
{
    UiPort* ui = GetUiPort();
    // Without a port nobody can say which thread owns the widgets: leave them alone.
    if (!m_pTimeBar || !ui) return;
    if (ui->IsUiThread()) {
        fn(*m_pTimeBar);
        return;
    }
    // The post holds the bar weakly. If the bar is gone by the time the post runs, nothing
    // happens; if it is still there, the locked pointer keeps it alive for the length of the call.
    ui->PostToUiThread([bar = std::weak_ptr<PlaybackTimeBar>(m_pTimeBar), fn = std::move(fn)] {
        if (std::shared_ptr<PlaybackTimeBar> alive = bar.lock()) fn(*alive);
    });
}

int CBPlayBack::ShowWindow(int show)
{
    if (!m_pTimeBar) return 1;
    // The flag is set on the calling thread, ahead of the possibly posted Show, so IsWindowVisible
    // gives the new answer straight away.
    m_pTimeBar->SetShown(show);
    WithTimeBar([show](PlaybackTimeBar& bar) {
        bar.Show(show);
        if (show) bar.ResetRange();
    });
    return 1;
}

int CBPlayBack::IsWindowVisible() { return m_pTimeBar ? m_pTimeBar->IsShown() : 0; }

// Copies the block's speed to the global state. SetSpeed is followed by this call so that readers
// of G do not keep the old speed.
void CBPlayBack::Publish() { G.playback_speed = Speed(); }

// Codes 0 and 1 jump to the start or end and stop, 2 plays at normal speed, 3 to 6 change the
// speed by 1 or 0.1, 7 and 8 step forward or back, and 9 toggles the pause. Codes 0 to 6 also end
// a pause, without restoring the speed it saved. Unknown codes do nothing.
void CBPlayBack::PlaybackCommand(int code)
{
    switch (code) {
    case 0: SetPlayTime(0.0); SetSpeed(0.0f); Publish(); G.playback_paused = 0; break;
    case 1: SetPlayTime(EndTime()); SetSpeed(0.0f); Publish(); G.playback_paused = 0; break;
    case 2: SetSpeed(1.0f); Publish(); G.playback_paused = 0; break;
    case 3: SetSpeed(Speed() + 1.0f); Publish(); G.playback_paused = 0; break;
    case 4: SetSpeed(Speed() - 1.0f); Publish(); G.playback_paused = 0; break;
    case 5: SetSpeed(Speed() + 0.1f); Publish(); G.playback_paused = 0; break;
    case 6: SetSpeed(Speed() - 0.1f); Publish(); G.playback_paused = 0; break;
    // A single step stops the playback first, then stays within the recording: a step of 0.5 s
    // back from 0.3 s lands on 0. The pause flag is left alone, so a paused playback can be
    // stepped and still resume at its saved speed.
    case 7:
        SetSpeed(0.0f);
        Publish();
        SetPlayTime(std::min(PlayTime() + G.playback_step, EndTime()));
        break;
    case 8:
        SetSpeed(0.0f);
        Publish();
        SetPlayTime(std::max(PlayTime() - G.playback_step, 0.0));
        break;
    // The speed is saved on the way into the pause only. A second code 9 takes the other branch,
    // so the saved speed is not overwritten with the 0 of the pause.
    case 9:
        if (!G.playback_paused) {
            m_fPausedSpeed = Speed();
            SetSpeed(0.0f);
            G.playback_paused = 1;
        } else {
            SetSpeed(m_fPausedSpeed);
            G.playback_paused = 0;
        }
        Publish();
        break;
    default: break;
    }
}

// Folds one entity's time step s into the smallest step so far, looking for a step that also
// divides the old one. With 5 and 3 the remainder is 2, so 3 is rounded down to 1, which divides 5
// and is returned. DBL_MAX means no step yet, and then s is taken as it is. The result is not
// below 0.001 unless minStep already was, so a zero or negative s gives 0.001.
double CBPlayBack::NextMinStep(double minStep, double s)
{
    // Written as a negation so that a NaN step also leaves the old value in place.
    if (!(s < minStep)) return minStep;
    if (minStep != DBL_MAX) {
        // Round the step down to a power of ten until it divides the old one (or reaches 1 ms).
        while (s > 0.001 && std::fmod(minStep, s) != 0.0) {
            // Counts the decimal places down to the first non-zero digit: 0.02 becomes 0.2, then
            // 2, so d is 2 and s becomes 0.01.
            double copy = s;
            int d = 0;
            while (static_cast<long long>(copy) == 0 && d < 400) {
                copy *= 10.0;
                ++d;
            }
            // A leading digit of 1 would round to the same power of ten and the loop would not
            // move on, so it goes one place further: 0.01 becomes 0.001.
            if (static_cast<long long>(copy) == 1) ++d;
            s = std::pow(10.0, -d);
        }
    }
    return s < 0.001 ? 0.001 : s;
}

// Brings the entities' files up to date and derives from them the end time and smallest step. One
// usable entity is enough for success. With none the end time is 0, the user is told and the
// answer is 0.
int CBPlayBack::LoadEntities()
{
    // The bar reads the end time: it only ever sees the finished value.
    double end = 0.0;
    m_dMinStep = DBL_MAX;
    m_bDataLoaded = 0;
    for (CPlaybackEntity& e : m_entities) {
        m_nLastReload = e.ReloadIfChanged();
        // A disabled entity is still brought up to date, but it counts neither as loaded data nor
        // towards the end time and step. A reload result of 0 means the entity has no usable data.
        if (!e.Enabled || m_nLastReload == 0) continue;
        m_bDataLoaded = 1;
        if (e.MaxTime > end) end = e.MaxTime;
        m_dMinStep = NextMinStep(m_dMinStep, e.MinStep);
    }
    SetEndTime(end);
    if (m_bDataLoaded) {
        if (m_nLastReload == 2) BuildChartData();
        return 1;
    }
    Report(2, 3, 0, "No data files were loaded successfully.", "");
    return 0;
}

// ---- chart series -------------------------------------------------------------------------------

double CBPlayBack::InterpolateSample(double t0, double t1, double t, double y0, double y1)
{
    // The guards come before the division: equal times would divide by zero, and a time outside
    // the pair takes the nearer end value instead of extrapolating. Between them the line is
    // followed: from 10 at 1 s to 20 at 3 s, the value at 1.5 s is 12.5.
    if (t0 == t1 || t >= t1) return y1;
    if (t <= t0) return y0;
    return y0 + (y1 - y0) * (t - t0) / (t1 - t0);
}

// Makes one signal list per enabled entity with data. Skipped entities leave no empty list, so a
// list's index is not the entity's: with the first entity disabled, the second one's signals are
// in lists[0]. Their source index and the "[2]" in their names still lead back to the right
// entity.
void CBPlayBack::BuildChartData()
{
    std::vector<std::vector<CPlaybackChartSignal>>& lists = m_chartData.m_entitySignals;
    lists.clear();
    for (size_t k = 0; k < m_entities.size(); ++k) {
        CPlaybackEntity& e = m_entities[k];
        if (!e.Enabled || e.ReloadIfChanged() == 0) continue;
        // The dynamics items come first and the user items after them, so an index past
        // DynamicsMap.size() is turned into a user index by subtracting that size.
        std::vector<CPlaybackChartSignal> list(e.DynamicsMap.size() + e.UserMap.size());
        auto name = [&](const std::string& item) { return "[" + std::to_string(k + 1) + "]" + item; };
        for (size_t i = 0; i < list.size(); ++i) {
            list[i].SetSource(static_cast<int>(k));
            list[i].SetName(name(i < e.DynamicsMap.size() ? e.DynamicsMap[i].Name
                                                          : e.UserMap[i - e.DynamicsMap.size()].Name));
        }
        // Only the first signal keeps its values past the sampling below, which empties the rest.
        if (!list.empty()) list[0].m_values.assign(e.Rows.size(), 0.0);
        lists.push_back(std::move(list));
    }
    // The old time axis went with the cleared lists, so the source is set with no axis first.
    // AddChartColumns sets it again once a new axis exists, and the null stands if there is no
    // signal to hold one.
    m_chartData.SetPlaybackSource(&m_entities, &m_dEndTime, nullptr, m_dMinStep);
    AddChartColumns();
    m_chartData.BuildChartLists();
}

// Gives evenly spaced times from 0, one per whole sample interval in the recording. An end time of
// 10.5 intervals gives ten samples, the last at 9 intervals. A recording without length gives an
// empty axis.
std::vector<double> CBPlayBack::MakeChartTimeAxis() const
{
    const double end = EndTime();
    double samples = end > 0.0 ? std::floor(end / kChartSampleInterval) : 0.0;
    // The limit is applied before the cast below: converting a double too large for size_t is
    // undefined, and the count also decides how much memory each charted signal takes.
    if (!(samples <= kMaxChartSamples)) {
        Report(2, 3, 0, "The playback charts show only the first part of the recording: their time axis stops at ",
               Format("%g s.", kMaxChartSamples * kChartSampleInterval));
        samples = kMaxChartSamples;
    }
    std::vector<double> axis(static_cast<size_t>(samples));
    double t = 0.0;
    for (double& sample : axis) {
        sample = t;
        t += kChartSampleInterval;
    }
    return axis;
}

// Fills the charted signals with values on one common time axis. The first signal of the first
// list holds that axis instead of data of its own, and the first signal of the other lists is not
// sampled either.
void CBPlayBack::AddChartColumns()
{
    std::vector<std::vector<CPlaybackChartSignal>>& lists = m_chartData.m_entitySignals;
    if (lists.empty() || lists[0].empty()) return;
    lists[0][0].m_values = MakeChartTimeAxis();
    const std::vector<double>& axis = lists[0][0].m_values;
    // The axis vector has just been replaced, so the pointer given out earlier no longer fits.
    // This one holds until lists[0][0].m_values is changed again.
    m_chartData.SetPlaybackSource(&m_entities, &m_dEndTime, axis.empty() ? nullptr : axis.data(), m_dMinStep);
    for (std::vector<CPlaybackChartSignal>& list : lists)
        for (size_t i = 1; i < list.size(); ++i) {
            CPlaybackChartSignal& signal = list[i];
            // Cleared for unselected signals too, so a signal taken off the charts gives up its
            // old samples.
            signal.m_values.clear();
            if (signal.IsSelected()) SampleChartColumn(signal, axis);
        }
}

// Finds the entity and column from the signal's name and resamples that column on the axis.
// "[2]Alpha" means position 1 in m_entities and the column "Alpha". A name that leads nowhere is
// reported, and the signal stays empty.
void CBPlayBack::SampleChartColumn(CPlaybackChartSignal& signal, const std::vector<double>& axis)
{
    const std::string name = signal.GetName();
    const size_t open = name.find('['), close = name.find(']');
    const int position = open == std::string::npos ? -1 : std::atoi(name.c_str() + open + 1) - 1;
    const std::string column = close == std::string::npos ? std::string() : name.substr(close + 1);
    if (position < 0 || position >= static_cast<int>(m_entities.size())) {
        Report(2, 3, 0, "While adding chart columns, could not find column label: ", column);
        return;
    }
    const CPlaybackEntity& e = m_entities[static_cast<size_t>(position)];
    int slot = e.FindDynamicsItem(column);
    if (slot < 0) {
        const int user = e.FindUserItem(column);
        // Dynamics and user items share one slot numbering, with the user items after the dynamics
        // ones. BuildOutputNames numbers them the same way.
        slot = user < 0 ? -1 : kPlaybackDynamicsItems + user;
    }
    if (slot < 0) {
        Report(2, 3, 0, "While adding chart columns, could not find column label: ", column);
        return;
    }
    // Position and attitude as read from the file, before any conversion.
    auto valueOf = [&](const CPlaybackRow& row) {
        if (slot >= 1 && slot <= 6) return row.Raw[slot - 1];
        return slot < static_cast<int>(row.Values.size()) ? row.Values[static_cast<size_t>(slot)] : 0.0;
    };
    const std::vector<CPlaybackRow>& rows = e.Rows;
    const size_t last = rows.empty() ? 0 : rows.size() - 1;
    auto timeOf = [&](size_t r) { return rows[r].Values[kSlotTime]; };
    // The cursor moves forward only. That is enough because the axis ascends, and it keeps the
    // sampling to one pass over the rows, whose times have to ascend as well.
    size_t cursor = 0;
    signal.m_values.reserve(axis.empty() ? 0 : axis.size() - 1);
    // Starts at axis[1], so the value at index k - 1 belongs to axis[k] and the column is one
    // shorter than the axis.
    for (size_t k = 1; k < axis.size(); ++k) {
        const double t = axis[k];
        while (cursor < last && t > timeOf(cursor + 1)) ++cursor;
        // Past the last row, or with fewer than two rows, there is no pair to interpolate and the
        // value is 0. With rows at 0, 1 and 2 s, a time of 1.5 s lies between the last two, while
        // 2.5 s moves the cursor to the last row and gives 0.
        if (rows.size() < 2 || cursor >= last) {
            signal.m_values.push_back(0.0);
            continue;
        }
        signal.m_values.push_back(InterpolateSample(timeOf(cursor), timeOf(cursor + 1), t, valueOf(rows[cursor]),
                                                    valueOf(rows[cursor + 1])));
    }
}

// An output name as the blank-separated name list can carry it: one name, one output. A blank
// in a user item's name ("my value") would split it in two and shift every later output.
std::string CBPlayBack::OutputName(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        if (std::isspace(static_cast<unsigned char>(c))) c = '_';
    return out;
}

// Builds the name list and each entity's OutputItems in one pass, so the names and the slots
// behind them keep the same order. UpdateOutputs relies on that order. Items without a column get
// no output. A mapped "Alpha" of the second entity becomes "2:Alpha".
void CBPlayBack::BuildOutputNames()
{
    std::string names = "SelectedEntity ";
    int k = 1;
    for (CPlaybackEntity& e : m_entities) {
        e.OutputItems.clear();
        for (size_t i = 0; i < e.DynamicsMap.size(); ++i) {
            if (e.DynamicsMap[i].Column < 0) continue;
            names += std::to_string(k) + ":" + OutputName(e.DynamicsMap[i].Name) + " ";
            e.OutputItems.push_back(static_cast<int>(i));
        }
        for (size_t j = 0; j < e.UserMap.size(); ++j) {
            if (e.UserMap[j].Column < 0) continue;
            names += std::to_string(k) + ":" + OutputName(e.UserMap[j].Name) + " ";
            e.OutputItems.push_back(kPlaybackDynamicsItems + static_cast<int>(j));
        }
        // Counts disabled entities and those without mapped items too, so the number in an output
        // name is the entity's place in the list.
        ++k;
    }
    m_strOutputNames = names;
    ParseSignalNames();
    PublishArrays();
}

// Copies the entities' current values to the outputs. Compute passes false and has the entities
// interpolated here. FrameUpdate passes true, having interpolated them already, and starts at
// output 1, which leaves the selected entity's output as it was.
void CBPlayBack::UpdateOutputs(double t, int firstOutput, bool requireLoaded)
{
    double* out = m_signals.GetOutputs();
    const int count = GetOutputCount();
    if (!out) return;
    if (firstOutput == 0 && count > 0) out[0] = G.view_craft ? G.view_craft->entity_number : 0;
    // Walk the names: each entity's outputs follow those of the entities before it.
    int next = 1;
    for (CPlaybackEntity& e : m_entities) {
        const int first = next;
        // Moved on before the checks below, so a skipped entity keeps its place and later ones do
        // not shift. If the first entity has three outputs, they are 1 to 3 and the second entity
        // starts at 4, enabled or not.
        next += static_cast<int>(e.OutputItems.size());
        if (!e.Enabled) continue;
        if (requireLoaded) {
            if (!e.LoadAttempted) continue;
        } else if (e.ReloadIfChanged() == 0) {
            continue;
        } else {
            e.Interpolate(t);
        }
        for (size_t i = 0; i < e.OutputItems.size() && first + static_cast<int>(i) < count; ++i) {
            const int slot = e.OutputItems[i];
            if (slot >= 0 && slot < static_cast<int>(e.Current.size())) out[first + static_cast<int>(i)] = e.Current[static_cast<size_t>(slot)];
        }
    }
}

// Offers the last recording once before a run. An answer of 6, the system's code for Yes, makes it
// the only playback entity. The path is cleared after either answer, so the question is not
// repeated until another recording sets it.
int CBPlayBack::IsReady()
{
    if (!m_strLastRecordedFile.empty()) {
        if (Report(5, 3, 0, "Load last data recorded?", "") == 6) LoadSingleFile(m_strLastRecordedFile);
        // Declined with no playback file loaded: nothing is left to play, and the run does not
        // start; say why.
        else if (!m_bEntitiesLoaded) Report(2, 3, 0, "Configuration file not specified.", "");
        m_strLastRecordedFile.clear();
    }
    return (m_bDataReady && m_bEntitiesLoaded) ? 1 : 0;
}

void CBPlayBack::ClearData(int flag)
{
    if (flag) m_entities.clear();
}

void CBPlayBack::LoadData()
{
    m_bEntitiesLoaded = LoadEntities();
    BuildOutputNames();
}

// A recording of this program: map its columns by the recorder's connected inputs, read east as
// true feet, and take the header as the point its offsets were measured from.
void CBPlayBack::MapLastRecording(CPlaybackEntity& e, const std::string& path)
{
    CRecordingLayout layout;
    // A file without a known recording layout leaves the entity's mapping and flags exactly as
    // they were.
    if (!CBRecordData::FindRecordingLayout(path, layout)) return;
    auto col = [&](int input) { return layout.Columns[static_cast<size_t>(input)]; };
    // Columns set before would otherwise stay mapped for items this recording does not set below.
    for (CColumnMapping& m : e.DynamicsMap) m.Column = -1;
    for (CColumnMapping& m : e.UserMap) m.Column = -1;
    e.DynamicsMap[kSlotTime].Column = col(CBRecordData::kElapsedTime);
    e.TimeType = 0;
    // The same two recorder inputs change places here: item X takes the longitude of an absolute
    // recording but the north offset of a relative one.
    if (layout.Absolute) {
        e.DynamicsMap[kItemX].Column = col(CBRecordData::kRelPosE);   // longitude
        e.DynamicsMap[kItemY].Column = col(CBRecordData::kRelPosN);   // latitude
    } else {
        e.DynamicsMap[kItemX].Column = col(CBRecordData::kRelPosN);   // north feet
        e.DynamicsMap[kItemY].Column = col(CBRecordData::kRelPosE);   // east feet
    }
    e.DynamicsMap[kItemZ].Column = col(CBRecordData::kAlt);
    e.DynamicsMap[kItemXRot].Column = col(4);   // Phi
    e.DynamicsMap[kItemYRot].Column = col(5);   // Theta
    e.DynamicsMap[kItemZRot].Column = col(6);   // Psi
    e.DynamicsMap[kSlotCraftMask].Column = col(CBRecordData::kCraftMask);
    e.DynamicsMap[kSlotCraftType].Column = col(CBRecordData::kCraftType);
    e.DynamicsMap[kSlotEngine].Column = col(CBRecordData::kEngine);
    // The playback slots lie one above the recorder's inputs here: input 10 goes to slot 11, and
    // input 29 to slot 30.
    for (int i = 10; i <= 29; ++i) e.DynamicsMap[static_cast<size_t>(i + 1)].Column = col(i);   // alpha .. sfc15
    for (int j = 0; j < 20 && j < static_cast<int>(e.UserMap.size()); ++j)
        e.UserMap[static_cast<size_t>(j)].Column = col(CBRecordData::kFirstUserInput + j);
    e.TrueEastFeet = 1;
    e.VelocityInKnots = layout.VelocityInKnots;
}

// Replaces the whole entity list with one entity for the given file. IsReady tests the two ready
// flags right after this call, so both have to be settled here.
void CBPlayBack::LoadSingleFile(const std::string& path)
{
    m_entities.clear();
    m_entities.emplace_back(0);
    m_entities.back().SetPath(path);
    MapLastRecording(m_entities.back(), path);
    SetDataFile(".\\PlayInit.ply.ini");
    BuildOutputNames();
    SetDataReady(1);
    m_bEntitiesLoaded = LoadEntities();
}

// Rewinds, loads the files and hands out the craft records. It answers 1 even when nothing was
// loaded; Compute then returns early on m_bDataLoaded.
int CBPlayBack::Initialize()
{
    // Makes the first FrameUpdate of the run go through the same reset as a loop wrap, which deals
    // with the trails.
    m_bResetPending = 1;
    SetPlayTime(0.0);
    G.play_time = 0.0;
    // Compute can only raise the two trail times, so a new run has to put them back here.
    G.flight_path_time = G.ribbons_time = G.play_time;
    m_bDataLoaded = m_bEntitiesLoaded = LoadEntities();
    if (m_bDataLoaded) {
        StartEntities();
        if (m_pTimeBar && m_pTimeBar->IsShown()) WithTimeBar([](PlaybackTimeBar& bar) { bar.ResetRange(); });
    } else {
        Report(2, 3, 0, "No data files were loaded successfully.", "");
    }
    zephro_view_select(0, 1);
    return 1;
}

void CBPlayBack::StartEntities()
{
    path_hold = ribbons_hold = 1;
    path_shown = ribbons_shown = 0;
    m_createdCraft.clear();
    int32_t pageX = 0, pageY = 0;
    int attached = 0;
    for (CPlaybackEntity& e : m_entities) {
        // Done before the checks, so an entity skipped in this run does not hold on to a record
        // from the last one.
        e.Detach();
        if (!e.Enabled || e.ReloadIfChanged() == 0 || e.Rows.empty()) continue;
        craft* rec = zephro_dbm_add(1);
        if (!rec) continue;
        m_createdCraft.push_back(rec);
        G.own_craft = rec;
        rec->station = -1;
        int type = m_pGeometry ? m_pGeometry->FindBestMatch(e.IdCodes) : -1;
        // When no geometry matches the entity's codes, or there is no geometry manager, the
        // currently chosen craft type is used.
        if (type == -1) type = G.craft_type_index;
        e.Attach(rec, type);
        // Where the attach put the craft: a relative file's first row holds offsets in feet,
        // which name no place of their own.
        pageX = rec->Ipos_X;
        pageY = rec->Ipos_Y;
        e.Caption.ReloadFont();
        ++attached;
    }
    // Leaves before the view, the terrain and the run state are touched, because the code below
    // needs at least one craft.
    if (!attached) {
        setup_misc(36, "Tovrek", "", "");
        Report(2, 3, 0, "No data files were loaded successfully.", "");
        return;
    }
    if (G.scripted_camera && !m_script.Loaded()) setup_misc(48, "Tovrek", nullptr, nullptr);
    // own_craft is now the last record attached, so the view starts on the last usable entity. The
    // terrain paged in below is taken around that same craft.
    G.view_craft = G.own_craft;
    G.eye.external = 0;
    zephro_terrain_page_in(static_cast<uint32_t>(pageX), static_cast<uint32_t>(pageY));
    G.head_azimuth = G.head_elevation = G.head_roll = 0;
    SetPlayTime(0.0);
    // A run starts at time 0 and standing still. A playback command has to set it moving.
    SetSpeed(0.0f);
    Publish();
    G.altitude_event = 0;
    zephro_apply_display_options();
    path_rearm = ribbons_rearm = 1;
    G.run_state = 6;
}

// Advances the play time by one period: at speed 2 and a period of 0.05 s it moves by 0.1 s, and a
// negative speed plays backwards. Beyond either end it wraps when looping, otherwise it stays at
// that end and stops. A wrap goes exactly to the other end and drops the overshoot.
int CBPlayBack::Compute()
{
    if (!m_bDataLoaded) return 1;
    const float speed = Speed();
    const double end = EndTime();
    double t = PlayTime() + speed * m_dPeriod;
    if (t > end) {
        if (G.playback_loop) {
            t = 0.0;
            // A wrap is a jump in time, so the next frame has to reset the trails.
            m_bResetPending = 1;
        } else {
            t = end;
            // Only a forward speed is stopped at the end, so a backward one can still leave it.
            // The start is handled in the mirrored way.
            if (speed > 0) SetSpeed(0.0f);
        }
        Publish();
    } else if (t < 0.0) {
        if (G.playback_loop) {
            t = end;
            m_bResetPending = 1;
        } else {
            t = 0.0;
            if (speed < 0) SetSpeed(0.0f);
        }
        Publish();
    }
    SetPlayTime(t);
    G.play_time = t;
    // The trails reach as far as the latest time played. Playing backwards does not shorten them;
    // the reset in FrameUpdate or a new run does.
    G.flight_path_time = std::max(t, G.flight_path_time);
    G.ribbons_time = std::max(t, G.ribbons_time);
    if (G.mode == 5 && G.scripted_camera) ApplyCameraScript(t);
    if (m_nMode != 5) UpdateOutputs(t, 0, false);
    return 1;
}

// Brings the craft to the current play time and, after a start or a wrap, resets the trails. In
// mode 5 the interpolation comes first, since both UpdateCraft and the outputs use its result.
int CBPlayBack::FrameUpdate()
{
    const double t = PlayTime();
    for (CPlaybackEntity& e : m_entities) {
        // Only entities that own a record this run are fed: a failed file has none.
        if (!e.Enabled || !e.LoadAttempted || !e.Craft) continue;
        if (m_nMode == 5) e.Interpolate(t);
        e.UpdateCraft(t, this);
    }
    if (m_nMode == 5) UpdateOutputs(t, 1, true);
    if (m_bResetPending) {
        // Cleared before the nested call below, which would otherwise enter this branch again
        // without end.
        m_bResetPending = 0;
        G.flight_path_time = G.ribbons_time = G.play_time;
        // The craft and the camera are brought to the new time before the trails are restarted, so
        // the trails begin where the craft now are.
        FrameUpdate();
        FrameDraw();
        for (CPlaybackEntity& e : m_entities) {
            if (!e.Enabled || !e.Craft || e.ReloadIfChanged() == 0) continue;
            if (G.restart_trails) {
                zephro_ribbons_start(e.Craft);
                zephro_path_start(e.Craft);
            } else {
                path_hold = ribbons_hold = 1;
            }
        }
    }
    return 1;
}

int CBPlayBack::FrameDraw()
{
    if (G.eye.external == 1 && G.view_craft) {
        // Whole milliseconds with the fraction cut off: a period of 0.0333 s gives 33.
        G.hud_data.frame_msec = static_cast<int32_t>(m_dPeriod * 1000.0);
        zephro_camera_update(G.view_craft, &G.eye, &G.hud_data);
    }
    if (m_pTimeBar && m_pTimeBar->IsShown()) {
        // The time is copied because the call may be posted and run after this frame.
        const double t = PlayTime();
        WithTimeBar([t](PlaybackTimeBar& bar) { bar.SetTime(t); });
    }
    // The window thread never waits for the tick: a frame that finds the world busy leaves the
    // rounds, releases and collision tests to the next one.
    std::unique_lock<std::recursive_mutex> lock(WorldLock(), std::try_to_lock);
    // The mutex is recursive, so the attempt also succeeds when this thread already holds the
    // world. The lock is kept until the method returns, which covers the collision tests too.
    if (lock.owns_lock()) {
        zephro_craft_systems_world();
        if (CCollisionManager* collisions = CCollisionManager::Current()) {
            collisions->CheckCraftCollisions();
            collisions->CheckGroundCollisions();
        }
    }
    return 1;
}

int CBPlayBack::Terminate()
{
    // The records go back to the entity database at run stop; no entity may keep one.
    for (CPlaybackEntity& e : m_entities) e.Detach();
    // These are plain pointers to records the database owns, so they are dropped and not deleted.
    m_createdCraft.clear();
    return CCodeBlock::Terminate();
}

void CBPlayBack::CrashCraft(craft* rec)
{
    // Until the collision manager is in the tree: the explosion the crash would start.
    if (rec && EntityDatabaseHooks().explosion_start) EntityDatabaseHooks().explosion_start(rec);
}

// Runs the dialog on the entity list. The camera script and the removal of entities without a file
// are dealt with whatever the answer; names and data are rebuilt only after 1 or 2.
int CBPlayBack::Configure(void* parentWindow)
{
    // Gives the dialog an entity to edit. If it ends up without a file, the loop below takes it
    // out again.
    if (m_entities.empty()) m_entities.emplace_back(0);
    int end = s_pfnConfigureDialog ? s_pfnConfigureDialog(this, parentWindow) : 3;
    G.scripted_camera = static_cast<uint8_t>(m_bScriptedCamera);
    if (m_strScriptFile != kNoScript) LoadCameraScript(m_strScriptFile);
    // The scripted camera cannot stay on without a loaded script, so both copies of the flag are
    // cleared together.
    if (m_strScriptFile == kNoScript || !m_script.Loaded()) G.scripted_camera = static_cast<uint8_t>(m_bScriptedCamera = 0);
    // Goes from the back, so erasing an entity does not shift those still to be looked at.
    for (size_t i = m_entities.size(); i-- > 0;)
        if (m_entities[i].Path == "No Data File") m_entities.erase(m_entities.begin() + static_cast<std::ptrdiff_t>(i));
    if (end == 1 || end == 2) {
        // Comes after the removal because the output names carry the entities' places in the list.
        BuildOutputNames();
        m_bEntitiesLoaded = LoadEntities();
        return end;
    }
    return 3;
}

void CBPlayBack::WriteConfiguration(const std::string& section, const std::string& file)
{
    m_strInitFile = file;
    const std::string path = platform::ToNativePath(file);
    // A null key deletes the whole section, so keys from an earlier save do not linger.
    platform::ProfileWriteString(section.c_str(), nullptr, nullptr, path);
    platform::ProfileWriteString(section, "Block Label", m_strLabel, path);
    platform::ProfileWriteString(section, "Script Camera File", m_strScriptFile, path);
    platform::ProfileWriteString(section, "Scripted Camera On", std::to_string(m_bScriptedCamera), path);

    // The old entity sections go first. With three saved earlier and two now, the third would
    // otherwise remain in the file and come back on the next read.
    for (const std::string& name : platform::ProfileSectionNames(path)) {
        if (name.find("PlayEntity") == std::string::npos) continue;
        if (!platform::ProfileWriteString(name.c_str(), nullptr, nullptr, path))
            Report(2, 3, 0, "Error encoountered while clearing entity from playback initialization file: ", name);
    }
    auto tf = [](int v) { return std::string(v ? "TRUE" : "FALSE"); };
    auto hex = [](uint32_t v) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%X", v);
        return std::string(buf);
    };
    for (size_t k = 0; k < m_entities.size(); ++k) {
        CPlaybackEntity& e = m_entities[k];
        const int n = static_cast<int>(k) + 1;
        const std::string sec = EntitySection(n);
        // The number stands between two colons, as in "Entity:2:DataFile", and ReadConfiguration
        // takes the key apart at those colons.
        const std::string prefix = "Entity:" + std::to_string(n) + ":";
        std::vector<std::pair<std::string, std::string>> keys;
        keys.emplace_back("Block Label", m_strLabel);
        auto put = [&](const std::string& item, const std::string& value) { keys.emplace_back(prefix + item, value); };
        put("DataFile", e.Path);
        put("Time Type", e.TimeType == 1 ? "Delta" : "Elapsed");
        put("Add AGL To Altitude", tf(e.AddAGLToAltitude));
        put("Solid Ground", tf(e.SolidGround));
        put("Visible Flight Path", tf(e.VisibleFlightPath));
        put("Visible Shadow", tf(e.VisibleShadow));
        put("Visible Ribbons", tf(e.VisibleRibbons));
        put("Allow Global Scaling", tf(e.AllowGlobalScaling));
        // A recording of this program: its east offsets are true feet (see MapLastRecording).
        if (e.TrueEastFeet) put("True East Feet", tf(e.TrueEastFeet));
        if (e.VelocityInKnots) put("Velocity In Knots", tf(e.VelocityInKnots));
        put("Transparency (%)", Format("%g", e.Transparency));
        put("Color Offset Entity Enable", tf(e.ColorOffsetEntityEnable));
        put("Color Flight Path Enable", tf(e.ColorFlightPathEnable));
        put("Color Ribbon Port Enable", tf(e.ColorRibbonPortEnable));
        put("Color Ribbon Starboard Enable", tf(e.ColorRibbonStarboardEnable));
        put("Color Offset Entity", hex(e.OffsetEntityColor));
        put("Color Flight Path", hex(e.FlightPathColor));
        put("Color Ribbon Port", hex(e.RibbonPortColor));
        put("Color Ribbon Starboard", hex(e.RibbonStarboardColor));
        // Columns are counted from 1 in the file and from 0 in memory. A dynamics item in column 4
        // with multiplier -1 is written as "-1:5".
        for (const CColumnMapping& m : e.DynamicsMap)
            if (m.Column >= 0) put("Dyn:" + m.Name, std::to_string(m.Multiplier) + ":" + std::to_string(m.Column + 1));
        // The column comes first here and the name last, as in "7:my value" for column 6. The
        // reader splits at the first colon, so the name may contain colons of its own.
        for (size_t j = 0; j < e.UserMap.size(); ++j)
            if (e.UserMap[j].Column >= 0)
                put("Dat:" + std::to_string(j), std::to_string(e.UserMap[j].Column + 1) + ":" + e.UserMap[j].Name);
        CEntityCaption& c = e.Caption;
        put("ColorText", std::to_string(static_cast<int>(c.Color()[0] * 255)) + ":" +
                             std::to_string(static_cast<int>(c.Color()[1] * 255)) + ":" +
                             std::to_string(static_cast<int>(c.Color()[2] * 255)));
        put("Scale", Format("%g", c.Scale()));
        put("FontSize", std::to_string(c.FontSize()));
        put("FontName", c.FontName());
        // Keep this spelling: ReadConfiguration looks for the same text, and saved files contain
        // it.
        put("HorizantalPosition", std::to_string(c.HorizantalPosition()));
        put("SpacingVertical", std::to_string(c.SpacingVertical()));
        put("VerticalPosition", std::to_string(c.VerticalPosition()));
        put("Text", c.Text());
        put("TimeAppear", Format("%g", c.TimeAppear()));
        put("TimeDisappear", Format("%g", c.TimeDisappear()));
        put("TimeFadeIn", Format("%g", c.TimeFadeIn()));
        put("TimeFadeOut", Format("%g", c.TimeFadeOut()));
        put("RenderingEnabled", std::to_string(c.RenderingEnabled()));
        for (const auto& [key, value] : keys) platform::ProfileWriteString(sec, key, value, path);
    }
}

// Reads the keys of one section into the entity list and the camera script settings. A bad entry
// is reported and skipped while the rest are still read, and the answer is 1 either way. The list
// is not emptied first: a key updates the entity it numbers or extends the list. Without force
// nothing is read.
int CBPlayBack::ReadConfiguration(const std::string& section, const std::string& file, int force)
{
    if (!force) return 1;
    m_strSection = section;
    m_strInitFile = file;
    const std::string path = platform::ToNativePath(file);
    const std::string where = GetLabel() + ":";
    bool failed = false;
    auto complain = [&](const std::string& text, const std::string& detail) {
        Report(7, 3, 0, text, detail);
        failed = true;
    };
    // Accepts exactly TRUE or FALSE. Any other text is reported and the field keeps its value.
    auto boolean = [&](const std::string& value, int& field, const char* what) {
        if (value == "TRUE") field = 1;
        else if (value == "FALSE") field = 0;
        else complain(std::string("Error Reading ") + what + " Entry: ", value);
    };
    // The %x conversion accepts a leading 0x, so it reads back what WriteConfiguration writes.
    auto color = [&](const std::string& value, uint32_t& field, const char* what) {
        unsigned int v = 0;
        if (std::sscanf(value.c_str(), "%x", &v) == 1) field = v;
        else complain(std::string("Error Reading ") + what + " Entry: ", value);
    };

    for (const std::string& key : platform::ProfileKeyNames(section, path)) {
        const std::string value = platform::ProfileGetString(section, key, kKeyNotFound, path);
        if (key.find("Entity") != std::string::npos) {
            // "Entity:2:DataFile" has its colons at 6 and 8: the number between them is 2, which
            // is index 1, and the rest is the item "DataFile". A key with fewer than two colons is
            // refused.
            size_t c1 = key.find(':');
            size_t c2 = c1 == std::string::npos ? std::string::npos : key.find(':', c1 + 1);
            if (c2 == std::string::npos) {
                complain("While reading data file for playback, encountered an improper data file name: ", key);
                continue;
            }
            const int n = std::atoi(key.c_str() + c1 + 1);
            // Text that is no number reads as 0 and is refused here. The upper limit keeps a wild
            // number from growing the list without bound; 501 is the highest accepted.
            if (n - 1 < 0 || n - 1 > 500) {
                complain("Improper inittialization key string: ", key);
                continue;
            }
            if (n - 1 >= static_cast<int>(m_entities.size())) {
                m_entities.resize(static_cast<size_t>(n), CPlaybackEntity(0));
                m_entities.back().Reset(0, n);
            }
            // Taken after the resize above, which may move the entities and would leave an earlier
            // reference dangling.
            CPlaybackEntity& e = m_entities[static_cast<size_t>(n - 1)];
            const std::string item = key.substr(c2 + 1);
            // Items are recognised by a part of their text, so the order of the tests matters.
            // "DataFile" also contains "Dat" and must be tested before it, as "ColorText" must be
            // before "Text".
            auto has = [&](const char* word) { return item.find(word) != std::string::npos; };
            if (has("DataFile")) {
                if (value == kKeyNotFound) complain("Improper data file name: ", key);
                else e.SetPath(value);
            } else if (has("Dyn")) {
                size_t c3 = item.find(':');
                if (c3 == std::string::npos || value == kKeyNotFound) {
                    complain("Improper intialization key encountered while reading the plaback intialization data: ", key);
                    continue;
                }
                std::string name = item.substr(c3 + 1);
                // A name of blanks only becomes empty here: the first erase removes it all, and
                // the second then starts at 0.
                name.erase(0, name.find_first_not_of(" \t"));
                name.erase(name.find_last_not_of(" \t") + 1);
                const int d = e.FindDynamicsItem(name);
                if (d < 0) {
                    complain("Unknown dynamics input label encountered while reading the playback intialization data: ", name);
                    continue;
                }
                size_t vc = value.find(':');
                CColumnMapping& m = e.DynamicsMap[static_cast<size_t>(d)];
                // Only the sign of the multiplier counts. "-1:5" gives -1 and column 4, and a
                // column of 0 in the file becomes -1, which means not mapped.
                m.Multiplier = std::atoi(value.c_str()) < 0 ? -1 : 1;
                const int column = vc == std::string::npos ? -1 : std::atoi(value.c_str() + vc + 1);
                if (vc == std::string::npos || column < 0) {
                    complain("Improper data input string encountered while reading the plaback intialization data: ", value);
                    continue;
                }
                m.Column = column - 1;
            } else if (has("Dat")) {
                size_t c3 = item.find(':');
                if (c3 == std::string::npos || value == kKeyNotFound) {
                    complain("Improper intialization key encountered while reading the plaback intialization data: ", key);
                    continue;
                }
                const int j = std::atoi(item.c_str() + c3 + 1);
                if (j < 0) {
                    complain("Unknown data input label encountered while reading the plaback intialization data: : ", item);
                    continue;
                }
                size_t vc = value.find(':');
                const int column = vc == std::string::npos ? -1 : std::atoi(value.c_str());
                if (vc == std::string::npos || column < 0) {
                    complain("Improper data input string: ", value);
                    continue;
                }
                // The user items are not extended to suit the file: an index past the last one is
                // reported and dropped.
                if (j >= static_cast<int>(e.UserMap.size())) {
                    complain("Not enough playback User Data Items specified for this input: ", value);
                    continue;
                }
                e.UserMap[static_cast<size_t>(j)].Column = column - 1;
                e.UserMap[static_cast<size_t>(j)].Name = value.substr(vc + 1);
            } else if (has("Time Type")) {
                if (value.find("Delta") != std::string::npos) e.TimeType = 1;
                else if (value.find("Elapsed") != std::string::npos) e.TimeType = 0;
                else complain("Improper time type: ", value);
            } else if (has("Add AGL To Altitude")) {
                boolean(value, e.AddAGLToAltitude, "Add AGL to Altitude");
            } else if (has("Solid Ground")) {
                boolean(value, e.SolidGround, "Solid Ground");
            } else if (has("Visible Flight Path")) {
                boolean(value, e.VisibleFlightPath, "Visible Flight Path");
            } else if (has("Visible Shadow")) {
                boolean(value, e.VisibleShadow, "Visible Shadow");
            } else if (has("Visible Ribbons")) {
                boolean(value, e.VisibleRibbons, "Visible Ribbons");
            } else if (has("Allow Global Scaling")) {
                boolean(value, e.AllowGlobalScaling, "Allow Global Scaling");
            } else if (has("True East Feet")) {
                boolean(value, e.TrueEastFeet, "True East Feet");
            } else if (has("Velocity In Knots")) {
                boolean(value, e.VelocityInKnots, "Velocity In Knots");
            } else if (has("Transparency (%)")) {
                e.Transparency = ReadSettingNumber(where, key, value, {0, 1}, e.Transparency);
            } else if (has("Color Offset Entity Enable")) {
                // The Enable keys have to be tested before the plain colour keys below, whose text
                // they contain. In the other order TRUE or FALSE would be read as a hexadecimal
                // colour.
                boolean(value, e.ColorOffsetEntityEnable, "Color Offset Entity Enable");
            } else if (has("Color Flight Path Enable")) {
                boolean(value, e.ColorFlightPathEnable, "Color Flight Path Enable");
            } else if (has("Color Ribbon Port Enable")) {
                boolean(value, e.ColorRibbonPortEnable, "Color Ribbon Port Enable");
            } else if (has("Color Ribbon Starboard Enable")) {
                boolean(value, e.ColorRibbonStarboardEnable, "Color Ribbon Starboard Enable");
            } else if (has("Color Offset Entity")) {
                color(value, e.OffsetEntityColor, "Color Offset Entity");
            } else if (has("Color Flight Path")) {
                color(value, e.FlightPathColor, "Color Flight Path");
            } else if (has("Color Ribbon Port")) {
                color(value, e.RibbonPortColor, "Color Ribbon Port");
            } else if (has("Color Ribbon Starboard")) {
                color(value, e.RibbonStarboardColor, "Color Ribbon Starboard");
            } else if (has("ColorText")) {
                // "r:g:b", each 0 to 255; a missing part reads 0.
                int rgb[3] = {0, 0, 0};
                // The present colour is unpacked part by part below, so each call gets the old
                // value of its own part.
                const uint32_t old = e.Caption.GetColor();
                size_t start = 0;
                for (int i = 0; i < 3; ++i) {
                    const size_t colon = value.find(':', start);
                    const std::string part = value.substr(start, colon == std::string::npos ? colon : colon - start);
                    rgb[i] = ReadSettingWholeNumber(where, key + " part " + std::to_string(i + 1), part, 0, 255,
                                                    static_cast<int>((old >> (8 * i)) & 0xFFu));
                    if (colon == std::string::npos) break;
                    start = colon + 1;
                }
                // Red goes into the lowest byte, then green, then blue: "255:128:0" packs to
                // 0x0080FF.
                uint32_t packed = 0;
                for (int i = 0; i < 3; ++i) packed |= (static_cast<uint32_t>(rgb[i]) & 0xFFu) << (8 * i);
                e.Caption.SetColor(packed);
            } else if (value != kKeyNotFound) {
                CEntityCaption& c = e.Caption;
                // The caption dialog's ranges; its times in seconds are any number.
                auto whole = [&](int& field, int low, int high) {
                    field = ReadSettingWholeNumber(where, key, value, low, high, field);
                };
                auto real = [&](double& field, double low, double high) {
                    field = ReadSettingNumber(where, key, value, {low, high}, field);
                };
                if (has("Scale")) real(c.Scale(), 0, 10);
                else if (has("FontSize")) whole(c.FontSize(), 1, 200);
                else if (has("FontName")) c.FontName() = value;
                else if (has("HorizantalPosition")) whole(c.HorizantalPosition(), 0, 100);
                else if (has("SpacingVertical")) whole(c.SpacingVertical(), INT_MIN, INT_MAX);
                else if (has("VerticalPosition")) whole(c.VerticalPosition(), 0, 100);
                else if (has("Text")) c.Text() = value;
                else if (has("TimeAppear")) real(c.TimeAppear(), -kLongestCaptionTime, kLongestCaptionTime);
                else if (has("TimeDisappear")) real(c.TimeDisappear(), -kLongestCaptionTime, kLongestCaptionTime);
                else if (has("TimeFadeIn")) real(c.TimeFadeIn(), -kLongestCaptionTime, kLongestCaptionTime);
                else if (has("TimeFadeOut")) real(c.TimeFadeOut(), -kLongestCaptionTime, kLongestCaptionTime);
                else if (has("RenderingEnabled")) whole(c.RenderingEnabled(), INT_MIN, INT_MAX);
                else complain("Unknown initialization key string: ", key);
            }
        } else if (key.find("Script Camera File") != std::string::npos) {
            m_strScriptFile = value;
            if (value != kNoScript) LoadCameraScript(value);
            if (!m_script.Loaded()) G.scripted_camera = static_cast<uint8_t>(m_bScriptedCamera = 0);
        } else if (key.find("Scripted Camera On") != std::string::npos) {
            // The range is that of the byte the flag is stored in, so the cast cannot change the
            // number.
            G.scripted_camera =
                static_cast<uint8_t>(ReadSettingWholeNumber(where, key, value, 0, 255, G.scripted_camera));
            m_bScriptedCamera = G.scripted_camera;
        }
    }
    // Single complaints go out as they occur. This one message at the end points the user to them,
    // however many there were.
    if (failed) {
        Report(2, 3, 0,
               "Error encountered while loading the playback initialization file:\n   " + file +
                   "\n See the Tovrek Messages dialog window for details.",
               "");
    }
    return 1;
}
