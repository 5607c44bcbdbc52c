/*
 * Builds the OpenGL view, carries it through start-up and shut-down, and draws the scene straight
 * into the widget's framebuffer. The constructor assembles the program parts, reads the settings,
 * loads the lists and wires the timers; during a run the main loop calls back into the view. The
 * GL context is current from BeginFrame to EndFrame, so RenderScene belongs between those two. Run
 * state, view size and display options travel through the global G, while WorldLock guards the
 * entity data that the timers and status texts touch. Keyboard and mouse events go to m_input, and
 * a one-millisecond timer tries again when the world was busy.
 */
#include "shell/SkerrowView.h"
#include "shell/ViewDialogs.h"
#include "shell/CommandRules.h"

#include <GL/gl.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "datablocks/CBSaveVideo.h"
#include "manager/CodeBlocks.h"
#include "manager/ProgramAssembly.h"
#include "engine/Trace.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "scene/Cameras.h"
#include "scene/EntityCaption.h"
#include "scene/Overlays.h"
#include "scene/Ports.h"
#include "scene/SceneTransforms.h"
#include "scene/Terrain.h"
#include "scene/VehicleGeometryManager.h"
#include "shell/MainFrame.h"
#include "shell/ShellAssembly.h"
#include "shell/ShellSeams.h"
#include "shell/SkerrowApp.h"
#include "world/EntityDatabase.h"
#include "world/ErrorCatalogue.h"
#include "world/GlobalState.h"
#include "world/PilotControls.h"
#include "world/Trails.h"

namespace {

// The user structure the view describes for blocks and dialogs that edit one.
const char kUserStructure[] =
    "int iInt1; int iInt2; int iInt3; int iInt4;\t\t\tfloat fFloat1; long lLong1; unsigned long ulLong1;\t\t\t\t"
    "enum enType {enVar1,enVar2,enVar3,enVar4} entDeclar; enum enType entDeclar1;";

// The manager as the loop drives it.
class CodeBlocksLoop : public LoopManager {
public:
    // Keeps a plain reference and owns nothing, so the manager must outlive the calls made through
    // this adapter; the view's destructor resets the loop first and the manager after it.
    explicit CodeBlocksLoop(CCodeBlocks& blocks) : m_blocks(blocks) {}
    int Start() override { return m_blocks.Start(); }
    int Tick(double& dt) override { return m_blocks.Tick(dt); }
    void Stop() override { m_blocks.Stop(); }
    int AfterDraw() override { return m_blocks.AfterDraw(); }
    int AfterSwap() override { return m_blocks.AfterSwap(); }
    int GetUpdatePeriod() const override { return m_blocks.GetUpdatePeriod(); }
    void ResumeClock() override { m_blocks.GetClock().SkipElapsed(); }

private:
    CCodeBlocks& m_blocks;
};

std::string CurrentDirectory()
{
    char buffer[4096];
    // getcwd fails when the path does not fit the buffer or the directory has been removed; "."
    // then still names the current directory for relative paths.
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

std::string WithSlash(std::string folder)
{
    // "data" becomes "data/", while "data/" and "data\" stay as they are. Callers append file
    // names directly, so the separator has to be there.
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
    return folder;
}

// Checks that a list file exists in a folder; reports through the error catalogue when not.
bool ListFilePresent(const char* folder, const char* name, int message, bool fatal)
{
    const std::string path = platform::ToNativePath(platform::JoinPath(folder, name));
    struct stat status {};
    // Success means just that the name resolves; the content is not read here. Failure covers more
    // than a missing file, for instance a folder without search permission, so the errno text is
    // printed before another call can change it.
    if (stat(path.c_str(), &status) == 0) return true;
    std::fprintf(stderr, "Tovrek: %s: %s\n", path.c_str(), std::strerror(errno));
    if (fatal)
        zephro_misc_fatal(message, "Tovrek", path.c_str(), "");
    else
        zephro_misc(message, "Tovrek", path.c_str(), "");
    return false;
}

int QtKeyToVk(const QKeyEvent* event)
{
    // The keypad gives the same code with and without Num Lock: the 7 key arrives as Key_7 or as
    // Key_Home with the keypad modifier, and both become kVkNumpad0 + 7. Without that modifier
    // Key_Home is the separate kVkHome. A result of 0 means no mapping, which a press turns into
    // -1 and a release ignores.
    const int key = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return kVkNumpad0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Shift: return kVkShift;
    case Qt::Key_PageUp: return keypad ? kVkNumpad0 + 9 : kVkPageUp;
    case Qt::Key_End: return keypad ? kVkNumpad0 + 1 : kVkEnd;
    case Qt::Key_Home: return keypad ? kVkNumpad0 + 7 : kVkHome;
    case Qt::Key_Left: return keypad ? kVkNumpad0 + 4 : kVkLeft;
    case Qt::Key_Up: return keypad ? kVkNumpad0 + 8 : kVkUp;
    case Qt::Key_Right: return keypad ? kVkNumpad0 + 6 : kVkRight;
    case Qt::Key_Down: return keypad ? kVkNumpad0 + 2 : kVkDown;
    // The middle key of the keypad reports Key_Clear when Num Lock is off, hence numpad 5.
    case Qt::Key_Clear: return kVkNumpad0 + 5;
    default: break;
    }
    // The codes run in sequence, so F3 gives kVkF1 + 2; function keys above F12 fall through to 0.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return kVkF1 + (key - Qt::Key_F1);
    return 0;
}

// Settings, configuration and tile files are written through a temporary or stage file that is
// renamed over the old one; a program killed while saving leaves that file behind. Each start
// removes, in the folders it writes, those whose process no longer runs.
void RemoveLeftoverSaves(const std::vector<std::string>& files)
{
    std::vector<std::string> swept;
    for (const std::string& file : files) {
        // An empty entry would otherwise be taken for a file in the current directory by the "./"
        // rule below.
        if (file.empty() || file == "Not_Used") continue;
        std::string folder = platform::PathFolder(platform::ToNativePath(file));
        if (folder.empty()) folder = "./";
        // The resolved path serves as the key, so two spellings of one folder, such as "cfg/" and
        // "cfg/../cfg/", are swept once. realpath returns null for a folder that does not exist,
        // which is skipped, and otherwise memory that must be freed here.
        char* real = ::realpath(folder.c_str(), nullptr);
        if (!real) continue;
        const std::string key = real;
        std::free(real);
        if (std::find(swept.begin(), swept.end(), key) != swept.end()) continue;
        swept.push_back(key);
        for (const std::string& path : platform::RemoveLeftoverWriteFiles(folder))
            LogLine("Removed " + path + ", left by a save that a program ended before it finished");
    }
}

}  // namespace

