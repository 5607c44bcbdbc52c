/*
 * Feeds the on-screen charts: it reads which signals belong to which chart, wires those signals as
 * block inputs and hands their values to the chart bar on every Compute. Simulation and playback
 * each have their own data, section, file and chart count, and m_nMode chooses between them.
 * Simulation entries mark their signals while the section is read; playback entries are queued
 * until ReconcileChartEntries matches them to the data. BuildInputs lays the inputs out chart by
 * chart, and Compute cuts them up by the same counts, so the two must change together.
 */
#include "datablocks/CBDisplayCharts.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

#include "datablocks/ChartsConfigDlg.h"
#include "engine/SettingNumber.h"
#include "engine/UiPort.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"

// Has to be set from outside before the block can be configured; while it is empty, Configure
// gives up with 3.
std::function<void(CChartsConfigDlg&, void*)> CBDisplayCharts::s_showDialog;

namespace {

const char kLabel[] = "Display Charts";
// Passed as the default when a value is looked up, so ReadKey can tell a failed look-up from a
// real value, even an empty one.
const char kKeyNotFound[] = "KEY NOT FOUND";
const char kImproperKey[] = "Encountered improper input key while reading chart data: ";
const char kUnreconciled[] = "While reading chart data was unable to reconcile input key with selected blocks: ";

// Every piece between colons, empty ones included.
std::vector<std::string> SplitAtColons(const std::string& text)
{
    // "Chart Entry:2:5" gives three pieces, "a:" gives "a" and an empty one, and empty text gives
    // one empty piece. The result therefore has one piece more than there are colons, which
    // callers use to check the form.
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) return parts;
        start = colon + 1;
    }
}

std::string FormatNumber(const char* format, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

const char kWhere[] = "Display Charts:";

// One per-chart key: its name, how its value is written and how it is read back.
struct PerChartKey {
    const char* name;
    std::string (*write)(const CChartSettings&, int slot);
    // key: the key as the file has it, for the log line of a value that is refused.
    void (*read)(CChartSettings&, int slot, const std::string& key, const std::string& value);
};

// Getter and setter are template arguments, not captured values: only lambdas that capture nothing
// convert to the plain function pointers of PerChartKey. The range passed is that of int itself,
// so a tighter limit for a setting has to come from its setter.
template <int (CChartSettings::*Get)(int) const, void (CChartSettings::*Set)(int, int)>
PerChartKey IntKey(const char* name)
{
    return {name, [](const CChartSettings& d, int slot) { return std::to_string((d.*Get)(slot)); },
            [](CChartSettings& d, int slot, const std::string& key, const std::string& v) {
                (d.*Set)(slot, ReadSettingWholeNumber(kWhere, key, v, INT_MIN, INT_MAX, (d.*Get)(slot)));
            }};
}

// "%g" writes six significant digits, so an axis limit of 1234.5678 is saved as 1234.57 and comes
// back as that.
template <double (CChartSettings::*Get)(int) const, void (CChartSettings::*Set)(int, double)>
PerChartKey DoubleKey(const char* name)
{
    return {name, [](const CChartSettings& d, int slot) { return FormatNumber("%g", (d.*Get)(slot)); },
            [](CChartSettings& d, int slot, const std::string& key, const std::string& v) {
                (d.*Set)(slot, ReadSettingNumber(kWhere, key, v, {-DBL_MAX, DBL_MAX}, (d.*Get)(slot)));
            }};
}

// In the order they are written.
const std::vector<PerChartKey>& PerChartKeys()
{
    using S = CChartSettings;
    static const std::vector<PerChartKey> keys = {
        IntKey<&S::GetGallery, &S::SetGallery>("Gallery"),
        IntKey<&S::GetLineWidth, &S::SetLineWidth>("Line Width"),
        IntKey<&S::GetLineStyle, &S::SetLineStyle>("Line Style"),
        IntKey<&S::GetMarkerShape, &S::SetMarkerShape>("Marker Shape"),
        IntKey<&S::GetMarkerSize, &S::SetMarkerSize>("Marker Size"),
        IntKey<&S::GetMarkerStep, &S::SetMarkerStep>("Marker Step"),
        IntKey<&S::GetGrid, &S::SetGrid>("Grid"),
        {"Title", [](const S& d, int slot) { return d.GetTitle(slot); },
         [](S& d, int slot, const std::string&, const std::string& v) { d.SetTitle(slot, v); }},
        IntKey<&S::GetChart3D, &S::SetChart3D>("Chart3D"),
        IntKey<&S::GetLegendVisible, &S::SetLegendVisible>("Legend Visible"),
        IntKey<&S::GetLegendDocked, &S::SetLegendDocked>("Legend Docked"),
        IntKey<&S::GetYAutoscale, &S::SetYAutoscale>("Y Axis Autoscale"),
        DoubleKey<&S::GetYMax, &S::SetYMax>("Y Axis Maximum"),
        DoubleKey<&S::GetYMin, &S::SetYMin>("Y Axis Minimum"),
    };
    return keys;
}

// Logs a key whose value is outside what the charts take, and what is kept instead; a long value
// is shown by its beginning.
void LogCorrection(const std::string& key, const std::string& value, const std::string& allowed,
                   const std::string& kept)
{
    const std::string shown = value.size() > 40 ? value.substr(0, 40) + "... (" + std::to_string(value.size()) + " bytes)" : value;
    LogLine("Display Charts: \"" + key + "\" is \"" + shown + "\", not " + allowed + "; kept: " + kept);
}

// Compares whole names, so it needs the bare name picked from kKeyNames and not the key from the
// file, which still carries its chart number.
const PerChartKey* FindPerChartKey(const std::string& name)
{
    for (const PerChartKey& key : PerChartKeys())
        if (name == key.name) return &key;
    return nullptr;
}

// The names a key is recognised by, in the order they are tried (a key containing none of them,
// "Block Label", is skipped).
const char* const kKeyNames[] = {"Chart Entry",     "Number of Charts", "Y Axis Autoscale", "Y Axis Maximum",
                                 "Y Axis Minimum",  "Gallery",          "Line Width",       "Line Style",
                                 "Marker Shape",    "Marker Size",      "Marker Step",      "Grid",
                                 "Title",           "Chart3D",          "Legend Visible",   "Legend Docked",
                                 "Chart Refresh Rate", "X Window Size", "X Increment"};

}  // namespace

