#pragma once
// The block manager: owns every block (built-in first, then plug-in blocks in load order), the
// simulation clock and the current mode, and drives a run: Start, one Tick per dynamics step,
// the frame passes, Stop.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/ChartData.h"
#include "engine/CodeBlock.h"
#include "engine/MessageReporter.h"
#include "engine/SimClock.h"
#include "engine/ViewServices.h"
#include "platform/Paths.h"
#include "platform/ProfileChanges.h"

class CCollisionManager;
class CSkerrowView;
struct craft;

// What the manager needs of the layers around it (the scene's view transform, the view's
// window). Unset hooks do nothing.
struct CCodeBlocksHooks {
    // The user-interface mode that Start selects; G.mode unless replaced.
    std::function<int()> uiMode;
    // The view transform of the coming frame, computed before the blocks' frame update;
    // zephro_view_setup unless replaced.
    std::function<void()> viewSetup;
    // The view's window rectangle (left, top, right, bottom); false when there is none.
    std::function<bool(int rect[4])> viewWindowRect;
    // Runs OpenGL work with the view's context current (as it is, when none is given).
    std::function<void(const std::function<void()>& work)> withViewContext;
    // Draws one vehicle geometry for a block.
    std::function<void(int index, void* drawState)> drawGeometry;
};

class CRepeatedReports;

class CCodeBlocks : public CMessageReporter {
public:
    // clockSource: the timing source of the simulation clock (null: the steady clock).
    explicit CCodeBlocks(CSkerrowView* view, platform::ClockSource* clockSource = nullptr);
    CCodeBlocks(const CCodeBlocks&) = delete;
    CCodeBlocks& operator=(const CCodeBlocks&) = delete;
    ~CCodeBlocks() override;

    void SetHooks(CCodeBlocksHooks hooks) { m_hooks = std::move(hooks); }
    CCodeBlocksHooks& GetHooks() { return m_hooks; }
    const CCodeBlocksHooks& GetHooks() const { return m_hooks; }

    // Appends a block the manager then owns (plug-in blocks, in load order); returns its index.
    int AppendBlock(CCodeBlock* block);

    // Plug-in libraries: every library named in "modelcap.txt" of the model directory (when
    // plug-ins are enabled), their blocks appended after the built-in ones, descriptor blocks
    // first. 1 once the list was opened, whatever the libraries did; 0 without a list.
    int LoadPlugins();
    // One library: 1 when it yielded its blocks, 0 (reported) otherwise. Libraries stay loaded.
    // Complaints go through repeated when given (one box per kind of complaint for a whole list).
    int LoadPlugin(const std::string& path, CRepeatedReports* repeated = nullptr);
    const std::vector<CCodeBlock*>& GetPluginFunctionBlocks() const { return m_pluginFunctionBlocks; }
    const std::vector<CCodeBlock*>& GetPluginObjectBlocks() const { return m_pluginObjectBlocks; }

    // Modes. Refused (and logged) while a run is active.
    void SelectMode(int uiMode);
    void SetMode(int mode);
    int& GetMode() { return m_nCurrentMode; }

    // Run.
    int Start();
    int Tick(double& dt);
    void Stop();
    void FrameUpdate();
    int AfterDraw();
    int AfterSwap();
    void BindInputValues();
    void ZeroOutputs();
    bool IsRunning() const { return m_bRunning.load(); }

    // The lock the tick's stepping loop holds; the view holds it around its scene pass. It is the
    // world lock, so the blocks' craft records and the entity lists are guarded by one lock.
    std::recursive_mutex& GetFrameLock() { return m_csFrame; }

    // The view's settings, dialog parent and size (see ViewServices.h); without one the manager
    // keeps the settings itself.
    void SetViewServices(CViewServices* view) { m_pViewServices = view; }
    CViewServices& GetViewServices();

