#include "shell/MainFrame.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <mutex>

#include "shell/JoystickWidget.h"
#include "shell/SkerrowApp.h"
#include "shell/SkerrowView.h"
#include "shell/ViewInput.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/Trails.h"

namespace {

constexpr int kCmdMessages = 32880;
constexpr int kCmdAbout = 57664;
constexpr int kCmdManual = 32900;
constexpr int kCmdCharts = 32927;
constexpr int kCmdJoystick = 32870;

struct ModeCommand {
    int id;
    const char* menu;
    int mode;
    int maskBit;
};
const ModeCommand kModes[] = {
    {kCmdModeModel, "Model", 3, 33},          {kCmdModeObserver, "Observer", 1, 34},
    {kCmdModePlayback, "&Playback", 5, 35},   {kCmdModeSimPlayback, "&ZirOzudback", 4, 36},
    {kCmdModeSimulation, "Simulation", 2, 37},
};

void Toggle(int32_t& flag) { flag = flag ? 0 : 1; }

// Trail show and sampling commands: showing a held, re-armed trail restarts every trail of the
// kind and releases the hold; the sampling command restarts and releases, or holds.
void ShowTrail(int32_t& shown, int32_t& hold, int32_t& rearm, int32_t& flag, void (*resetAll)())
{
    std::unique_lock<std::recursive_mutex> lock(WorldLock(), std::try_to_lock);
    if (!lock.owns_lock()) return;
    if (shown) {
        shown = 0;
    } else {
        if (hold && rearm) {
            resetAll();
            hold = rearm = 0;
        }
        shown = 1;
    }
    flag = shown;
}

void SampleTrail(int32_t& hold, void (*resetAll)())
{
    std::unique_lock<std::recursive_mutex> lock(WorldLock(), std::try_to_lock);
    if (!lock.owns_lock()) return;
    if (hold) {
        resetAll();
        hold = 0;
    } else {
        hold = 1;
    }
}

void SelectCamera(int type)
{
    std::unique_lock<std::recursive_mutex> lock(WorldLock(), std::try_to_lock);
    if (!lock.owns_lock()) return;
    G.camera_type = type;
    zephro_set_camera(type);
}

}  // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tovrek"));
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(this);
        label->setMinimumWidth(i == 0 ? 160 : 110);
        if (i == 0)
            statusBar()->addWidget(label, 1);
        else
            statusBar()->addPermanentWidget(label);
        m_panes.push_back(label);
    }
    SetPaneText(0, QStringLiteral("Ready"));
    m_pView = new CSkerrowView(this, this);
    setCentralWidget(m_pView);
    RegisterCommands();
    SetPaneText(1, ModeName(G.mode));
    resize(1024, 720);
    connect(&m_updateTimer, &QTimer::timeout, this, [this] { UpdateCommandStates(); });
    m_updateTimer.start(200);
    QTimer::singleShot(0, this, [this] { UpdateCommandStates(); });
}

CMainFrame::~CMainFrame() { m_updateTimer.stop(); }

QString CMainFrame::ModeName(int mode)
{
    switch (mode) {
    case 0: return QStringLiteral("Distributed Simulation");
    case 1: return QStringLiteral("Observer");
    case 2: return QStringLiteral("Simulation");
    case 3: return QStringLiteral("Modeling");
    case 4: return QStringLiteral("Simulation/Playback");
    case 5: return QStringLiteral("Playback");
    default: return QString();
    }
}

QAction* CMainFrame::AddCommand(int id, const QString& text, std::function<void()> handler, bool checkable)
{
    QAction*& action = m_commands[id];
    if (!action) action = new QAction(text, this);
    action->setText(text);
    action->setCheckable(checkable);
    m_handlers[id] = std::move(handler);
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    connect(action, &QAction::triggered, this, [this, id] {
        auto it = m_handlers.find(id);
        if (it != m_handlers.end() && it->second) it->second();
    });
    return action;
}

QAction* CMainFrame::CommandAction(int id) const
{
    auto it = m_commands.find(id);
    return it == m_commands.end() ? nullptr : it->second;
}

void CMainFrame::RunCommand(int id)
{
    QAction* action = CommandAction(id);
    if (action && action->isEnabled()) action->trigger();
}