CBDisplayCharts::CBDisplayCharts(CSimClock* clock) : CCodeBlock(nullptr, clock)
{
    SetLabel(kLabel);
    SetType(3);
    SetRate(15);
    EnableInMode(1, 7);
    m_bHidden = 1;
    m_strInputNames = "";
    m_strOutputNames = "";
    m_strParameterNames = "";
    SetDataFile("Not_Used");
    ParseSignalNames();
    // Without a user interface there is no bar, and m_pBar has to be checked before each use.
    if (UiPort* ui = GetUiPort()) m_pBar = ui->CreateChartBar();
}

CBDisplayCharts::~CBDisplayCharts() = default;

// Gives the data set of the current mode, which is null until one has been set. The data sets come
// from outside and are not deleted here.
CChartSettings* CBDisplayCharts::ModeData() const
{
    if (IsPlaybackMode(m_nMode)) return m_pPlaybackData;
    return m_pSimData;
}

void CBDisplayCharts::SetSimulationChartData(CSimulationChartData* data)
{
    m_pSimData = data;
    if (m_pBar) m_pBar->SetSimulationData(data);
}

void CBDisplayCharts::SetPlaybackChartData(CPlaybackChartData* data)
{
    m_pPlaybackData = data;
    if (m_pBar) m_pBar->SetPlaybackData(data);
}

void CBDisplayCharts::SetViewRect(const int rect[4])
{
    if (m_pBar) m_pBar->SetViewRect(rect);
}

// ---- the bar ------------------------------------------------------------------------------------

int CBDisplayCharts::IsWindowVisible() { return m_pBar ? m_pBar->IsShown() : 0; }

// Asking to show a bar that is already shown hides it, so a repeated call with 1 works as a
// toggle. The chart lists are rebuilt before the bar appears. The result is the state after the
// call.
int CBDisplayCharts::ShowWindow(int show)
{
    if (!m_pBar) return 0;
    if (show && !m_pBar->IsShown()) {
        if (CChartSettings* data = ModeData()) data->BuildChartLists();
        ShowBar(1);
    } else {
        ShowBar(0);
    }
    return m_pBar->IsShown();
}