// Runs the whole start-up, in an order that matters. The parts are assembled first because reading
// the settings calls into the manager and the geometry; the settings come before the leftover
// sweep, which asks the manager for its mode files; the timers come last, when the objects their
// callbacks use exist.
CSkerrowView::CSkerrowView(CMainFrame* frame, QWidget* parent)
    : QOpenGLWidget(parent), m_pFrame(frame), m_input(*this)
{
    // Must be set before the widget is first shown, since the context is created from it then.
    setFormat(SurfaceFormat());
    // Keeps the framebuffer between paints. paintGL draws nothing, so with the default behaviour,
    // which may discard the content before a paint, the last frame could be lost.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and mouseMoveEvent would
    // miss the rest.
    setMouseTracking(true);

    TOVREK_TRACE("");
    m_nVehicleSmoothing = 1;
    m_nAntialiasing = 0;
    InitGLDefaults();

    ProgramParts program = AssembleProgram(this);
    m_pGeometryManager = std::move(program.geometry);
    m_pCodeBlocks = std::move(program.blocks);
    InstallShellServices();
    // In screen coordinates, the size in the framebuffer's pixels.
    m_pCodeBlocks->GetHooks().viewWindowRect = [this](int rect[4]) {
        // The corner is left in Qt's screen coordinates and only the size is scaled. A view of 800
        // x 600 at (100, 50) with a ratio of 1.5 gives 100, 50, 1300, 950.
        const QPoint topLeft = mapToGlobal(QPoint(0, 0));
        const qreal ratio = devicePixelRatioF();
        rect[0] = topLeft.x();
        rect[1] = topLeft.y();
        rect[2] = topLeft.x() + static_cast<int>(width() * ratio);
        rect[3] = topLeft.y() + static_cast<int>(height() * ratio);
        return true;
    };
    m_pCodeBlocks->GetHooks().withViewContext = [this](const std::function<void()>& work) {
        // Releases the context only if it was taken here. Work requested in the middle of a frame
        // finds it current already, and a doneCurrent then would leave the rest of that frame
        // without a context.
        const bool current = context() && QOpenGLContext::currentContext() == context();
        if (!current) makeCurrent();
        work();
        if (!current) doneCurrent();
    };
    m_pCodeBlocks->SetViewServices(this);
    m_pDialogs = std::make_unique<CViewDialogs>(*this);
    m_pLoopManager = std::make_unique<CodeBlocksLoop>(*m_pCodeBlocks);
    m_loop = std::make_unique<CMainLoop>(*m_pLoopManager, *this);
    m_loop->CalibrateTimers();
    m_loop->GetMaxFrameRate() = 30;
    m_userStructure.Parse(kUserStructure);
    if (CSkerrowApp* app = theApp()) app->ShowSplash();

    zephro_global_clear();
    G.expiration_time = 1500;
    // Starts at zero so that the test near the end of the constructor sees the errors raised by
    // the steps in between.
    G.error_bits = 0;
    // Any value other than 7 keeps RenderScene from drawing and makes mouseMoveEvent drop moves.
    G.run_state = 4;
    // The start directory, this file's path, the default directory and the relative global
    // settings file, before the file is read.
    m_programSettings.SetStartDirectory(WithSlash(CurrentDirectory()));
    ReadProgramSettings();
    // Makes the next OnUpdateStart put the settings file's name and folder into the window title.
    m_bTitlePending = 1;
    zephro_init_defaults();

    // A missing craft or ports list goes through the fatal report, a missing model list through
    // the ordinary one. The return values are not used here; the report is what counts.
    ListFilePresent(G.craft_dir, "craftcap.txt", 8, true);
    ListFilePresent(G.ports_dir, "portscap.txt", 35, true);
    ListFilePresent(G.model_dir, "modelcap.txt", 38, false);

    // The loads below are given names that may be relative, so the working directory has to be set
    // first. RunStopped sets it again after a run.
    ChangeDirectory(m_strWorkingDir);
    ShellLoadSettings(*m_pCodeBlocks, *this, m_strGlobalFile, 1);
    {
        // Gathers the files this program writes; their folders are what gets swept, so a newly
        // written file in another folder has to be added to this list.
        std::vector<std::string> written = m_pCodeBlocks->GetModeFiles();
        written.insert(written.end(), {m_strProgramFile, m_strGlobalFile, std::string(G.ports_dir) + "portscap.txt"});
        RemoveLeftoverSaves(written);
    }
    m_pGeometryManager->Load("craftcap.txt", 0);
    ports_compile();
    ports_menu_read();
    m_pCodeBlocks->SelectMode(2);
    m_pCodeBlocks->SelectMode(G.mode);
    zephro_input_init();
    zephro_dbm_init();
    zephro_terrain_init();
    G.terrain_color_set = 1;
    // Writes the file back at start-up too, not just at exit, so it is brought up to date even if
    // the program later ends without reaching the destructor.
    WriteProgramSettings();

    m_nCommandMask = CommandMaskAfterConstruction(G.error_bits);
    // With an error bit set, the joystick is not opened and no plug-ins are loaded, but the
    // configuration and the timers below are still set up, so the window remains usable within the
    // command mask.
    if (G.error_bits == 0) {
        G.run_state = 4;
        m_input.ClearState();
        path_hold = 1;
        ribbons_hold = 1;
        m_joystick.m_bOpened = 0;
        // 2 is the value JoystickInput tests for. With another device the joystick stays closed
        // until PrepareJoystick opens it.
        if (G.input_device == 2) m_joystick.Open();
        G.plugins_enabled = 1;
        ShellLoadPlugins(*m_pCodeBlocks);
    }
    m_input.ClearState();
    ShellReloadConfiguration(*m_pCodeBlocks, 1);
    G.vehicle_smoothing = m_nVehicleSmoothing;

    m_repaintTimer.setTimerType(Qt::PreciseTimer);
    // One shot draws one frame; the next has to be requested through ScheduleFrame. The precise
    // type matters because Qt's default coarse timers may be off by some five percent of the
    // interval.
    m_repaintTimer.setSingleShot(true);
    connect(&m_repaintTimer, &QTimer::timeout, this, [this] { m_loop->RenderFrame(); });
    m_statusTimer.setInterval(100);
    connect(&m_statusTimer, &QTimer::timeout, this, [this] { UpdateRateStatus(); });
    // The tick holds the world for a moment: what waits for it goes in, in order, soon after.
    m_inputRetryTimer.setSingleShot(true);
    m_inputRetryTimer.setInterval(1);
    // ApplyPending returns false while input is still waiting, which arms the one-millisecond shot
    // again; once it returns true the timer stays idle until a key or mouse event fails to get
    // through.
    connect(&m_inputRetryTimer, &QTimer::timeout, this, [this] {
        if (!m_input.ApplyPending()) m_inputRetryTimer.start();
    });
    m_observerTimer.setInterval(25);
    connect(&m_observerTimer, &QTimer::timeout, this, [this] {
        if (G.mode != 1) return;
        // This runs on the UI thread, so it tries the lock and never waits for it. A poll missed
        // because the world is held is made up by the next timeout 25 ms later.
        std::unique_lock<std::recursive_mutex> lock(WorldLock(), std::try_to_lock);
        if (!lock.owns_lock()) return;
        // The network block's poll; nothing while the network is closed.
        if (CCodeBlock* network = m_pCodeBlocks->GetNetworkBlock()) network->Poll(0);
    });
}

