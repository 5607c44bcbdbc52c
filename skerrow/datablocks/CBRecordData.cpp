#include "datablocks/CBRecordData.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

#include "datablocks/PlaybackDataFile.h"
#include "engine/SettingNumber.h"
#include "engine/UiPort.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "platform/WorldUnits.h"
#include "world/Craft.h"
#include "world/GlobalState.h"

namespace {

const char kInputNames[] =
    "ElapsedTime Rel_Pos_N Rel_Pos_E Alt Phi Theta Psi craftmask craft_type Engine alpha_deg beta_deg Gs Velocity "
    "Mach sfc01 sfc02 sfc03 sfc04 sfc05 sfc06 sfc07 sfc08 sfc09 sfc10 sfc11 sfc12 sfc13 sfc14 sfc15 E_lon N_lat "
    "rec#01: rec#02: rec#03: rec#04: rec#05: rec#06: rec#07: rec#08: rec#09: rec#10: rec#11: rec#12: rec#13: "
    "rec#14: rec#15: rec#16: rec#17: rec#18: rec#19: rec#20:";

std::mutex g_layoutMutex;
std::map<std::string, CRecordingLayout>& Layouts()
{
    static std::map<std::string, CRecordingLayout> layouts;
    return layouts;
}

std::string LayoutKey(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(platform::ToNativePath(path), ec);
    return ec ? platform::ToNativePath(path) : p.string();
}

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    const passwd* user = ::getpwuid(::getuid());
    return user && user->pw_dir ? user->pw_dir : "";
}

}  // namespace

CBRecordData::CBRecordData(CSimClock* clock) : CCodeBlock(nullptr, clock)
{
    SetType(5);
    SetLabel("Record Data To File");
    m_strInputNames = kInputNames;
    m_strOutputNames = "";
    m_strParameterNames = "";
    SetRate(25);
    SetDataFile(".\\RecordData.save.txt");
    m_supportedModes = {2, 4};
    m_bHidden = 0;
    SetDataReady(1);
    SetConfigured(1);
    ParseSignalNames();
}

void CBRecordData::SetActive(int active)
{
    // Asked before the lock: the tick must not wait on the user's answer. Cancel (and a program
    // ending on a signal, whose boxes answer Cancel) leaves recording off and keeps the samples.
    const int answer = active && HasUnsavedSamples() ? AskToWriteUnsaved("A new recording replaces it.", 4) : kIdNo;
    if (answer == kIdCancel) return;
    const bool rescued = answer == kIdYes;
    // Compute appends to the samples on the tick's thread; never empty them under it.
    std::lock_guard<std::recursive_mutex> lock(m_csStep);
    m_bActive = active;
    Initialize();
    // The rescued file is the last recording until the new one is written.
    if (rescued) m_bWritten = 1;
}

int CBRecordData::Initialize()
{
    std::lock_guard<std::recursive_mutex> lock(m_csStep);
    if (m_bActive && G.view_craft) {
        m_dStartTime = m_dTime;
        m_samples.clear();
        const craft* view = G.view_craft;
        // The header names the point the position offsets are measured from: the craft's position
        // less its offsets, so a recording switched on in mid-run plays back where it was flown.
        double north = view->Ipos_Y, east = view->Ipos_X;
        m_signals.GatherInputs();   // the offsets of this moment, not of the last sample
        const double* in = m_signals.GetInputs();
        if (in && GetInputSource(kRelPosN) != "Not Connected") north -= in[kRelPosN] * kHeightUnitsPerFoot;
        if (in && GetInputSource(kRelPosE) != "Not Connected") {
            double k = CPlaybackDataFile::LongitudeFactor(view->Ipos_Y);
            if (k != 0.0) east -= in[kRelPosE] / k * kHeightUnitsPerFoot;
        }
        m_dStartLatitude = north / kWorldUnitsPerDegree - 90.0;
        m_dStartLongitude = east / kWorldUnitsPerDegree - 180.0;
        m_bWritten = 0;
        m_bPending = 0;
        m_bUnsaved = false;
        m_dMarkTime = m_dTime;
        m_dMarkAccumulator = GetAccumulator();
        // The previous recording stays on disk until the write at run stop replaces it whole.
    } else {
        // Samples whose write failed are not written again at every run stop: they wait for the
        // user's choice (a new recording or Exit offers them).
        m_bPending = (!m_bActive && !m_samples.empty() && !m_bUnsaved) ? 1 : 0;
    }
    return 1;
}