void CBDisplayCharts::ShowBar(int show)
{
    if (!m_pBar) return;
    m_pBar->Show(show);
    m_pBar->SetShown(show);
}

// Changes which data, section and file the other methods work on, so it has to come before
// ReadConfiguration for the new mode. The inputs are left as they were; BuildInputs rewires them.
void CBDisplayCharts::SetMode(int mode)
{
    if (mode == m_nMode) return;
    m_nMode = mode;
    if (IsPlaybackMode(mode)) {
        if (m_pBar) m_pBar->SetChartMode(1);
        return;
    }
    if (m_pSimData) m_pSimData->BuildChartLists();
    if (m_pBar) m_pBar->SetChartMode(0);
}

CCodeBlock::SectionPlace CBDisplayCharts::GetSectionPlace() const
{
    const bool playback = IsPlaybackMode(m_nMode);
    return {playback ? m_strPlaybackSection : m_strSimSection, playback ? m_strPlaybackFile : m_strSimFile,
            m_tFileStamp};
}

// The base class keeps one place only. The copy for the current mode is set as well, because
// GetSectionPlace answers from that copy.
void CBDisplayCharts::SetSectionPlace(const SectionPlace& place)
{
    CCodeBlock::SetSectionPlace(place);
    const bool playback = IsPlaybackMode(m_nMode);
    (playback ? m_strPlaybackSection : m_strSimSection) = place.section;
    (playback ? m_strPlaybackFile : m_strSimFile) = place.file;
}

// ---- configuration keys -------------------------------------------------------------------------

int CBDisplayCharts::ReadConfiguration(const std::string& section, const std::string& file, int)
{
    m_strSection = section;
    m_strInitFile = file;
    const bool playback = IsPlaybackMode(m_nMode);
    if (playback) {
        m_strPlaybackSection = section;
        m_strPlaybackFile = file;
        // Marks from an earlier section are cleared first; otherwise the new entries would be
        // added to the old ones.
        if (m_pPlaybackData) {
            m_pPlaybackData->BuildChartLists();
            m_pPlaybackData->ClearAllCharts(0);
        }
        // Stays at 1 when the section has no "Number of Charts" key.
        m_nPlaybackCharts = 1;
        m_playbackEntries.clear();
        // Tells ReconcileChartEntries that the entries came from a section and must not be
        // replaced by the marks in the data.
        m_bPlaybackSectionRead = true;
    } else {
        m_strSimSection = section;
        m_strSimFile = file;
        if (m_pSimData) {
            m_pSimData->BuildChartLists();
            for (CBlockChartSignals& record : m_pSimData->m_blockSignals) record.ClearAllCharts();
        }
        m_nSimCharts = 1;
    }

    const std::string path = platform::ToNativePath(file);
    for (const std::string& key : platform::ProfileKeyNames(section, path))
        ReadKey(key, platform::ProfileGetString(section, key, kKeyNotFound, path));

    if (m_pBar) m_pBar->SetApplyFromFile(m_pBar->IsShown() ? 0 : 1);
    // Both calls work from the marks set by the keys, so they have to follow the loop.
    if (CChartSettings* data = ModeData()) data->BuildChartLists();
    BuildInputs();
    return 1;
}