// The compatibility profile is needed because the view uses the fixed-function pipeline (matrix
// stacks, glLightfv, glFogf), which a core profile does not have. OpenGLFailure probes with this
// same format, so its answer holds for the widget.
QSurfaceFormat CSkerrowView::SurfaceFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setDepthBufferSize(24);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return format;
}

// Tests, without a window, whether a context of the view's format can be created and made current.
// Returns an empty string on success, otherwise a text for the step that failed. It needs the Qt
// application object to exist and should run on the GUI thread, where an offscreen surface may be
// created.
std::string CSkerrowView::OpenGLFailure()
{
    QOpenGLContext context;
    context.setFormat(SurfaceFormat());
    if (!context.create()) return "ChoosePixelFormat failed";
    QOffscreenSurface surface;
    // Uses the format the context was actually given, which may differ from the one asked for; a
    // surface that does not match could make makeCurrent fail.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return "SetPixelFormat failed";
    context.doneCurrent();
    return "";
}

// Takes things down against the direction of their use. The timers and the run stop first, then
// the settings are saved while the manager and the geometry that supply them still exist, and the
// parts are freed last.
CSkerrowView::~CSkerrowView()
{
    m_repaintTimer.stop();
    m_statusTimer.stop();
    m_observerTimer.stop();
    if (m_loop->IsRunning()) m_loop->Stop();
    if (CSkerrowApp* app = theApp()) app->ShowProgressWindow(m_strGlobalFile, "Saving.....");
    SaveSettingsFiles();
    if (CSkerrowApp* app = theApp()) {
        app->HideProgressWindow();
        app->DestroyMessageWindow();
    }
    m_loop.reset();
    m_pDialogs.reset();
    // The context must be current while the blocks, the geometry and the retired fonts go, so that
    // GL objects they hold can be deleted.
    makeCurrent();
    m_pCodeBlocks.reset();
    m_pGeometryManager.reset();
    ReleaseRetiredCaptionFonts();
    doneCurrent();
}