    // Global settings file.
    void LoadSettings(const std::string& file, int keepPath);
    // 0 when the file could not be written (reported; the old file stays whole), or when it is
    // the remembered global settings file that failed to read (logged; left as it is).
    int SaveSettings(const std::string& file);
    const std::string& GetGlobalFile() const { return m_strGlobalFile; }
    // True when the last global settings file loaded is one that SaveSettings leaves alone.
    platform::PathTexts& SettingsPathTexts() { return m_settingsPathTexts; }
    bool IsGlobalFileKept() const { return !m_strUnreadableSettings.empty() && m_strUnreadableSettings == m_strGlobalFile; }
    void SetGlobalFile(const std::string& file) { m_strGlobalFile = file; }

    // Per-mode configuration files. LoadConfiguration and ReadConfigurationFile return 0 for
    // success.
    void OpenConfiguration(int mode);
    void SaveConfiguration(int mode, int noPrompt);
    void SaveConfigurationAs(int mode, int flag);
    void SaveCurrentConfiguration() { SaveConfiguration(m_nCurrentMode, 0); }
    int LoadConfiguration(int mode, int reset);
    int ReloadConfiguration(int reset) { return LoadConfiguration(m_nCurrentMode, reset); }
    int ReadConfigurationFile(const std::string& file, int applyDefaults, int reset);
    // 0 when the file could not be written (reported; the old file stays whole).
    int WriteConfigurationFile(const std::string& file);
    void ResolveConnections();
    void ResolveBlockConnections(CCodeBlock* block);
    int CheckBlocks();
    CCodeBlock* FindBlock(const std::string& label) const;
    int FindBlockIndex(const std::string& label) const;
    // Forgets that the playback modes' files are loaded, so their next load reads them again:
    // another file or a settings dialog may have rewired the blocks they share.
    void ClearPlaybackLoaded();

    // Block shortcuts and commands.
    void SetRecording(int on);
    int IsRecording();
    // Before the program ends: samples whose write failed are offered to the user (false: stay in
    // the program) or, unattended, written under a new name beside the recording.
    bool KeepUnsavedRecording(bool unattended);
    void SetNetworking(int on);
    int IsNetworking();
    void PollNetwork();
    int ShowPlaybackTime(int show);
    int IsPlaybackTimeVisible();
    int ShowGauges();
    int AreGaugesVisible();
    void PlaybackCommand(int code);
    // The view's client rectangle: left, top, right, bottom.
    void ResizeCharts(const int view[4]);
    void ReadNetworkSettings(const std::string& file);
    // Writes the Network Block's settings into path, a stage file standing for the program
    // configuration file `file` (or that file itself).
    void WriteNetworkSettings(const std::string& path, const std::string& file);
    void ConfigureVideo();
    void ConfigurePlayback();
    void ConfigureCharts();
    void ConfigureNetwork(const std::string& programFile);
    int ShowCharts(int show);

    // Chart signals.
    void CollectChartSignals(int mode);
    CSimulationChartData& GetSimulationChartData() { return m_simChartData; }

    // Connections by name.
    void ConnectByName(CCodeBlock* source, CCodeBlock* destination);
    void ConnectAllByName();
    void SetDefaultConnections(int which);

    // Blocks by list index.
    int GetBlockCount() const { return static_cast<int>(m_blocks.size()); }
    CCodeBlock* GetBlock(int i) const { return ValidIndex(i) ? m_blocks[static_cast<size_t>(i)] : nullptr; }
    int GetBlockType(int i) const;
    std::string GetBlockLabel(int i) const;
    void SetBlockDataFile(int i, const std::string& file);
    std::string GetBlockDataFile(int i) const;
    int PrepareBlock(int i);
    int IsBlockEnabled(int i) const;
    int GetBlockInputCount(int i) const;
    int GetBlockOutputCount(int i) const;
    std::string GetBlockInputName(int i, int k) const;
    std::string GetBlockOutputName(int i, int k) const;
    std::string GetBlockInputSource(int i, int k) const;
    std::string GetBlockInputSourceOutput(int i, int k) const;
    int GetBlockInputSourceIndex(int i, int k) const;
    int GetBlockInputSourceOutputIndex(int i, int k) const;
    CBlockInput* GetBlockInputRecord(int i, int k);
    CBlockOutput* GetBlockOutputRecord(int i, int k);
    void ConnectBlocks(int destination, int input, int source, int output);
    void SetBlockRate(int i, int hertz);
    int GetBlockRate(int i) const;
    void DisconnectBlock(int i);
    void DisconnectAllBlocks();
    void DisableType(int type, int mode);
    void DisableAll(int mode);