void CBDisplayCharts::ReadKey(const std::string& key, const std::string& value)
{
    const char* name = nullptr;
    // The first name contained anywhere in the key wins, so the order of kKeyNames matters when a
    // key contains two of them. "Line Width:3" is taken as "Line Width".
    for (const char* candidate : kKeyNames)
        if (key.find(candidate) != std::string::npos) {
            name = candidate;
            break;
        }
    if (!name) return;
    const std::string which = name;
    const bool playback = IsPlaybackMode(m_nMode);
    CChartSettings* data = ModeData();
    auto improper = [this](const std::string& what) { Report(2, 3, 0, kImproperKey, what); };
    if (value == kKeyNotFound) return improper(key);

    if (which == "Chart Entry") {
        const std::vector<std::string> parts = SplitAtColons(key);
        // In "Chart Entry:2:5" the chart is 2; the last number only keeps the keys distinct and is
        // not read. atoi turns text that is not a number into 0, which the range check refuses.
        const int chart = parts.size() == 3 ? std::atoi(parts[1].c_str()) : 0;
        if (chart < 1 || chart > CChartSignal::kChartSlots) return improper(key);
        // The playback data may not be there yet, so nothing is marked here. The first list is
        // used up by ReconcileChartEntries; the second stays, to be applied again to new data and
        // written back to the file.
        if (playback) {
            m_pendingEntries.push_back({value, chart});
            m_playbackEntries.push_back({value, chart});
        } else {
            AddSimulationEntry(value, chart);
        }
    } else if (which == "Number of Charts") {
        int& charts = playback ? m_nPlaybackCharts : m_nSimCharts;
        charts = ReadSettingWholeNumber(kWhere, key, value, 1, CChartSignal::kChartSlots, charts);
    } else if (which == "Chart Refresh Rate") {
        if (data)
            data->SetRefreshRate(ReadSettingWholeNumber(kWhere, key, value, CChartSettings::kMinRefreshRate,
                                                        CChartSettings::kMaxRefreshRate, data->GetRefreshRate()));
    } else if (which == "X Window Size") {
        // A window size in a playback section is skipped silently, while an increment in a
        // simulation section is reported. WriteConfiguration writes only the one that fits the
        // mode.
        if (!playback && data)
            data->SetXWindowSize(ReadSettingWholeNumber(kWhere, key, value, CChartSettings::kMinXWindowSize,
                                                        CChartSettings::kMaxXWindowSize, data->GetXWindowSize()));
    } else if (which == "X Increment") {
        if (!playback) return improper(key);
        if (data)
            data->SetXIncrement(
                ReadSettingWholeNumber(kWhere, key, value, 1, CChartSettings::kMaxXWindowSize, data->GetXIncrement()));
    } else {
        const std::vector<std::string> parts = SplitAtColons(key);
        // Charts count from 1 in the file and from 0 in the code: "Grid:3" is slot 2. A missing or
        // unreadable number ends as -1 and is refused.
        const int slot = parts.size() == 2 ? std::atoi(parts[1].c_str()) - 1 : -1;
        if (slot < 0 || slot >= CChartSignal::kChartSlots) return improper(key);
        const PerChartKey* perChart = FindPerChartKey(which);
        if (!perChart || !data) return;
        // The title is stored first, so that the log line can give the length the setter really
        // kept.
        if (which == "Title" && value.size() > CChartSettings::kMaxTitleBytes) {
            perChart->read(*data, slot, key, value);
            return LogCorrection(key, value, "at most " + std::to_string(CChartSettings::kMaxTitleBytes) + " bytes long",
                                 "its first " + std::to_string(data->GetTitle(slot).size()) + " bytes");
        }
        perChart->read(*data, slot, key, value);
    }
}

// The value has the form "block label:signal name", so neither part may contain a colon. A match
// is marked in the chart, which counts from 1 here and from 0 in SetInChart.
void CBDisplayCharts::AddSimulationEntry(const std::string& value, int chart)
{
    const std::vector<std::string> parts = SplitAtColons(value);
    if (parts.size() != 2) {
        Report(2, 3, 0, kImproperKey, value);
        return;
    }
    if (m_pSimData)
        for (CBlockChartSignals& record : m_pSimData->m_blockSignals) {
            if (record.GetLabel() != parts[0]) continue;
            for (CChartSignal& signal : record.m_signals)
                if (signal.GetName() == parts[1]) {
                    signal.SetInChart(chart - 1, 1);
                    return;
                }
            // Only the first block with this label is searched; the entry is then reported as not
            // found.
            break;
        }
    Report(2, 3, 0, kUnreconciled, value);
}

// An entry value such as "2:alt" means signal alt of the second entity, index 1. Null stands for a
// malformed value, an entity out of range, an unknown signal or no data at all. The pointer leads
// into the entity's vector, so it must not be kept once the data change.
CPlaybackChartSignal* CBDisplayCharts::FindPlaybackSignal(const CPendingChartEntry& entry) const
{
    const std::vector<std::string> parts = SplitAtColons(entry.m_strValue);
    if (parts.size() != 2 || !m_pPlaybackData) return nullptr;
    const int entity = std::atoi(parts[0].c_str()) - 1;
    if (entity < 0 || entity >= m_pPlaybackData->GetEntityCount()) return nullptr;
    for (CPlaybackChartSignal& signal : m_pPlaybackData->m_entitySignals[static_cast<size_t>(entity)])
        if (signal.GetName() == parts[1]) return &signal;
    return nullptr;
}