double CBRecordData::PausedSinceLastSample() const
{
    return (m_dTime - m_dMarkTime) - (GetAccumulator() - m_dMarkAccumulator);
}

void CBRecordData::MarkSampleTime()
{
    m_dMarkTime = m_dTime;
    m_dMarkAccumulator = GetAccumulator() - GetPeriod();   // what the step leaves after this period
}

int CBRecordData::Compute()
{
    if (m_bActive) {
        Sample s;
        const double* in = m_signals.GetInputs();
        const int n = std::min(kInputCount, GetInputCount());
        for (int i = 0; in && i < n; ++i) s.values[static_cast<size_t>(i)] = in[i];
        // While the run was paused the clock went on and the craft stood still: the recording
        // shows it standing for as long, so a playback neither creeps it across the pause nor
        // shifts the times after it. A pause shorter than half a period is left to the rows.
        const double paused = PausedSinceLastSample();
        if (paused > 0.5 * GetPeriod() && GetInputSource(kElapsedTime) != "Not Connected") {
            if (m_samples.empty()) {
                m_dStartTime += paused;   // paused before anything was recorded
            } else {
                Sample hold = m_samples.back();
                hold.values[kElapsedTime] += paused;
                if (hold.values[kElapsedTime] < s.values[kElapsedTime]) m_samples.push_back(hold);
            }
        }
        m_samples.push_back(s);
        MarkSampleTime();
    }
    return 1;
}

int CBRecordData::Terminate()
{
    if (m_bActive || m_bPending) {
        // Only a file really written is offered for playback.
        if (WriteFile()) m_bWritten = 1;
        m_bActive = 0;
        m_bPending = 0;
    }
    return 1;
}

int CBRecordData::TakeRecordedFlag()
{
    int written = m_bWritten;
    m_bWritten = 0;
    return written;
}

CRecordingLayout CBRecordData::CurrentLayout() const
{
    CRecordingLayout layout;
    layout.Absolute = G.record_save_flag ? 1 : 0;
    layout.VelocityInKnots = GetInputSource(kVelocity) == "Environment" && GetInputSourceOutput(kVelocity) == "Velocity";
    int column = 0;
    for (int i = 0; i < kInputCount; ++i) {
        const bool written = i != kELon && i != kNLat && GetInputSource(i) != "Not Connected";
        layout.Columns[static_cast<size_t>(i)] = written ? column++ : -1;
    }
    return layout;
}

std::string CBRecordData::RecordingText(const CRecordingLayout& layout) const
{
    std::string text;
    char number[320];   // room for any double "%g" may print
    const bool absolute = G.record_save_flag != 0;
    if (absolute) {
        text = "% LAT 9999.9\n% LONG 9999.9\n";
    } else {
        std::snprintf(number, sizeof number, "%% LAT %3.10g\n%% LONG %3.10g\n", m_dStartLatitude, m_dStartLongitude);
        text = number;
    }
    int precision = 6;   // the stream's default; an absolute position switches it to 10 for good
    for (const Sample& s : m_samples) {
        if (!s.valid) continue;
        for (int i = 0; i < kInputCount; ++i) {
            if (layout.Columns[static_cast<size_t>(i)] < 0) continue;
            double v = s.values[static_cast<size_t>(i)];
            switch (i) {
            case kElapsedTime: v -= m_dStartTime; break;
            case kRelPosN:
            case kRelPosE:
                if (absolute) {
                    v = s.values[i == kRelPosN ? kNLat : kELon];
                    precision = 10;
                }
                break;
            case kAlt: v = -v; break;
            default: break;
            }
            if (i == kCraftMask || i == kCraftType || i == kEngine)
                std::snprintf(number, sizeof number, "%d\t", platform::WrapToInt32(v));
            else
                std::snprintf(number, sizeof number, "%.*g\t", precision, v);
            text += number;
        }
        text += '\n';
    }
    return text;
}

