// The view's configuration and settings commands: the global settings file, the three per-mode
// configuration files, the program's paths and the configuration dialogs of the blocks. None of
// them can run during a run (their rules need the run-locked bits of the command mask).
#include "shell/ConfigCommands.h"

#include <unistd.h>

#include <QAction>
#include <QString>

#include <cstdio>
#include <cstring>
#include <string>

#include "manager/CodeBlocks.h"
#include "engine/UiPort.h"
#include "platform/Paths.h"
#include "shell/CommandRules.h"
#include "shell/dialogs/JoystickWidget.h"
#include "shell/MainFrame.h"
#include "datablocks/CBDisplayCharts.h"
#include "datablocks/CBPlayBack.h"
#include "datablocks/CBSaveVideo.h"
#include "shell/dialogs/PropertiesDlg.h"
#include "shell/ShellSeams.h"
#include "shell/SkerrowView.h"
#include "shell/ViewCommands.h"
#include "world/CBEnvironment.h"
#include "world/GlobalState.h"
#include "world/NetworkBlock.h"

#include "shell/dialogs/RenderOptionsDlg.h"
#include "shell/dialogs/AircraftStateDlg.h"
#include "shell/dialogs/SimulationConfigDlg.h"

namespace {

const char kIniFilter[] = "Tovrek Initialization Files (*.ini);;All Files (*)";

template <size_t N>
void CopyPath(char (&field)[N], const std::string& text)
{
    std::snprintf(field, N, "%s", text.c_str());
}

void ShowProgress(const std::string& first, const std::string& second)
{
    if (UiPort* ui = GetUiPort()) ui->ShowProgress(first, second);
}

void HideProgress()
{
    if (UiPort* ui = GetUiPort()) ui->HideProgress();
}

}  // namespace

void CSkerrowView::ChangeDirectory(const std::string& folder)
{
    if (folder.empty()) return;
    if (::chdir(platform::ToNativePath(folder).c_str()) != 0)
        LogLine("Tovrek: cannot change to the directory " + folder);
}

bool CSkerrowView::GlobalFileReadable() const { return !m_pCodeBlocks->IsGlobalFileKept(); }

// ---- global settings file -------------------------------------------------------------------

void CSkerrowView::OnGlobalOpen()
{
    UiPort* ui = GetUiPort();
    if (!ui) return;
    const std::string chosen = ui->OpenFileDialog("Open", m_strWorkingDir + "*.ini", kIniFilter);
    if (chosen.empty()) return;
    m_strWorkingDir = GetFolder(chosen);
    CopyPath(G.default_dir, m_strWorkingDir);
    ChangeDirectory(m_strWorkingDir);
    m_bTitlePending = 1;
    // Still names the previous global settings file: the new one is recorded at the next write.
    WriteProgramSettings();
    ShowProgress(chosen, "Loading.....");
    m_strGlobalFile = chosen;
    ShellLoadSettings(*m_pCodeBlocks, *this, chosen, 1);
    HideProgress();
}

void CSkerrowView::OnGlobalSave()
{
    ShowProgress(m_strGlobalFile, "Saving.....");
    SaveGlobalSettings();
    HideProgress();
}

void CSkerrowView::OnGlobalSaveAs()
{
    UiPort* ui = GetUiPort();
    if (!ui) return;
    const std::string chosen = ui->SaveFileDialog("Save As", m_strWorkingDir + "*.ini", kIniFilter, "");
    if (chosen.empty()) return;
    ShowProgress(chosen, "Saving.....");
    m_strGlobalFile = chosen;
    SaveGlobalSettings();
    m_strWorkingDir = GetFolder(chosen);
    CopyPath(G.default_dir, m_strWorkingDir);
    ChangeDirectory(m_strWorkingDir);
    m_bTitlePending = 1;
    WriteProgramSettings();
    HideProgress();
}

// ---- per-mode configuration files ------------------------------------------------------------