    // Accessors.
    CSimClock& GetClock() { return m_clock; }
    CSkerrowView* GetView() const { return m_pView; }
    std::atomic<int>& GetPaused() { return m_bPaused; }
    std::atomic<int>& GetBusy() { return m_bBusy; }
    std::vector<std::string>& GetModeDirectories() { return m_modeDirectories; }
    std::vector<std::string>& GetModeFiles() { return m_modeFiles; }
    // Whether a configuration file is chosen for the mode.
    bool HasConfigurationFile(int mode) const;
    std::vector<int>& GetModeLoaded() { return m_modeLoaded; }
    void SetUpdatePeriod(int ms) { m_nUpdatePeriodMs = ms; }
    int GetUpdatePeriod() const { return m_nUpdatePeriodMs; }
    CCodeBlock* GetAircraftBlock() const { return GetBlock(m_nAircraftIndex); }
    CCodeBlock* GetFcsBlock() const { return GetBlock(m_nFcsIndex); }
    void SetAircraftIndex(int i) { m_nAircraftIndex = i; }
    void SetFcsIndex(int i) { m_nFcsIndex = i; }
    void SetSimulationLabel(const std::string& label) { m_strSimulationLabel = label; }
    std::string GetSimulationLabel() const { return m_strSimulationLabel; }
    double GetViewportWidthFraction() const { return m_dViewportWidth; }
    double GetViewportHeightFraction() const { return m_dViewportHeight; }
    // Accept only 0 < f <= 1 and return it; anything else leaves the fraction and returns 1.0.
    double SetViewportWidthFraction(double fraction);
    double SetViewportHeightFraction(double fraction);
    // The GL viewport at (0, 0) with the view's size times the fractions; nothing without a view.
    void SetViewport();
    void DrawGeometry(int index, void* drawState);
    CCollisionManager* GetCollisions() const { return m_pCollisions; }
    const std::vector<craft*>& GetRunCraft() const { return m_runCraft; }

    CCodeBlock* GetEnvironment() const { return m_pEnvironment; }
    CCodeBlock* GetModelAircraft() const { return m_pModelAircraft; }
    CCodeBlock* GetGauges() const { return m_pGauges; }
    CCodeBlock* GetRecordDataBlock() const { return m_pRecordData; }
    CCodeBlock* GetSaveVideoBlock() const { return m_pSaveVideo; }
    CCodeBlock* GetNetworkBlock() const { return m_pNetwork; }
    CCodeBlock* GetDisplayChartsBlock() const { return m_pDisplayCharts; }
    CCodeBlock* GetPlaybackBlock() const { return m_pPlayBack; }
    CCodeBlock* GetAircraftPlaceholder() const { return m_pAircraftPlaceholder; }
    CCodeBlock* GetFcsPlaceholder() const { return m_pFcsPlaceholder; }
    CCodeBlock* GetBasicAircraft() const { return m_pBasicAircraft; }
    CCodeBlock* GetBasicFcs() const { return m_pBasicFcs; }

private:
    void AdoptChosenFile(int mode, const std::string& chosen);
    std::string ChooseModeFile(int mode, bool save);
    // The Save Video block captures the view's window rectangle as it is now.
    void PassViewRectToVideo();
    bool ValidIndex(int i) const { return i >= 0 && i < static_cast<int>(m_blocks.size()); }
    // Logs and returns true when a run is active and a mode switch must not happen.
    bool RefuseModeChange(const char* what, int value);