void CBDisplayCharts::ReconcileChartEntries()
{
    // A playback file without a chart section charts what the data are marked with.
    if (!m_bPlaybackSectionRead) {
        // Emptied first because TakePlaybackEntriesFromMarks keeps entries whose signal it cannot
        // find, and those would be left over from an earlier file.
        m_playbackEntries.clear();
        TakePlaybackEntriesFromMarks();
    }
    // One section read counts for one reconciliation; the next call without a new read goes by the
    // marks.
    m_bPlaybackSectionRead = false;
    // Entries are taken from the back, which does no harm since marks have no order. Each one is
    // removed before it is checked, so a bad entry is reported once; its copy in m_playbackEntries
    // remains.
    while (!m_pendingEntries.empty()) {
        const CPendingChartEntry entry = m_pendingEntries.back();
        m_pendingEntries.pop_back();
        if (SplitAtColons(entry.m_strValue).size() != 2) {
            Report(2, 3, 0, kImproperKey, entry.m_strValue);
            continue;
        }
        if (CPlaybackChartSignal* signal = FindPlaybackSignal(entry))
            signal->SetInChart(entry.m_nChart - 1, 1);
        else
            Report(2, 3, 0, kUnreconciled, entry.m_strValue);
    }
}

// Marks the playback data again from the kept entries, for instance after more data came in.
// Returns true only if a mark differs from before, and only then are the chart lists rebuilt.
bool CBDisplayCharts::ApplyPlaybackEntries()
{
    if (!m_pPlaybackData) return false;
    // One row per signal, in the order the lists are walked. The comparison below walks them the
    // same way and counts rows with i, so no signal may be added or removed in between.
    std::vector<std::vector<int>> before;
    for (const std::vector<CPlaybackChartSignal>& list : m_pPlaybackData->m_entitySignals)
        for (const CPlaybackChartSignal& signal : list) {
            before.emplace_back();
            for (int slot = 0; slot < CChartSignal::kChartSlots; ++slot) before.back().push_back(signal.IsInChart(slot));
        }
    m_pPlaybackData->ClearAllCharts(0);
    std::vector<std::string> missing;
    for (const CPendingChartEntry& entry : m_playbackEntries) {
        if (CPlaybackChartSignal* signal = FindPlaybackSignal(entry))
            signal->SetInChart(entry.m_nChart - 1, 1);
        else
            missing.push_back(entry.m_strValue);
    }
    size_t i = 0;
    bool changed = false;
    for (const std::vector<CPlaybackChartSignal>& list : m_pPlaybackData->m_entitySignals)
        for (const CPlaybackChartSignal& signal : list) {
            for (int slot = 0; slot < CChartSignal::kChartSlots; ++slot)
                changed = changed || signal.IsInChart(slot) != before[i][static_cast<size_t>(slot)];
            ++i;
        }
    if (changed) m_pPlaybackData->BuildChartLists();
    // Said once, when the data it was missing from came in.
    if (changed)
        for (const std::string& value : missing)
            LogLine("Display Charts: the playback files loaded have no signal " + value +
                    "; its chart entry shows nothing and is kept in the configuration file");
    return changed;
}