bool CBRecordData::WriteFile()
{
    char cwd[1025] = "";
    if (!::getcwd(cwd, sizeof cwd - 1)) cwd[0] = '\0';
    // The manager offers the folder followed directly by the data file name: a file named by
    // its full path needs no folder.
    const bool absolutePath = !m_strDataFile.empty() && platform::IsPathSeparator(m_strDataFile[0]);
    m_strRecordFile = absolutePath ? std::string() : std::string(cwd) + "/";
    if (!WriteFileTo(m_strDataFile)) return false;
    NoteWritten(m_strRecordFile + m_strDataFile);
    return true;
}

void CBRecordData::NoteWritten(const std::string& path)
{
    m_bWritten = 1;
    m_strLastRecordedFile = path;
    std::lock_guard<std::mutex> lock(g_layoutMutex);
    Layouts()[LayoutKey(path)] = CurrentLayout();
}

bool CBRecordData::WriteFileTo(const std::string& file)
{
    const CRecordingLayout layout = CurrentLayout();
    if (std::none_of(layout.Columns.begin(), layout.Columns.end(), [](int column) { return column >= 0; })) {
        // A file of headers and empty rows would read as a recording of nothing.
        Report(2, 3, 0,
               "Nothing was recorded: no input of the block \"" + GetLabel() +
                   "\" is connected. Connect the signals to record in Configure > Simulation.",
               "");
        return false;
    }
    const std::string path = platform::ToNativePath(file);
    // Messages name the file by its whole path; the settings keep the name as it was given.
    const std::string fullPath = platform::ShownPath(path);
    if (std::none_of(m_samples.begin(), m_samples.end(), [](const Sample& s) { return s.valid != 0; })) {
        // Headers alone would replace the last recording with one of nothing.
        Report(2, 3, 0, "Nothing was recorded before the run stopped; the file is left as it was: ", fullPath);
        return false;
    }
    ShowProgressText("Saving ... ", fullPath.c_str());
    // Written beside the old file and renamed over it: a kill or a full disk leaves the previous
    // recording or this one, whole, never a cut file.
    std::string error;
    bool opened = false;
    const bool ok = platform::WriteFileAtomically(path, RecordingText(layout), &error, nullptr, &opened);
    HideProgressText();
    if (!ok) {
        m_bUnsaved = true;
        Report(2, 3, 0, std::string(opened ? "Could not write" : "Could not open") + " file for Recording: ",
               fullPath + "\n" + error + "\nThe " + std::to_string(m_samples.size()) +
                   " samples are kept: switching recording on offers to write them to another file.");
        return false;
    }
    Report(3, 3, 0, "Recorded data saved to: ", fullPath);
    m_samples.clear();
    m_bUnsaved = false;
    return true;
}

int CBRecordData::AskToWriteUnsaved(const std::string& question, int kind)
{
    while (HasUnsavedSamples()) {
        const int answer = Report(kind, 3, 0,
                                  "The last recording (" + std::to_string(m_samples.size()) +
                                      " samples) could not be written. " + question + "\n"
                                      "Write it to another file first?",
                                  "");
        if (answer == kIdCancel) return kIdCancel;
        if (answer != kIdYes) {
            LogLine("The samples of the recording that could not be written were dropped.");
            m_bUnsaved = false;
            return kIdNo;
        }
        UiPort* port = GetUiPort();
        // Opened where the recording was to go (the configuration's folder, whatever folder is
        // current now; the current one when that folder is gone); a name typed without an
        // extension becomes a recording the playback dialogs show.
        std::error_code ec;
        std::string folder = FailedRecordingPath().parent_path().string() + "/";
        if (!std::filesystem::is_directory(folder, ec)) folder = platform::CurrentFolder();
        const std::string path = port ? port->SaveFileDialog("Save Recording As", folder,
                                                             "Recorded Data (*.save.txt);;All Files (*)", "save.txt")
                                      : std::string();
        // A cancelled dialog asks again; "No" gives the samples up.
        if (path.empty() || !WriteFileTo(path)) continue;
        const std::filesystem::path written = std::filesystem::absolute(platform::ToNativePath(path), ec);
        NoteWritten(ec ? path : written.string());
    }
    return kIdYes;
}