void CMainFrame::RegisterCommands()
{
    CSkerrowView* view = m_pView;

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);

    QMenu* mode = menuBar()->addMenu(QStringLiteral("&Mode"));
    QAction* start = AddCommand(kCmdStart, QStringLiteral("START"), [view] { view->OnStart(); }, true);
    QAction* stop = AddCommand(kCmdStop, QStringLiteral("STOP"), [view] { view->OnStop(); }, true);
    mode->addAction(start);
    mode->addAction(stop);
    mode->addSeparator();
    for (const ModeCommand& m : kModes) {
        const int value = m.mode;
        mode->addAction(AddCommand(m.id, QString::fromUtf8(m.menu), [this, value] { SwitchMode(value); }, true));
    }

    QMenu* camera = menuBar()->addMenu(QStringLiteral("&Camera"));
    camera->addAction(AddCommand(kCmdHelmview, QStringLiteral("Helmview"), [] { SelectCamera(0); }));
    camera->addAction(AddCommand(kCmdTrailview, QStringLiteral("Trailview"), [] { SelectCamera(1); }));
    camera->addAction(AddCommand(kCmdOrbitVarying, QStringLiteral("Orbitview (varying azimuth)"), [] { SelectCamera(2); }));
    camera->addAction(AddCommand(kCmdOrbitFixed, QStringLiteral("Orbitview (fixed azimuth)"), [] { SelectCamera(3); }));
    camera->addAction(AddCommand(kCmdPylonview, QStringLiteral("Pylonview"), [] { SelectCamera(4); }));

    QMenu* indicators = menuBar()->addMenu(QStringLiteral("&Indicators"));
    indicators->addAction(AddCommand(kCmdHud, QStringLiteral("HUD\t(h)"), [] {
        G.hud_mode = G.hud_mode ? 0 : 2;
        Toggle(G.hud_flag);
    }));
    indicators->addAction(AddCommand(kCmdVelocityVector, QStringLiteral("&Velocity Vector\t(y)"), [] { Toggle(G.velocity_vector); }));
    indicators->addAction(AddCommand(kCmdStabilityAxes, QStringLiteral("&Stability Axes\t(v)"), [] { Toggle(G.stability_axes); }));
    indicators->addAction(AddCommand(kCmdEarthAxes, QStringLiteral("&Earth Axes\t(e)"), [] { Toggle(G.earth_axes); }));
    indicators->addAction(AddCommand(kCmdBodyAxes, QStringLiteral("&Body Axes\t(n)"), [] { Toggle(G.body_axes); }));
    indicators->addAction(AddCommand(kCmdShowFlightPath, QStringLiteral("Show Flight Path Marker"), [] {
        ShowTrail(path_shown, path_hold, path_rearm, G.flight_path_flag, zephro_path_reset_all);
    }));
    indicators->addAction(AddCommand(kCmdGenerateFlightPath, QStringLiteral("Generate Flight Path"),
                                     [] { SampleTrail(path_hold, zephro_path_reset_all); }));
    indicators->addAction(AddCommand(kCmdShowRibbons, QStringLiteral("Show Wing-Tip Ribbons"), [] {
        ShowTrail(ribbons_shown, ribbons_hold, ribbons_rearm, G.ribbons_flag, zephro_ribbons_reset_all);
    }));
    indicators->addAction(AddCommand(kCmdGenerateRibbons, QStringLiteral("Generate Wing-Tip Ribbons"),
                                     [] { SampleTrail(ribbons_hold, zephro_ribbons_reset_all); }));

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    options->addAction(AddCommand(kCmdJoystick, QStringLiteral("Joystick ..."), [this, view] {
        JoystickWidget dialog(view->Joystick(), this);
        dialog.exec();
    }));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(AddCommand(kCmdMessages, QStringLiteral("Messages"), [] {
        if (CSkerrowApp* app = theApp()) app->OnMessages();
    }, true));
    help->addAction(AddCommand(kCmdManual, QStringLiteral("Tovrek Manual ..."), [view] { view->OnHelpManual(); }));
    help->addAction(AddCommand(kCmdCharts, QStringLiteral("Charts ..."), [view] { view->OnHelpCharts(); }));
    help->addAction(AddCommand(kCmdAbout, QStringLiteral("&About Tovrek ..."), [] {
        if (CSkerrowApp* app = theApp()) app->OnAppAbout();
    }));

    QToolBar* bar = addToolBar(QStringLiteral("Start"));
    bar->setObjectName(QStringLiteral("StartBar"));
    bar->addAction(start);
    bar->addAction(stop);
    SetRunButtons(false);
}

void CMainFrame::UpdateCommandStates()
{
    m_pView->OnUpdateStart();
    const uint64_t mask = m_pView->CommandMask();
    for (const ModeCommand& m : kModes) {
        if (QAction* action = CommandAction(m.id)) {
            action->setEnabled((mask >> m.maskBit) & 1);
            action->setChecked(G.mode == m.mode);
        }
    }
    if (QAction* joystick = CommandAction(kCmdJoystick)) joystick->setEnabled((mask >> 19) & 1 && !m_pView->IsRunning());
    if (QAction* messages = CommandAction(kCmdMessages))
        messages->setChecked(theApp() && theApp()->MessagesVisible());
}

void CMainFrame::SetPaneText(int pane, const QString& text)
{
    if (pane >= 0 && pane < static_cast<int>(m_panes.size())) m_panes[static_cast<size_t>(pane)]->setText(text);
}

QString CMainFrame::PaneText(int pane) const
{
    if (pane < 0 || pane >= static_cast<int>(m_panes.size())) return QString();
    return m_panes[static_cast<size_t>(pane)]->text();
}

void CMainFrame::SetRunButtons(bool running)
{
    if (QAction* start = CommandAction(kCmdStart)) start->setChecked(running);
    if (QAction* stop = CommandAction(kCmdStop)) stop->setChecked(!running);
}

void CMainFrame::SetStartEnabled(bool enabled, bool running)
{
    if (QAction* start = CommandAction(kCmdStart)) {
        start->setEnabled(enabled);
        start->setChecked(running);
    }
}

void CMainFrame::SwitchMode(int mode)
{
    if (m_pView->IsRunning()) return;
    SetPaneText(1, ModeName(mode));
    m_pView->SelectMode(mode);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (m_pView->IsRunning()) m_pView->OnStop();
    event->accept();
}