void CSkerrowView::OnConfigOpen(int mode)
{
    m_pCodeBlocks->OpenConfiguration(mode);
    // Both files are written whether or not a file was chosen.
    WriteProgramSettings();
    SaveGlobalSettings();
}

void CSkerrowView::OnConfigSave(int mode) { m_pCodeBlocks->SaveConfiguration(mode, 0); }

void CSkerrowView::OnConfigSaveAs(int mode) { m_pCodeBlocks->SaveConfigurationAs(mode, 0); }

// ---- paths ------------------------------------------------------------------------------------

void CSkerrowView::OnProperties()
{
    CPropertiesDlg dialog(this);
    dialog.DoModal();
    // The dialog applied every edit as it was typed; whatever its result, the paths are kept.
    m_programSettings.ResolveEditedPaths();
    CopyPath(G.default_dir, m_strWorkingDir);
    CopyPath(G.model_dir, m_strModelDir);
    CopyPath(G.craft_dir, m_strCraftDir);
    CopyPath(G.ports_dir, m_strPortsDir);
    CopyPath(G.terrain_dir, m_strTerrainDir);
    CopyPath(G.texture_dir, GetTextureDirectory());
    WriteProgramSettings();
}

// ---- block configuration dialogs --------------------------------------------------------------

void CSkerrowView::OnConfigureSimulation()
{
    CSimulationConfigDlg dialog(this);
    m_pCodeBlocks->SelectMode(G.mode);
    const size_t mode = static_cast<size_t>(m_pCodeBlocks->GetMode());
    ChangeDirectory(m_pCodeBlocks->GetModeDirectories()[mode]);
    dialog.m_strConfigPath = m_pCodeBlocks->GetModeFiles()[mode];
    dialog.DoModal();
    ChangeDirectory(m_strWorkingDir);
}

void CSkerrowView::OnConfigurePlayback()
{
    ChangeDirectory(m_pCodeBlocks->GetModeDirectories()[5]);
    m_pCodeBlocks->ConfigurePlayback();
    ChangeDirectory(m_strWorkingDir);
}

void CSkerrowView::OnConfigureCharts()
{
    if (!(ConfigCommandFeatures() & kFeatConfigureCharts)) return;
    m_pCodeBlocks->ConfigureCharts();
}

void CSkerrowView::OnConfigureVideo()
{
    if (!(ConfigCommandFeatures() & kFeatConfigureVideo)) return;
    m_pCodeBlocks->ConfigureVideo();
}

void CSkerrowView::OnConfigureJoystick()
{
    // The joystick is polled only during a run (by the loop's worker), and no run goes on while
    // this command is enabled: there is no poll timer to stop here.
    JoystickWidget dialog(m_joystick, this);
    dialog.exec();
}

void CSkerrowView::OnConfigureNetworking()
{
    // The station network is closed first and stays closed until the Network command opens it,
    // whatever the dialog answers.
    G.networking = 0;
    m_pCodeBlocks->SetNetworking(0);
    // The dialog's settings live in the program configuration file; one that could not be read
    // is left as the user has it.
    if (!m_programSettings.IsWritable()) {
        Report(2, 3, 0, "The network settings cannot be changed: the program configuration file could not be read: ",
               m_strProgramFile);
        return;
    }
    m_pCodeBlocks->ConfigureNetwork(m_strProgramFile);
}

void CSkerrowView::OnConfigureRendering()
{
    CRenderOptionsDlg dialog(this);
    dialog.m_nVehicleSmoothing = GetVehicleSmoothing();
    dialog.m_nAntialiasing = GetAntialiasing();
    dialog.m_nMaxFrameRate = GetMaxFrameRate();
    dialog.DoModal();
    // The dialog stores its controls as they move: its values stand whatever its result.
    SetVehicleSmoothing(dialog.m_nVehicleSmoothing);
    SetAntialiasing(dialog.m_nAntialiasing);
    GetMaxFrameRate() = dialog.m_nMaxFrameRate;
    G.vehicle_smoothing = GetVehicleSmoothing();
}