std::filesystem::path CBRecordData::FailedRecordingPath() const
{
    namespace fs = std::filesystem;
    // Named as the failed write named it: from the folder that was current then (the
    // configuration's), whatever folder is current now.
    fs::path recording = fs::path(m_strRecordFile + platform::ToNativePath(m_strDataFile)).lexically_normal();
    std::error_code ec;
    if (recording.is_relative()) recording = fs::absolute(recording, ec).lexically_normal();
    return recording;
}

bool CBRecordData::OfferUnsavedSamplesAtExit()
{
    return !HasUnsavedSamples() || AskToWriteUnsaved("Exiting drops it.", 4) != kIdCancel;
}

std::string CBRecordData::RescueUnsavedSamples()
{
    if (!HasUnsavedSamples()) return "";
    namespace fs = std::filesystem;
    const fs::path recording = FailedRecordingPath();
    // "RecordData.save.txt" becomes "RecordData.unsaved-20240131-235959.save.txt": still a recording
    // to the file dialogs, and never the name of one.
    const std::string name = recording.filename().string();
    const size_t dot = name.find('.', 1);
    const std::string stem = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot);
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::vector<std::string> folders = {recording.parent_path().string(), platform::CurrentFolder(), HomeFolder()};
    const std::string text = RecordingText(CurrentLayout());
    std::string failures;
    for (size_t f = 0; f < folders.size(); ++f) {
        const std::string& folder = folders[f];
        if (folder.empty() || std::find(folders.begin(), folders.begin() + f, folder) != folders.begin() + f) continue;
        for (int n = 1; n <= 20; ++n) {
            const std::string suffix = n == 1 ? "" : "-" + std::to_string(n);
            const std::string path = (fs::path(folder) / (stem + ".unsaved-" + stamp + suffix + extension)).string();
            std::string error;
            if (!platform::CreateFileAtomically(path, text, &error)) {
                if (errno == EEXIST) continue;
                failures += "\n" + error;
                break;
            }
            LogLine("The " + std::to_string(m_samples.size()) +
                    " samples of the recording that could not be written were saved to: " + path);
            m_samples.clear();
            m_bUnsaved = false;
            NoteWritten(path);
            return path;
        }
    }
    LogLine("The " + std::to_string(m_samples.size()) +
            " samples of the recording that could not be written are lost: no folder took them." + failures);
    return "";
}

bool CBRecordData::FindRecordingLayout(const std::string& path, CRecordingLayout& layout)
{
    std::lock_guard<std::mutex> lock(g_layoutMutex);
    auto it = Layouts().find(LayoutKey(path));
    if (it == Layouts().end()) return false;
    layout = it->second;
    return true;
}

int CBRecordData::ReadConfiguration(const std::string& section, const std::string& file, int)
{
    const std::string value =
        platform::ProfileGetString(section, "Record Rate", "KEY NOT FOUND", platform::ToNativePath(file));
    if (value == "KEY NOT FOUND") return 1;
    // A rate below 1 would never sample: the run would write a recording of nothing.
    SetRate(ReadSettingWholeNumber(GetLabel() + ":", "Record Rate", value, kMinRate, kMaxRate, GetRate()));
    return 1;
}

void CBRecordData::WriteConfiguration(const std::string& section, const std::string& file)
{
    platform::ProfileWriteString(section, "Record Rate", std::to_string(GetRate()), platform::ToNativePath(file));
}