// Brings the kept entries into line with the marks. Entries still marked keep their order and new
// marks follow at the end. With alt in chart 1 and ias in chart 2, unmarking ias and marking
// entity 2's alt for chart 3 leaves "1:alt" in 1, then "2:alt" in 3.
void CBDisplayCharts::TakePlaybackEntriesFromMarks()
{
    if (!m_pPlaybackData) return;
    std::vector<CPendingChartEntry> entries;
    // Pairs of signal and chart already listed, so that a duplicate entry is dropped and the
    // second pass adds only marks that are new.
    std::set<std::pair<const CChartSignal*, int>> taken;
    for (const CPendingChartEntry& entry : m_playbackEntries) {
        const CPlaybackChartSignal* signal = FindPlaybackSignal(entry);
        if (!signal) {
            // Missing from the data, so not in the dialog either: kept unless its chart went.
            if (entry.m_nChart <= m_nPlaybackCharts) entries.push_back(entry);
            continue;
        }
        if (signal->IsInChart(entry.m_nChart - 1) && taken.insert({signal, entry.m_nChart}).second)
            entries.push_back(entry);
    }
    for (size_t k = 0; k < m_pPlaybackData->m_entitySignals.size(); ++k)
        for (const CPlaybackChartSignal& signal : m_pPlaybackData->m_entitySignals[k])
            for (int slot = 0; slot < CChartSignal::kChartSlots; ++slot)
                if (signal.IsInChart(slot) && taken.insert({&signal, slot + 1}).second)
                    entries.push_back({std::to_string(k + 1) + ":" + signal.GetName(), slot + 1});
    m_playbackEntries = std::move(entries);
}

// Wires one input for each signal in each chart, all of chart 1 first, then chart 2 and so on.
// With A in charts 1 and 2 and B in chart 2, the inputs are A, A, B and the counts 1 and 2; a
// signal in two charts takes two inputs.
void CBDisplayCharts::BuildInputs()
{
    m_inputCounts.clear();
    m_signals.DisconnectAll();
    // Filled before the early return, so the counts are all zero when nothing is wired.
    m_inputCounts.assign(CChartSignal::kChartSlots, 0);
    // The playback modes chart playback columns, not inputs: wiring the simulation blocks there
    // would make them run in a playback.
    if (!m_pSimData || IsPlaybackMode(m_nMode)) return;
    int n = 0;
    for (int slot = 0; slot < CChartSignal::kChartSlots; ++slot)
        for (const CBlockChartSignals& record : m_pSimData->m_blockSignals)
            for (const CChartSignal& signal : record.m_signals) {
                if (!signal.IsSelected() || !signal.IsInChart(slot)) continue;
                ++m_inputCounts[static_cast<size_t>(slot)];
                ++n;
                // The count has to grow before input n - 1 can be named and connected.
                m_signals.SetInputCount(n);
                m_signals.SetInputName(n - 1, "Chart" + std::to_string(n));
                m_signals.SetInputIndex(n - 1, n - 1);
                m_signals.ConnectInput(n - 1, -1, record.GetLabel(), -1, signal.GetName(), nullptr);
            }
}

// Writes the chart entries and sets used for each chart that has one. The last number of the key
// runs on across all charts, which keeps two signals of one chart from sharing a key.
void CBDisplayCharts::WriteEntries(const std::string& section, const std::string& path, std::vector<int>& used)
{
    int entry = 1;
    auto put = [&](int slot, const std::string& value) {
        char key[64];
        std::snprintf(key, sizeof key, "%s:%d:%d", "Chart Entry", slot + 1, entry++);
        platform::ProfileWriteString(section, key, value, path);
        used[static_cast<size_t>(slot)] = 1;
    };
    if (IsPlaybackMode(m_nMode)) {
        // Written from the kept list and not from the marks, so entries whose signal is absent
        // from the loaded data are saved too. The loop's entry hides the counter of the same name;
        // put still advances the counter.
        for (const CPendingChartEntry& entry : m_playbackEntries) put(entry.m_nChart - 1, entry.m_strValue);
        return;
    }
    if (!m_pSimData) return;
    for (const CBlockChartSignals& record : m_pSimData->m_blockSignals)
        for (const CChartSignal& signal : record.m_signals) {
            if (!signal.IsSelected()) continue;
            for (int slot = 0; slot < CChartSignal::kChartSlots; ++slot)
                if (signal.IsInChart(slot)) put(slot, record.GetLabel() + ":" + signal.GetName());
        }
}

