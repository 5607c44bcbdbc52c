#pragma once
// The one view: owner of the block manager, the vehicle geometries and the OpenGL context; its
// constructor is the program's start-up and its destruction saves both settings files. The loop
// itself lives in CMainLoop; the cockpit keys and mouse in CViewInput.
#include <QOpenGLWidget>
#include <QSurfaceFormat>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/DeclarationParser.h"
#include "engine/MessageReporter.h"
#include "engine/ViewServices.h"
#include "shell/CommandRules.h"
#include "shell/dialogs/JoystickDlg.h"
#include "shell/MainLoop.h"
#include "shell/ViewInput.h"
#include "world/ProgramSettings.h"

class CCodeBlocks;
class CMainFrame;
class CVehicleGeometryManager;
class CViewDialogs;
struct craft;

class CSkerrowView : public QOpenGLWidget,
                     public CMessageReporter,
                     public CViewServices,
                     public LoopHost,
                     public ViewInputHost {
    Q_OBJECT
public:
    // frame: where status texts, the title and the commands go (may be null in tests).
    explicit CSkerrowView(CMainFrame* frame, QWidget* parent = nullptr);

    // The drawing surface the view asks for: RGB 8-8-8, 24-bit depth, double buffered,
    // compatibility profile.
    static QSurfaceFormat SurfaceFormat();
    // Why the view could have no OpenGL rendering context ("ChoosePixelFormat failed" when none
    // can be made for that surface, "SetPixelFormat failed" when it cannot be made current); ""
    // when it can. Without one the window system itself cannot show the view.
    static std::string OpenGLFailure();
    ~CSkerrowView() override;

    bool ObserverPollRunning() const { return m_observerTimer.isActive(); }

    // Run-time commands of the menus and tool bars (SkerrowViewCommands.cpp). Those that walk
    // the craft list answer false when the tick holds the world lock; the frame runs them again.
    bool OnHelmview();
    bool OnTrailview();
    bool OnOrbitviewFixed();
    bool OnOrbitviewVarying();
    bool OnPylonview();
    bool OnCameraStep(int id);
    void OnHud();
    void OnHudCrossHairs();
    void OnOverlay(int id);
    bool OnShowTrail(int id);
    bool OnGenerateTrail(int id);
    void OnCharts();
    void OnGauges();
    void OnDialogToggle(int id);
    void OnTransport(int id);
    void OnPlaybackLoop();
    void OnPlaybackTime();
    void OnRecord();
    void OnPauseSimulation();
    void OnVideoCapture();
    void OnVideoPause();
    void OnVideoOneFrame();
    void OnVideoOneSecond();
    void OnNetwork();
    void OnModeModel();
    void OnModeObserver();
    void OnModePlayback();
    void OnModeZirOzudback();
    void OnModeSimulation();
    // A mode command: the frame's menus and texts, the manager, and the playback-time bar, which
    // only the playback modes show.
    void SwitchMode(int mode, void (CMainFrame::*setFrameMode)());

    // What the update rules read: the masks, the blocks' answers and G.
    void FillCommandState(CommandState& state) const;
    // The blocks and dialogs the commands need that this program has.
    uint32_t CommandFeatures() const;

    // A modeless dialog plugs into its toggle command here: the view keeps the object's
    // window operations and sets or clears the shown bit; the dialog's own close calls
    // ClearShownDialog.
    struct DialogHooks {
        int shownBit = -1;
        std::function<bool()> hasWindow;
        std::function<void()> destroy;
        std::function<void()> create;
    };
    void PlugDialog(int id, DialogHooks hooks) { m_dialogs[id] = std::move(hooks); }
    bool HasDialog(int id) const { return m_dialogs.count(id) != 0; }
    uint32_t ShownDialogs() const { return m_nShownDialogs; }
    void ClearShownDialog(int bit) { m_nShownDialogs &= ~(1u << bit); }
    // The camera adjustment dialog follows the camera commands (page) and changes (sliders).
    std::function<void(int cameraId)> onCameraSelected;
    std::function<void()> onCameraChanged;

    // Run control.
    void OnStart();
    void OnStop();
    void OnUpdateStart();
    void SelectMode(int mode);

    // Status line and help.
    void UpdateModeStatus() override;
    void ShowMessage(const std::string& text) override;
    void UpdateRateStatus();
    void ShowRateStatus();
    void OnHelpManual();
    void OnHelpCharts();
    void ReloadGeometries();
    void Viewport(int width, int height);

    // Settings files.
    void ReadProgramSettings();
    void WriteProgramSettings();
    // Writes both settings files (at exit and when asked).
    void SaveSettingsFiles();

    // Configuration and settings commands (ConfigCommands.cpp).
    void OnGlobalOpen();
    void OnGlobalSave();
    void OnGlobalSaveAs();
    void OnConfigOpen(int mode);
    void OnConfigSave(int mode);
    void OnConfigSaveAs(int mode);
    void OnProperties();
    void OnConfigureSimulation();
    void OnConfigurePlayback();
    void OnConfigureCharts();
    void OnConfigureJoystick();
    void OnConfigureNetworking();
    void OnConfigureRendering();
    void OnConfigureVideo();
    void OnFeetToLongitude();
    void OnAircraftState();
    void OnLoadPlaybackAtStartup();
    void OnSaveSettingsOnExit();
    // The CommandFeature bits of the commands above whose dialogs and blocks are built in.
    uint32_t ConfigCommandFeatures() const;
    // Writes the global settings file unless it is one that failed to read at its load.
    void SaveGlobalSettings();
    // Makes a folder the current directory; logged when that fails.
    void ChangeDirectory(const std::string& folder);

    // CViewServices: the render settings the global settings file keeps.
    int& GetMaxFrameRate() override { return m_loop->GetMaxFrameRate(); }
    int GetVehicleSmoothing() override { return m_nVehicleSmoothing; }
    void SetVehicleSmoothing(int v) override { m_nVehicleSmoothing = v > 0 ? 1 : 0; }
    int GetAntialiasing() override { return m_nAntialiasing; }
    void SetAntialiasing(int v) override { m_nAntialiasing = v > 0 ? 1 : 0; }
    std::string& GetTextureDirectory() override;
    void* GetWindowHandle() override { return static_cast<QWidget*>(this); }

    CViewDialogs* Dialogs() const { return m_pDialogs.get(); }
    CCodeBlocks* GetCodeBlocks() const { return m_pCodeBlocks.get(); }
    CVehicleGeometryManager* GetGeometryManager() const { return m_pGeometryManager.get(); }
    CMainLoop& Loop() { return *m_loop; }
    CJoystickDlg& Joystick() { return m_joystick; }
    // The user structure the view describes at start-up (the user-structure listing reads it).
    const CDeclarationParser& UserStructure() const { return m_userStructure; }
    CViewInput& Input() { return m_input; }
    bool IsRunning() const { return m_loop->IsRunning(); }
    uint64_t CommandMask() const { return m_nCommandMask; }
    bool GlobalFileReadable() const;
    bool ProgramFileReadable() const { return m_programSettings.IsWritable(); }

    // Observer poll timer (25 ms), run or no run, while observer mode is selected.
    void SetObserverPoll(bool on);

    // The program configuration file and the paths it keeps; the fields below are its own.
    CProgramSettings m_programSettings;
    std::string& m_strStartDir = m_programSettings.m_strStartDir;
    std::string& m_strProgramFile = m_programSettings.m_strProgramFile;
    std::string& m_strGlobalFile = m_programSettings.m_strGlobalFile;
    std::string& m_strWorkingDir = m_programSettings.m_strDefaultDir;
    std::string& m_strModelDir = m_programSettings.m_strModelDir;
    std::string& m_strCraftDir = m_programSettings.m_strCraftDir;
    std::string& m_strPortsDir = m_programSettings.m_strPortsDir;
    std::string& m_strTerrainDir = m_programSettings.m_strTerrainDir;
    int& m_bTitlePending = m_programSettings.m_bTitlePending;
    int m_nTitleRefreshCount = 4;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    // LoopHost
    bool IsUiThread() const override;
    void PostStopRequest() override;
    void PrepareStart() override;
    void RunStarted() override;
    void RunStopped() override;
    void StartUiTimers() override;
    void StopUiTimers() override;
    void ScheduleFrame(int ms) override;
    void ReadControls() override;
    void PollJoystick() override;
    bool BeginFrame() override;
    void RenderScene() override;
    void SwapBuffers() override;
    void EndFrame() override;
    void ClearToWhite() override;
    bool JoystickInput() const override;
    void PrepareJoystick() override;

    // ViewInputHost
    void Command(int id) override;
    void RefreshCameraDialog() override
    {
        if (onCameraChanged) onCameraChanged();
    }
    bool TryWorldLock() override;
    void UnlockWorld() override;

private:
    void InitGLDefaults();
    void SetStatus(int pane, const std::string& text);
    void HandleChar(int ch, int repeat);
    // Says in the status bar and the log when the viewed craft's lost canopy hides the HUD, and
    // when it is back (scene pass, under the world lock).
    void NoteCanopyHud();
    // The message pane's text while nothing is pointed at: the capture's state, a crash or a lost canopy.
    void ShowIdleMessage();
    // Says in the log and the status bar, once, that the own craft crashed.
    void NoteOwnCrash();

    CMainFrame* m_pFrame;
    std::unique_ptr<CCodeBlocks> m_pCodeBlocks;
    std::unique_ptr<CViewDialogs> m_pDialogs;
    std::unique_ptr<CVehicleGeometryManager> m_pGeometryManager;
    std::unique_ptr<LoopManager> m_pLoopManager;
    std::unique_ptr<CMainLoop> m_loop;
    CJoystickDlg m_joystick;
    CDeclarationParser m_userStructure;
    CViewInput m_input;
    uint64_t m_nCommandMask = 0;
    uint32_t m_nShownDialogs = 0;
    std::map<int, DialogHooks> m_dialogs;
    int m_nVehicleSmoothing = 1;
    int m_nAntialiasing = 0;
    float m_materialColour[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    float m_fogColour[4] = {0.7f, 0.7f, 0.7f, 1.0f};
    int m_nClientWidth = 0;
    int m_nClientHeight = 0;
    bool m_bStopPosted = false;
    // The viewed craft (record and entity number) as NoteCanopyHud last saw it.
    const craft* m_pCanopyCraft = nullptr;
    int32_t m_nCanopyEntity = -1;
    bool m_bCanopyHidden = false;
    bool m_bOwnCrashNoted = false;
    QTimer m_repaintTimer;
    QTimer m_statusTimer;
    QTimer m_observerTimer;
    // Offers the keys and the pointer move that found the world lock taken again, until they are in.
    QTimer m_inputRetryTimer;
    std::vector<std::pair<int, std::string>> m_rateStatus;  // pane texts waiting for the next frame
};