void CSkerrowView::OnAircraftState()
{
    auto* environment = dynamic_cast<CBEnvironment*>(m_pCodeBlocks->GetEnvironment());
    if (!environment) return;
    CAircraftStateDlg dialog(nullptr);
    const int addAltitude = environment->AddInitialAltitude();
    init_state_rec before;
    std::memcpy(&before, &G.init_state, sizeof before);
    dialog.m_bAddInitialAltitude = addAltitude;
    dialog.DoModal();
    environment->AddInitialAltitude() = dialog.m_bAddInitialAltitude;
    // Only a change is saved: a dialog cancelled or closed unchanged leaves every file as it was.
    if (dialog.m_bAddInitialAltitude != addAltitude || std::memcmp(&before, &G.init_state, sizeof before) != 0)
        m_pCodeBlocks->SaveCurrentConfiguration();
}

// ---- option flags ------------------------------------------------------------------------------

void CSkerrowView::OnFeetToLongitude() { ToggleFeetToLongitude(); }

void CSkerrowView::OnLoadPlaybackAtStartup() { G.load_playback_at_startup = G.load_playback_at_startup ? 0 : 1; }

void CSkerrowView::OnSaveSettingsOnExit() { G.save_settings_on_exit = G.save_settings_on_exit ? 0 : 1; }

uint32_t CSkerrowView::ConfigCommandFeatures() const
{
    uint32_t features = kFeatSettingsFiles | kFeatPropertiesDialog | kFeatJoystickDialog;
    // The playback block's dialog is shown through the hook the shell installs.
    if (m_pCodeBlocks->GetPlaybackBlock() && CBPlayBack::s_pfnConfigureDialog) features |= kFeatConfigurePlayback;
    // The network block's dialog is shown through the hook the shell installs.
    if (m_pCodeBlocks->GetNetworkBlock() && CBNetwork::s_showDialog) features |= kFeatConfigureNetwork;
    // The charts dialog needs the chart bar ("-no_charts" has none) and the dialog the shell installs.
    if (auto* charts = dynamic_cast<CBDisplayCharts*>(m_pCodeBlocks->GetDisplayChartsBlock());
        charts && charts->GetBar() && CBDisplayCharts::s_showDialog)
        features |= kFeatConfigureCharts;
    // So is the Save Video block's options dialog.
    if (dynamic_cast<CBSaveVideo*>(m_pCodeBlocks->GetSaveVideoBlock()) && CBSaveVideo::s_pfnConfigureDialog)
        features |= kFeatConfigureVideo;
    features |= kFeatSimConfigDialog;
    features |= kFeatRenderDialog;
    features |= kFeatAircraftStateDialog;
    return features;
}

// ---- registration ------------------------------------------------------------------------------