void CSkerrowView::SaveSettingsFiles()
{
    SaveGlobalSettings();
    WriteProgramSettings();
}

void CSkerrowView::SaveGlobalSettings()
{
    // The manager leaves a file alone that exists but failed to read; a missing one is created.
    ShellSaveSettings(*m_pCodeBlocks, *this, m_strGlobalFile);
}

void CSkerrowView::ReadProgramSettings()
{
    // The callbacks are installed before the read because reading uses them, and they stay in
    // place for WriteProgramSettings, so a read has to come before the first write. This one
    // returns a reference, which lets the reader change the geometry manager's own string.
    m_programSettings.textureDirectory = [this]() -> std::string& { return GetTextureDirectory(); };
    m_programSettings.readNetworkSettings = [this](const std::string& file) {
        m_pCodeBlocks->ReadNetworkSettings(file);
    };
    m_programSettings.writeNetworkSettings = [this](const std::string& path, const std::string& file) {
        m_pCodeBlocks->WriteNetworkSettings(path, file);
    };
    m_programSettings.ReadProgramSettings();
}

void CSkerrowView::WriteProgramSettings() { m_programSettings.WriteProgramSettings(); }

std::string& CSkerrowView::GetTextureDirectory() { return m_pGeometryManager->TextureDirectory(); }