    std::vector<craft*> m_runCraft;
    std::recursive_mutex& m_csFrame;
    CSimClock m_clock;
    std::vector<std::string> m_modeDirectories = std::vector<std::string>(7);
    std::vector<std::string> m_modeFiles = std::vector<std::string>(7, "No Config File");
    std::vector<int> m_modeLoaded = std::vector<int>(7, 0);
    std::atomic<int> m_bPaused{0};
    int m_nUpdatePeriodMs = 1;
    std::atomic<int> m_bBusy{0};
    std::atomic<int> m_bRunning{0};
    std::string m_strGlobalFile;
    // A global settings file that was there but could not be read or held no section: never
    // written over.
    std::string m_strUnreadableSettings;
    // Configuration files that were found but did not load as one (unreadable, or text without
    // sections): never written over, unless the user picks one again in Save As.
    std::vector<std::string> m_foreignConfigFiles;
    // What the program would write into each mode's configuration file and into the global
    // settings file when they were last read or written: a save writes only what differs.
    std::vector<platform::ProfileForm> m_configForms = std::vector<platform::ProfileForm>(7);
    platform::ProfileForm m_globalForm;
    // Renders the current mode's configuration, or all settings, into path (a stage file).
    bool RenderConfiguration(const std::string& path, std::vector<std::pair<CCodeBlock*, std::string>>& written);
    bool RenderSettings(const std::string& path, std::string* error);
    void RememberConfigurationForm(const std::string& file);
    // Run start with the chart bar shown: what the user changed on the charts themselves (read
    // back as they were set up for the run) goes into the mode's file, and nothing else does.
    void KeepChartSettings();
    void RememberSettingsForm(const std::string& file);
    // Blocks are shared between modes, and so are their input connections: a load of one mode's
    // file rewires them. Each mode's wiring is kept as its file (or its last save) left it, so a
    // save of one mode never writes another mode's connections.
    using Wiring = std::vector<std::vector<CBlockInput>>;
    Wiring TakeWiring();
    void PutWiring(const Wiring& wiring);
    std::vector<Wiring> m_modeWirings = std::vector<Wiring>(7);
    int m_nWiredMode = -1;
    // The texts the settings files gave for the configuration files and folders they name.
    platform::PathTexts m_settingsPathTexts;
    int m_nCurrentMode = 2;
    std::vector<CCodeBlock*> m_pluginFunctionBlocks;
    std::vector<CCodeBlock*> m_pluginObjectBlocks;
    std::vector<CCodeBlock*> m_blocks;

    int m_nEnvironmentIndex = 0;
    CCodeBlock* m_pEnvironment = nullptr;
    int m_nModelAircraftIndex = 0;
    CCodeBlock* m_pModelAircraft = nullptr;
    int m_nGaugesIndex = 0;
    CCodeBlock* m_pGauges = nullptr;
    int m_nRecordDataIndex = 0;
    CCodeBlock* m_pRecordData = nullptr;
    int m_nSaveVideoIndex = 0;
    CCodeBlock* m_pSaveVideo = nullptr;
    int m_nNetworkIndex = 0;
    CCodeBlock* m_pNetwork = nullptr;
    int m_nDisplayChartsIndex = 0;
    CCodeBlock* m_pDisplayCharts = nullptr;
    int m_nPlayBackIndex = 0;
    CCodeBlock* m_pPlayBack = nullptr;
    int m_nAircraftPlaceholderIndex = 0;
    CCodeBlock* m_pAircraftPlaceholder = nullptr;
    int m_nFcsPlaceholderIndex = 0;
    CCodeBlock* m_pFcsPlaceholder = nullptr;
    int m_nBasicAircraftIndex = 0;
    CCodeBlock* m_pBasicAircraft = nullptr;
    int m_nBasicFcsIndex = 0;
    CCodeBlock* m_pBasicFcs = nullptr;

    int m_nAircraftIndex = 0;
    int m_nFcsIndex = 0;
    std::string m_strSimulationLabel = "Not Labeled";
    CSkerrowView* m_pGeometryView;
    double m_dViewportWidth = 1.0;
    double m_dViewportHeight = 1.0;
    CSkerrowView* m_pView;
    CCollisionManager* m_pCollisions = nullptr;
    CCodeBlocksHooks m_hooks;
    CSimulationChartData m_simChartData;
    CViewServices* m_pViewServices = nullptr;
    std::unique_ptr<CViewServices> m_pOwnViewSettings;
};