namespace {

using Handler = void (*)(CSkerrowView&);

struct ConfigCommand {
    int id;
    const char* text;
    // "status text\ntool tip", or null.
    const char* prompt;
    bool checkable;
    Handler handler;
};

const ConfigCommand kCommands[] = {
    {ID_GLOBAL_OPEN, "&Open...", "Opens a Global Init file\nOpen Global Init", false,
     [](CSkerrowView& v) { v.OnGlobalOpen(); }},
    {ID_GLOBAL_SAVE, "&Save", "Saves the current Global Init file\nSave Global Init", false,
     [](CSkerrowView& v) { v.OnGlobalSave(); }},
    {ID_GLOBAL_SAVE_AS, "Save &As...", "Saves the current Global Init file with a new name\nSave As Global Init", false,
     [](CSkerrowView& v) { v.OnGlobalSaveAs(); }},
    {ID_SIM_OPEN, "&Open...", "Opens a Simulation Init file\nOpen Simulation Init", false,
     [](CSkerrowView& v) { v.OnConfigOpen(2); }},
    {ID_SIM_SAVE, "&Save", "Saves the current Simulation Init file\nSave Simulation Init", false,
     [](CSkerrowView& v) { v.OnConfigSave(2); }},
    {ID_SIM_SAVE_AS, "Save &As...", nullptr, false, [](CSkerrowView& v) { v.OnConfigSaveAs(2); }},
    {ID_PLY_OPEN, "&Open...", "Opens a Playback Init file\nOpen Playback Init", false,
     [](CSkerrowView& v) { v.OnConfigOpen(5); }},
    {ID_PLY_SAVE, "&Save", "Saves the current Playback Init file\nSave Playback Init", false,
     [](CSkerrowView& v) { v.OnConfigSave(5); }},
    {ID_PLY_SAVE_AS, "Save &As...", "Saves the current Playback Init file with a new name\nSave As Playback Init",
     false, [](CSkerrowView& v) { v.OnConfigSaveAs(5); }},
    {ID_SIMPLY_OPEN, "&Open...", nullptr, false, [](CSkerrowView& v) { v.OnConfigOpen(4); }},
    {ID_SIMPLY_SAVE, "&Save", nullptr, false, [](CSkerrowView& v) { v.OnConfigSave(4); }},
    {ID_SIMPLY_SAVE_AS, "Save &As...", nullptr, false, [](CSkerrowView& v) { v.OnConfigSaveAs(4); }},
    {ID_PROPERTIES, "Properties ...", nullptr, false, [](CSkerrowView& v) { v.OnProperties(); }},
    {ID_CONFIGURE_SIMULATION, "&Simulation", nullptr, false, [](CSkerrowView& v) { v.OnConfigureSimulation(); }},
    {ID_CONFIGURE_PLAYBACK, "&Playback", nullptr, false, [](CSkerrowView& v) { v.OnConfigurePlayback(); }},
    {ID_CONFIGURE_CHARTS, "Charts", nullptr, false, [](CSkerrowView& v) { v.OnConfigureCharts(); }},
    {ID_CONFIGURE_JOYSTICK, "Joystick", nullptr, false, [](CSkerrowView& v) { v.OnConfigureJoystick(); }},
    {ID_CONFIGURE_NETWORKING, "Networking", nullptr, false, [](CSkerrowView& v) { v.OnConfigureNetworking(); }},
    {ID_CONFIGURE_RENDERING, "Rendering", nullptr, false, [](CSkerrowView& v) { v.OnConfigureRendering(); }},
    {ID_CONFIGURE_VIDEO, "Video Capture", nullptr, false, [](CSkerrowView& v) { v.OnConfigureVideo(); }},
    {ID_FEET_TO_LONGITUDE, "Feet to Longitude Correction", nullptr, true,
     [](CSkerrowView& v) { v.OnFeetToLongitude(); }},
    {ID_AIRCRAFT_STATE, "Aircraft State", nullptr, false, [](CSkerrowView& v) { v.OnAircraftState(); }},
    // No menu item carries these two; their prompt is all the text they have.
    {ID_LOAD_PLAYBACK_AT_STARTUP, "Causes the playback data file to be loaded when Tovrek is first started.",
     "Causes the playback data file to be loaded when Tovrek is first started.", true,
     [](CSkerrowView& v) { v.OnLoadPlaybackAtStartup(); }},
    {ID_SAVE_SETTINGS_ON_EXIT, "causes the intialization file to be saved when exiting Tovrek",
     "causes the intialization file to be saved when exiting Tovrek", true,
     [](CSkerrowView& v) { v.OnSaveSettingsOnExit(); }},
};

}  // namespace

void RegisterConfigCommands(CMainFrame& frame, CSkerrowView& view)
{
    CSkerrowView* target = &view;
    for (const ConfigCommand& c : kCommands) {
        const Handler handler = c.handler;
        QAction* action = frame.AddCommand(c.id, QString::fromUtf8(c.text), [target, handler] { handler(*target); },
                                           c.checkable);
        if (!c.prompt) continue;
        const QString prompt = QString::fromUtf8(c.prompt);
        const qsizetype newline = prompt.indexOf(QLatin1Char('\n'));
        action->setStatusTip(newline < 0 ? prompt : prompt.left(newline));
        action->setToolTip(newline < 0 ? prompt : prompt.mid(newline + 1));
    }
}