// Fills plain arrays and makes no GL call, so the constructor can use it before a context exists;
// initializeGL passes the values on.
void CSkerrowView::InitGLDefaults()
{
    const float material[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    const float fog[4] = {0.7f, 0.7f, 0.7f, 1.0f};
    std::memcpy(m_materialColour, material, sizeof material);
    std::memcpy(m_fogColour, fog, sizeof fog);
}

void CSkerrowView::initializeGL()
{
    if (width() > 0 && height() > 0) Viewport(width(), height());
    glShadeModel(GL_SMOOTH);
    // The tracked faces and parameters are chosen before tracking is enabled; the other way round,
    // the current colour would first be copied into whatever the previous selection named.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m_materialColour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m_materialColour);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.1f);
    const float diffuse[4] = {0.6f, 0.6f, 0.6f, 1.0f};
    const float specular[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glLightfv(GL_LIGHT0, GL_POSITION, G.light_position);
    // Ambient light stays at zero until BeginFrame sets G.ambient_light.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, m_fogColour);
    glHint(GL_FOG_HINT, GL_FASTEST);
    glEnable(GL_DEPTH_TEST);
    glClearDepth(1.0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The window starts white, as a stopped run leaves it.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CSkerrowView::resizeGL(int w, int h)
{
    // A height of zero or less changes nothing, so the last usable sizes remain in force.
    if (h <= 0) return;
    // The GL viewport covers just the fraction the manager asks for, while G and the charts get
    // the full size. With 1000 x 800 and fractions of 0.5 the viewport is 500 x 400 and
    // G.view_width is still 1000.
    const int vw = static_cast<int>(w * m_pCodeBlocks->GetViewportWidthFraction());
    const int vh = static_cast<int>(h * m_pCodeBlocks->GetViewportHeightFraction());
    glViewport(0, 0, vw, vh);
    m_nClientWidth = w;
    m_nClientHeight = h;
    Viewport(w, h);
    const int client[4] = {0, 0, w, h};
    m_pCodeBlocks->ResizeCharts(client);
}

void CSkerrowView::paintGL()
{
    // Frames are drawn by the render frame straight into this widget's framebuffer; a paint only
    // shows what is there.
}

// Only stores numbers in G and needs no GL context. For 800 x 600 the centre is (400, 300) and the
// HUD cursor starts at (401, 296).
void CSkerrowView::Viewport(int width, int height)
{
    G.view_width = width;
    G.view_height = height;
    G.view_center_x = width / 2;
    G.view_center_y = height / 2;
    G.hud_cursor_x = width / 2 + 1;
    G.hud_cursor_y = height / 2 - 4;
}

// ---- run control -------------------------------------------------------------------------

void CSkerrowView::OnStart()
{
    m_loop->Start();
    // Asks the loop for its state, because a call to Start need not end in a running loop.
    if (m_pFrame) m_pFrame->SetRunButtons(m_loop->IsRunning());
}

void CSkerrowView::OnStop()
{
    // Cleared before the stop, so that a request made from here on is posted again and not
    // swallowed by PostStopRequest.
    m_bStopPosted = false;
    m_loop->Stop();
}

void CSkerrowView::SelectMode(int mode)
{
    // The mode is fixed for the length of a run; a change asked for meanwhile is dropped, not kept
    // for later.
    if (m_loop->IsRunning()) return;
    G.mode = mode;
    m_pCodeBlocks->SelectMode(G.mode);
    SetObserverPoll(G.mode == 1);
}

void CSkerrowView::SetObserverPoll(bool on)
{
    // Starting an active QTimer begins its interval anew, so repeated calls could keep putting the
    // poll off.
    if (on && !m_observerTimer.isActive()) m_observerTimer.start();
    if (!on) m_observerTimer.stop();
}

void CSkerrowView::OnUpdateStart()
{
    // The flag gives one title update and the counter gives one for each call until it reaches
    // zero, so a count of 3 sets the title on the next three calls. Both are used up even without
    // a frame.
    if (m_bTitlePending || m_nTitleRefreshCount > 0) {
        if (m_pFrame)
            m_pFrame->SetDocumentTitle(QString::fromStdString(GetFileName(m_strGlobalFile) + "   " +
                                                            GetFolder(m_strGlobalFile)));
        if (m_nTitleRefreshCount > 0) --m_nTitleRefreshCount;
        m_bTitlePending = 0;
    }
    UpdateModeStatus();
}

bool CSkerrowView::IsUiThread() const { return QThread::currentThread() == thread(); }

// Queues the stop on the view's event loop, so a caller inside the loop's own tick is not stopped
// underneath itself. Requests made while one is waiting are merged into it, until OnStop clears
// the flag.
void CSkerrowView::PostStopRequest()
{
    if (m_bStopPosted) return;
    m_bStopPosted = true;
    QMetaObject::invokeMethod(this, [this] { OnStop(); }, Qt::QueuedConnection);
}

void CSkerrowView::PrepareStart()
{
    makeCurrent();
    // Sets the viewport to the whole widget, in place of the fraction resizeGL may have left.
    glViewport(0, 0, width(), height());
    doneCurrent();
    {
        // Held just for the delete and released before the geometry is reloaded, so others do not
        // wait for the world during file work.
        std::lock_guard<std::recursive_mutex> lock(WorldLock());
        zephro_dbm_delete_local();
    }
    ReloadGeometries();
}

void CSkerrowView::NoteCanopyHud()
{
    const craft* viewed = G.view_craft;
    const bool hidden = viewed && (viewed->damage & 1);
    const int32_t entity = viewed ? viewed->entity_number : -1;
    // Pointer and entity number must both match, so a record reused for another entity counts as a
    // different craft. With no craft viewed the number is -1 and nothing is hidden.
    const bool sameCraft = viewed == m_pCanopyCraft && entity == m_nCanopyEntity;
    // Called for each drawn scene, so it returns while nothing changed. Going from craft 7 with a
    // lost canopy to an intact craft 9 updates the state without a log line, since nothing was
    // repaired; going back to craft 7 logs the loss again.
    if (sameCraft && hidden == m_bCanopyHidden) return;
    if (hidden) {
        LogLine("The canopy of the viewed craft is lost: its head-up display is hidden until ground service "
                "repairs the canopy (the HUD key does not bring it back).");
    } else if (m_bCanopyHidden && sameCraft) {
        LogLine("The canopy of the viewed craft is repaired: its head-up display shows again.");
    }
    m_pCanopyCraft = viewed;
    m_nCanopyEntity = entity;
    m_bCanopyHidden = hidden;
    ShowIdleMessage();
}

void CSkerrowView::ShowIdleMessage()
{
    if (!m_pFrame) return;
    // A paused video capture holds the playback still, a paused simulation holds the craft still
    // (and a run started while paused starts so), a crash ends the flight and a lost canopy hides
    // the HUD: the message pane says so while nothing is pointed at.
    CBSaveVideo* video = G.mode == 5 ? dynamic_cast<CBSaveVideo*>(m_pCodeBlocks->GetSaveVideoBlock()) : nullptr;
    // The first match wins: capture text, then pause, then crash, then canopy. In mode 5 with a
    // video block its text is used even when the simulation is paused.
    if (video)
        m_pFrame->SetIdleMessage(QString::fromStdString(video->CaptureStateText()));
    else if (m_pCodeBlocks->GetPaused().load())
        m_pFrame->SetIdleMessage(QStringLiteral("Paused"));
    else if (m_bOwnCrashNoted)
        m_pFrame->SetIdleMessage(QStringLiteral("Crashed"));
    else
        m_pFrame->SetIdleMessage(m_bCanopyHidden ? QStringLiteral("Canopy lost: HUD hidden") : QString());
}

void CSkerrowView::NoteOwnCrash()
{
    const craft* own = G.own_craft;
    const bool crashed = own && (own->status & kStatusExploding);
    // Latched, so the crash is logged once in a run although the exploding status may last for
    // many frames; RunStarted and RunStopped release the latch.
    if (!crashed || m_bOwnCrashNoted) return;
    m_bOwnCrashNoted = true;
    LogLine("The own craft crashed.");
    ShowIdleMessage();
}

void CSkerrowView::RunStarted()
{
    // The notes of the previous run are cleared before UpdateModeStatus, which rebuilds the idle
    // message and would otherwise still show "Crashed".
    m_bOwnCrashNoted = false;
    m_pCanopyCraft = nullptr;
    m_nCanopyEntity = -1;
    m_bCanopyHidden = false;
    m_nCommandMask = CommandMaskAtStart(m_nCommandMask);
    if (m_pDialogs) m_pDialogs->RunStarted();
    UpdateModeStatus();
    if (m_pFrame) m_pFrame->SetRunButtons(true);
}

void CSkerrowView::RunStopped()
{
    // These are the panes that the mode and rate texts fill. Pane 0, used by ShowMessage, is left
    // alone.
    for (int pane = 2; pane <= 5; ++pane) SetStatus(pane, "");
    m_bCanopyHidden = false;
    m_bOwnCrashNoted = false;
    ShowIdleMessage();
    m_nCommandMask = CommandMaskAtStop(m_nCommandMask);
    if (m_pDialogs) m_pDialogs->RunStopped();
    ChangeDirectory(m_strWorkingDir);
    if (m_pFrame) m_pFrame->SetRunButtons(false);
}

void CSkerrowView::StartUiTimers() { m_statusTimer.start(); }

// Starting the timer again replaces a shot still waiting, so no more than one frame is pending.
void CSkerrowView::ScheduleFrame(int ms) { m_repaintTimer.start(ms); }

void CSkerrowView::StopUiTimers()
{
    m_repaintTimer.stop();
    m_statusTimer.stop();
    // Rate texts not shown yet are dropped; kept, they would appear as old figures when the next
    // run begins.
    m_rateStatus.clear();
}

void CSkerrowView::ReadControls() { zephro_read_controls(); }

void CSkerrowView::PollJoystick() { m_joystick.Poll(); }

bool CSkerrowView::JoystickInput() const { return G.input_device == 2; }

void CSkerrowView::PrepareJoystick()
{
    m_joystick.ZeroTrims();
    if (!m_joystick.m_bOpened) m_joystick.Open();
    // Set whatever Open achieved, so later starts do not open the device again while the flag
    // stands.
    m_joystick.m_bOpened = 1;
}

// Makes the context current and leaves it so; EndFrame releases it. Retired caption fonts are
// released here because that needs the context.
bool CSkerrowView::BeginFrame()
{
    makeCurrent();
    ReleaseRetiredCaptionFonts();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (m_nAntialiasing) {
        glEnable(GL_POINT_SMOOTH);
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_POLYGON_SMOOTH);
        glHint(GL_POINT_SMOOTH_HINT, GL_FASTEST);
        glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
        glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
    } else {
        glDisable(GL_POINT_SMOOTH);
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_POLYGON_SMOOTH);
    }
    const double v = G.visibility;
    // The fog is complete before the far plane for visibilities up to 35, so objects fade out
    // before they are clipped. At 20 the fog runs from 8882 to about 79938 and the far plane is at
    // about 97702; at 10 it runs from 0 to about 44411, with the plane at about 53292. Above 35
    // the fog end jumps to 4441000, far behind the plane, and the haze is thin. The added 1.0
    // keeps start and end apart at a visibility of 0.
    G.far_plane = v * 4441.01049 + 8882.0;
    double fogStart = 0.0;
    double fogEnd = v * 4441.01049 + 1.0;
    if (v > 10) {
        fogStart = 8882.0;
        fogEnd = v > 35 ? 4441000.0 : v * 4441.01049 - 8882.0;
    }
    glFogf(GL_FOG_START, static_cast<float>(fogStart));
    glFogf(GL_FOG_END, static_cast<float>(fogEnd));
    glEnable(GL_FOG);
    glDrawBuffer(GL_BACK);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, G.ambient_light);
    // The fog and the background share this colour, so what fades in the distance merges with the
    // sky.
    const float* sky = G.color_table[221];
    const float fog[4] = {sky[0], sky[1], sky[2], 1.0f};
    glFogfv(GL_FOG_COLOR, fog);
    glClearColor(sky[0], sky[1], sky[2], 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

void CSkerrowView::RenderScene()
{
    if (G.run_state != 7) return;
    // First scene of a run: scene_run_state still differs, so the palette, the tables and the
    // counters are prepared once. The block runs again only after scene_run_state has been moved
    // away from 7.
    if (G.scene_run_state != 7) {
        G.scene_run_state = G.run_state;
        if (craft* viewed = G.view_craft) zephro_terrain_palette(static_cast<uint32_t>(viewed->Ipos_X), static_cast<uint32_t>(viewed->Ipos_Y));
        zephro_terrain_lod_table();
        G.frame_count = 0;
        G.hud_marker_x = G.hud_marker_y = 0;
        G.hud_cue_time = 0;
        G.crash_event = 0;
        G.own_craft_done = 0;
        zephro_mouse_center();
    }
    G.triangle_count = 0;
    // Palette and table changes are flagged elsewhere and carried out here, before anything is
    // drawn with them. The palette flag is cleared even when no craft is viewed.
    if (G.palette_pending) {
        if (craft* viewed = G.view_craft) zephro_terrain_palette(static_cast<uint32_t>(viewed->Ipos_X), static_cast<uint32_t>(viewed->Ipos_Y));
        G.palette_pending = 0;
    }
    if (G.lod_table_pending) {
        zephro_terrain_lod_table();
        G.lod_table_pending = 0;
    }
    const float* sky = G.color_table[221];
    glClearColor(sky[0], sky[1], sky[2], 0.0f);
    for (int32_t& r : G.frame_random) r = std::rand();
    // Whole milliseconds, cut off and not rounded: 12.3456 s gives 12345.
    G.sim_clock = static_cast<int32_t>(m_pCodeBlocks->GetClock().GetTime() * 1000.0);
    zephro_dbm_update();
    if (G.mode != 1) PilotControlsHooks().ground_service();
    // The geo-referenced patch has nothing to do in this program.
    zephro_view_setup();
    zephro_terrain_matrix();
    zephro_scene_matrix();
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(G.view_matrix);
    // GL transforms a light position by the modelview matrix of the moment, so it is set again
    // after the view matrix is loaded; the earlier setting in initializeGL does not follow the
    // eye.
    glLightfv(GL_LIGHT0, GL_POSITION, G.light_position);
    ShellExplosionsStep();
    zephro_path_sample(&G.flight_path_active);
    zephro_ribbons_sample(G.craft_list, &G.ribbons_active);
    ShellHudUpdate();
    NoteCanopyHud();
    NoteOwnCrash();
    if (!G.terrain_hidden) {
        glLoadMatrixf(G.terrain_matrix);
        ShellTerrainDraw();
    }
    // With GL_ALWAYS the ports cover the terrain they lie on without depth flicker, whatever depth
    // is stored. They therefore have to come after the terrain and before the craft, which need
    // GL_LESS to be hidden correctly.
    glDepthFunc(GL_ALWAYS);
    ShellPortsDraw();
    glDepthFunc(GL_LESS);
    m_pGeometryManager->DrawOtherCraft();
    ShellExplosionsDraw();
    ShellTrailsDraw();
    // In mode 3 the own craft is left out while the eye is not external; in the other modes this
    // call is always made.
    if (G.mode != 3 || G.eye.external) m_pGeometryManager->DrawOwnCraft();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The HUD lies on the glass, in front of everything the scene drew.
    glDisable(GL_DEPTH_TEST);
    ShellHudDraw();
    glEnable(GL_DEPTH_TEST);
    // The mode is chosen again because the HUD drawing may leave another one active, and the pop
    // has to restore the projection saved above for the drawing that follows.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    ShellEarthAxesDraw();
    zephro_terrain_scroll();
    if (G.own_craft_done == 1) G.own_craft_done = 0;
    ++G.frame_count;
}

// The widget's framebuffer keeps the frame until the next one is drawn: the after-swap pass that
// follows reads it there (video capture) before the widget is composed on the screen.
void CSkerrowView::SwapBuffers()
{
    // The window shows the frame at its next composition; nothing waits for the renderer here.
    ShowRateStatus();
    update();
}

void CSkerrowView::EndFrame() { doneCurrent(); }

// Takes and releases the context itself, so it must not be called between BeginFrame and EndFrame.
void CSkerrowView::ClearToWhite()
{
    makeCurrent();
    ReleaseRetiredCaptionFonts();
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
    doneCurrent();
    update();
}

// ---- status line and help -----------------------------------------------------------------

void CSkerrowView::SetStatus(int pane, const std::string& text)
{
    if (m_pFrame) m_pFrame->SetPaneText(pane, QString::fromStdString(text));
}

// The rates reach the status bar with the next drawn frame, so the window is composed once for
// both: a status bar repainted on its own costs a whole composition of the window. Texts still
// waiting from the previous tick (no frame came) are shown at once.
void CSkerrowView::UpdateRateStatus()
{
    ShowRateStatus();
    char text[64];
    const int mode = G.mode;
    const bool playbackOrObserver = mode == 1 || mode == 4 || mode == 5;
    if (playbackOrObserver) {
        m_rateStatus.push_back({4, ""});
    } else {
        std::snprintf(text, sizeof text, "Dyn Loop: %3.1f Hz", m_loop->Dynamics().rate);
        m_rateStatus.push_back({4, text});
        if (G.input_device == 2) {
            std::snprintf(text, sizeof text, "Input Rate: %3.1f Hz", m_loop->Input().rate);
            m_rateStatus.push_back({3, text});
        }
    }
    std::snprintf(text, sizeof text, "Frame Rate: %3.1f Hz", m_loop->Render().rate);
    m_rateStatus.push_back({5, text});
}

void CSkerrowView::ShowRateStatus()
{
    for (const auto& [pane, text] : m_rateStatus) SetStatus(pane, text);
    m_rateStatus.clear();
}

void CSkerrowView::ShowMessage(const std::string& text) { SetStatus(0, text); }

void CSkerrowView::UpdateModeStatus()
{
    char text[128];
    const bool running = m_loop->IsRunning();
    ShowIdleMessage();
    switch (G.mode) {
    case 4:
    case 5:
        if (running) {
            // The sign is part of the format and the magnitude is passed on its own, so forward
            // speeds show a plus. %2f prints six decimals: 1.5 gives "speed = +1.500000" and -2
            // gives "speed = -2.000000".
            const float speed = G.playback_speed;
            std::snprintf(text, sizeof text, speed >= 0 ? "speed = +%2f" : "speed = -%2f",
                          static_cast<double>(speed >= 0 ? speed : -speed));
            SetStatus(2, text);
            if (G.view_craft) {
                std::snprintf(text, sizeof text, "Craft #%d", G.view_craft->entity_number);
                SetStatus(3, text);
            }
        }
        break;
    case 0: {
        // The length is bounded by the field size because a full field may have no terminator; the
        // same goes for the port below.
        SetStatus(2, std::string(G.network_handle, strnlen(G.network_handle, sizeof G.network_handle)));
        SetStatus(3, std::string(G.home_port, strnlen(G.home_port, sizeof G.home_port)));
        break;
    }
    case 1:
        if (!running) {
            std::unique_lock<std::recursive_mutex> lock(WorldLock(), std::try_to_lock);
            // Without the lock the count is skipped and the line below shows the last known
            // number.
            if (lock.owns_lock()) zephro_dbm_count_sims();
            SetStatus(3, "");
            SetStatus(4, "");
        } else {
            // The viewed craft's station name and site code from its network image (the site is
            // four characters without a terminator when full).
            std::unique_lock<std::recursive_mutex> lock(WorldLock(), std::try_to_lock);
            // Without the lock the craft counts as absent and both panes keep their texts until a
            // later call.
            if (const craft* viewed = lock.owns_lock() ? G.view_craft : nullptr) {
                SetStatus(3, std::string(viewed->td.name, strnlen(viewed->td.name, sizeof viewed->td.name)));
                SetStatus(4, std::string(viewed->td.site, strnlen(viewed->td.site, sizeof viewed->td.site)));
            }
        }
        std::snprintf(text, sizeof text, "Network Sims:%d", G.network_sims);
        SetStatus(2, text);
        break;
    default:
        break;
    }
}

void CSkerrowView::OnHelpManual()
{
    // Opened by the desktop's handler for the file, never through a command line.
    const QString path = QDir::cleanPath(QString::fromStdString(m_strStartDir) + QStringLiteral("../manual/tovrek.chm"));
    // The folder must end in a slash for the join to work: "/opt/tovrek/bin/" leads to
    // "/opt/tovrek/manual/tovrek.chm". The message appears both when the file is missing and when
    // the desktop cannot open it.
    if (!QFileInfo::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        Report(1, 0, 0, "Unable to open: " + path.toStdString() + "\n ", "");
}

void CSkerrowView::OnHelpCharts()
{
    Report(2, 0, 0,
           "Charts\n\nEach chart plots the signals chosen for it in Configure > Charts. Right-click in a chart "
           "to change its type, lines, point markers, grid, legend, vertical autoscale, shadow and title; the "
           "charts keep these settings in the configuration file of the mode when a run starts with the charts "
           "shown.\n\nIn a playback the charts follow the playback time during a run, with the red line at "
           "the current time, and show the whole recording when the run stops.",
           "");
}

// Ends by releasing the context, so a call in the middle of a frame would leave the rest of that
// frame without one; PrepareStart calls it after its own doneCurrent.
void CSkerrowView::ReloadGeometries()
{
    makeCurrent();
    m_pGeometryManager->Reload("craftcap.txt");
    doneCurrent();
}

// ---- input ----------------------------------------------------------------------------------

void CSkerrowView::Command(int id)
{
    if (m_pFrame) m_pFrame->RunCommand(id);
}

// Does not wait. Each success must be matched by one UnlockWorld on the same thread; the mutex is
// recursive, so a thread that already holds it succeeds again.
bool CSkerrowView::TryWorldLock() { return WorldLock().try_lock(); }
void CSkerrowView::UnlockWorld() { WorldLock().unlock(); }

void CSkerrowView::HandleChar(int ch, int repeat)
{
    if (!m_input.TypeChar(ch, repeat)) m_inputRetryTimer.start();
}

void CSkerrowView::keyPressEvent(QKeyEvent* event)
{
    const int vk = QtKeyToVk(event);
    if (vk) m_input.OnKeyDown(vk);
    else m_input.OnKeyDown(-1);
    const QString text = event->text();
    int ch = 0;
    // Both Enter keys become a carriage return whatever text Qt supplies. Other keys count only if
    // their first character is ASCII.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) ch = '\r';
    else if (!text.isEmpty() && text.at(0).unicode() < 128) ch = text.at(0).unicode();
    // A mapped keypad key goes in as a key code alone, so keypad 8 does not also type "8". Keypad
    // Enter and plus have no code and still arrive as characters.
    if (ch && !(event->modifiers() & Qt::KeypadModifier && vk)) HandleChar(ch, event->isAutoRepeat() ? 1 : event->count());
    event->accept();
}

void CSkerrowView::keyReleaseEvent(QKeyEvent* event)
{
    const int vk = QtKeyToVk(event);
    if (vk) m_input.OnKeyUp(vk);
    QOpenGLWidget::keyReleaseEvent(event);
}

void CSkerrowView::mousePressEvent(QMouseEvent* event)
{
    // Other buttons, such as the middle one, go to the base class only.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        m_input.OnButton(event->button() == Qt::LeftButton, true);
    QOpenGLWidget::mousePressEvent(event);
}

void CSkerrowView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        m_input.OnButton(event->button() == Qt::LeftButton, false);
    QOpenGLWidget::mouseReleaseEvent(event);
}

void CSkerrowView::mouseMoveEvent(QMouseEvent* event)
{
    // Outside a run the move is not recorded at all. The position is in widget coordinates, the
    // same units as the view size kept by Viewport.
    if (G.run_state == 7) {
        const QPoint p = event->position().toPoint();
        if (!m_input.OnMouseMove(p.x(), p.y())) m_inputRetryTimer.start();
    }
    QOpenGLWidget::mouseMoveEvent(event);
}