void CBDisplayCharts::WriteConfiguration(const std::string& section, const std::string& file)
{
    m_strSection = section;
    m_strInitFile = file;
    const bool playback = IsPlaybackMode(m_nMode);
    (playback ? m_strPlaybackSection : m_strSimSection) = section;
    (playback ? m_strPlaybackFile : m_strSimFile) = file;

    const std::string path = platform::ToNativePath(file);
    // The null key removes the whole section, so that entries and settings of charts no longer
    // used do not stay behind.
    platform::ProfileWriteString(section.c_str(), nullptr, nullptr, path);
    platform::ProfileWriteString(section, "Block Label", m_strLabel, path);
    std::vector<int> used(CChartSignal::kChartSlots, 0);
    WriteEntries(section, path, used);
    if (const CChartSettings* data = ModeData()) {
        for (int slot = 0; slot < CChartSignal::kChartSlots; ++slot) {
            // Settings are written only for charts with at least one entry, which is why
            // WriteEntries has to run first. Those of an empty chart are not saved.
            if (!used[static_cast<size_t>(slot)]) continue;
            for (const PerChartKey& key : PerChartKeys())
                platform::ProfileWriteString(section, std::string(key.name) + ":" + std::to_string(slot + 1),
                                             key.write(*data, slot), path);
        }
        platform::ProfileWriteString(section, "Chart Refresh Rate", std::to_string(data->GetRefreshRate()), path);
        if (playback)
            platform::ProfileWriteString(section, "X Increment", std::to_string(data->GetXIncrement()), path);
        else
            platform::ProfileWriteString(section, "X Window Size", std::to_string(data->GetXWindowSize()), path);
    }
    platform::ProfileWriteString(section, "Number of Charts",
                                 std::to_string(playback ? m_nPlaybackCharts : m_nSimCharts), path);
}

// ---- the run ------------------------------------------------------------------------------------

int CBDisplayCharts::Prepare()
{
    SetConfigured(1);
    SetDataReady(1);
    return 1;
}

// Returns 1 when the dialog was accepted, and 3 when it was cancelled or could not be shown.
int CBDisplayCharts::Configure(void* parentWindow)
{
    if (!m_pBar || !s_showDialog) return 3;
    CChartsConfigDlg dialog(m_pSimData, m_pPlaybackData, 0, m_nSimCharts, m_nPlaybackCharts);
    s_showDialog(dialog, parentWindow);
    m_nSimCharts = dialog.GetSimChartCount();
    m_nPlaybackCharts = dialog.GetPlaybackChartCount();
    if (!dialog.IsOK()) return 3;
    // Has to follow the new chart count, because entries with a missing signal are dropped when
    // their chart number lies above it.
    TakePlaybackEntriesFromMarks();
    return 1;
}

int CBDisplayCharts::Initialize()
{
    if (m_pBar) m_pBar->StartRun();
    // The run's period was taken from the rate before this call: the refresh rate must set both.
    if (const CChartSettings* data = ModeData()) {
        // A refresh rate of 20 gives a period of 0.05 s. The period is computed from GetRate, so
        // it follows the rate the block really holds. Without data both stay as they were.
        SetRate(data->GetRefreshRate());
        m_dPeriod = 1.0 / GetRate();
    }
    // Settings changed on the charts themselves were read back by the set-up; the manager saves
    // them into the mode's file once every block has started (CCodeBlocks::KeepChartSettings).
    return 1;
}

int CBDisplayCharts::Compute()
{
    // Values that arrive while the bar is hidden are not stored, so they are missing from the
    // charts when it is shown again.
    if (!m_pBar || !m_pBar->IsShown()) return 1;
    // In playback the bar draws from the playback data it was given; BuildInputs wires no inputs
    // there.
    if (IsPlaybackMode(m_nMode)) {
        m_pBar->UpdatePlayback();
        return 1;
    }
    const double* values = m_signals.GetInputs();
    const int available = m_signals.GetInputCount();
    // Start of the current chart's values in the input array. With counts 1 and 2, chart 1 gets
    // value 0 and chart 2 gets values 1 and 2.
    int start = 0;
    for (size_t slot = 0; slot < m_inputCounts.size(); ++slot) {
        const int count = m_inputCounts[slot];
        if (count <= 0) continue;
        // Stops before reading past the inputs when there are fewer than the counts promise. Later
        // charts are left out as well, since their start would be wrong.
        if (start + count > available) break;
        m_pBar->PushSample(static_cast<int>(slot), count, values + start);
        start += count;
    }
    return 1;
}

int CBDisplayCharts::Terminate()
{
    if (m_pBar) m_pBar->StopRun();
    return 1;
}
