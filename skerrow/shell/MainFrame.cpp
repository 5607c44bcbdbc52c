/*
 * Builds the main window and keeps its commands up to date. Each command id has one QAction,
 * shared by menus and tool bars, and a handler that is looked up when the action fires. The
 * constructor makes the menus and the frame's own commands first, then runs numbered creation
 * steps, the first of which makes the view that later ones rely on. A 100 ms timer, the opening of
 * a menu and the end of a command all lead to UpdateCommandStates, which sets enabling and check
 * marks from the view's state. Work that finds the world lock taken is tried again by a timer.
 */
#include "shell/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "engine/Trace.h"
#include "manager/CodeBlocks.h"
#include "scene/Terrain.h"
#include "shell/CommandRules.h"
#include "shell/ConfigCommands.h"
#include "shell/CraftMenuModel.h"
#include "shell/DockingBarPBTime.h"
#include "shell/SkerrowApp.h"
#include "shell/SkerrowView.h"
#include "shell/ViewCommands.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

namespace {

// Commands of the application object and the help menu.
constexpr int kIdMessages = 32880;
constexpr int kIdManual = 32900;
constexpr int kIdChartsHelp = 32927;
constexpr int kIdAbout = 57664;
constexpr int kIdExit = 57665;

// Tool bars: resource id, window title, buttons (0 a separator), docking side.
struct ToolBarLayout {
    // The number is the key of m_toolBars and part of the bar's object name, by which Qt
    // recognises a tool bar in a saved window state; changing it would lose that bar's saved
    // place.
    int resource;
    const char* title;
    std::vector<int> buttons;
    Qt::ToolBarArea side;
};

const std::vector<ToolBarLayout>& ToolBarLayouts()
{
    static const std::vector<ToolBarLayout> bars = {
        {153, "Tovrek Mode and Start Controls",
         {ID_NETWORK, ID_MODE_OBSERVER, 0, ID_MODE_SIMULATION, ID_MODE_MODEL, ID_MODE_ZIROZUDBACK, ID_MODE_PLAYBACK, 0,
          ID_START, ID_STOP},
         Qt::TopToolBarArea},
        {147, "Cameras",
         {ID_HELMVIEW, ID_ORBITVIEW_FIXED, ID_ORBITVIEW_VARYING, ID_TRAILVIEW, ID_PYLONVIEW, 0, ID_ADJUST_CAMERAS,
          ID_CAMERA_UP, ID_CAMERA_DOWN, ID_CAMERA_LEFT, ID_CAMERA_RIGHT, ID_CAMERA_NEARER, ID_CAMERA_FARTHER},
         Qt::RightToolBarArea},
        {151, "Indicators",
         {ID_HUD, ID_CHARTS, ID_VELOCITY_VECTOR, ID_SHOW_FLIGHT_PATH, ID_GENERATE_FLIGHT_PATH, ID_SHOW_RIBBONS,
          ID_GENERATE_RIBBONS, ID_BODY_AXES, ID_STABILITY_AXES, ID_EARTH_AXES, ID_GAUGES, ID_HUD_CROSS_HAIRS},
         Qt::LeftToolBarArea},
        {155, "Playback Controls",
         {ID_PB_BEGIN, ID_PB_SLOWER, ID_PB_PAUSE, ID_PB_FORWARD, ID_PB_FASTER, ID_PB_END, 0, ID_PB_SLOWMO_UP,
          ID_PB_SLOWMO_DOWN, 0, ID_PB_STEP_FORWARD, ID_PB_STEP_BACK, ID_PB_LOOP, 0, ID_PLAYBACK_TIME, 0, ID_RECORD, 0,
          ID_PAUSE_SIMULATION},
         Qt::RightToolBarArea},
        {156, "Video Save Controls",
         {ID_VIDEO_CAPTURE, ID_VIDEO_PAUSE, ID_VIDEO_ONE_FRAME, ID_VIDEO_ONE_SECOND}, Qt::RightToolBarArea},
    };
    return bars;
}

const ToolBarLayout* FindToolBar(int resource)
{
    // The returned pointer stays valid for the whole run, since the table is a function static
    // that nothing changes.
    for (const ToolBarLayout& bar : ToolBarLayouts())
        if (bar.resource == resource) return &bar;
    return nullptr;
}

// Menu texts of the view's and the frame's commands.
const std::map<int, const char*>& MenuTexts()
{
    // An ampersand marks the mnemonic. The part after a tab is shown in the menu's key column but
    // sets no shortcut on the action.
    static const std::map<int, const char*> texts = {
        {ID_START, "START"}, {ID_STOP, "STOP"}, {ID_NETWORK, "Network"}, {ID_MODE_OBSERVER, "Observer"},
        {ID_MODE_SIMULATION, "Simulation"}, {ID_MODE_MODEL, "Model"}, {ID_MODE_ZIROZUDBACK, "Simulation with Play&back"},
        {ID_MODE_PLAYBACK, "&Playback"},
        {ID_HELMVIEW, "Helmview \t(Spacebar)"}, {ID_ORBITVIEW_FIXED, "Orbitview (Fixed Azimuth)\t(c)"},
        {ID_ORBITVIEW_VARYING, "Orbitview (Variable Azimuth)\t(Shft+C)"}, {ID_TRAILVIEW, "Trailview\t(w)"},
        {ID_PYLONVIEW, "Pylonview\t(t)"}, {ID_ADJUST_CAMERAS, "Adjust Cameras"},
        {ID_HUD, "&HUD\t(h)"}, {ID_CHARTS, "&Charts"}, {ID_VELOCITY_VECTOR, "&Velocity Vector\t(y)"},
        {ID_SHOW_FLIGHT_PATH, "Show Flight Path Marker\t(i)"}, {ID_GENERATE_FLIGHT_PATH, "Generate Flight Path\t(Shft+I)"},
        {ID_SHOW_RIBBONS, "Show Wing-Tip Ribbons\t(m)"}, {ID_GENERATE_RIBBONS, "Generate Wing-Tip Ribbons\t(Shft+M)"},
        {ID_BODY_AXES, "&Body Axes\t(n)"}, {ID_STABILITY_AXES, "&Stability Axes\t(x)"},
        {ID_EARTH_AXES, "&Earth Axes\t(e)"}, {ID_GAUGES, "Simulation Gauges"}, {ID_HUD_CROSS_HAIRS, "HUD Cross Hairs"},
        {ID_VISIBILITY, "&Visibility"}, {ID_TERRAIN_DETAIL, "Terrain Detail"},
        {ID_EXAGGERATION, "Height Exaggeration"}, {ID_LIGHTING, "Lighting"}, {ID_CLIP_NEAR, "Clipping Near"},
        {ID_OBJECT_SCALE, "Scale Objects"}, {ID_HUD_PROPERTIES, "&HUD"}, {ID_PLAYBACK_TIME, "Playback Time"},
        {ID_BAR_START, "&Main - (Start)"}, {ID_BAR_CAMERAS, "&Cameras"}, {ID_BAR_INDICATORS, "&Indicators"},
        {ID_BAR_PLAYBACK, "&Playback"}, {ID_BAR_VIDEO, "&Video Save"}, {ID_BAR_STATUS, "&Status Bar"},
        {ID_AIRPORT_HEADING, "Airport"}, {ID_AIRCRAFT_HEADING, "Aircraft"}, {ID_RELOAD_CRAFT, "Reload Craft"},
        {kIdMessages, "Messages"}, {kIdManual, "Tovrek Manual ..."}, {kIdChartsHelp, "Charts ..."},
        {kIdAbout, "&About Tovrek ..."}, {kIdExit, "E&xit"},
    };
    return texts;
}

// Prompt strings of the buttons without a menu item and of the commands no menu carries.
const std::map<int, const char*>& Prompts()
{
    // An entry here wins over the menu text: ID_PLAYBACK_TIME is in both tables, so its menu item
    // reads "Playback Time" while its prompt is "Playback time control".
    static const std::map<int, const char*> prompts = {
        {ID_PB_BEGIN, "Move to beginning of data file  ([numpad]7)"},
        {ID_PB_END, "Move to end of data file"},
        {ID_PB_FORWARD, "Set Playback to forward 1X [normal speed] ([numpad]9)"},
        {ID_PB_FASTER, "Increment playback speed multiplier (+1X)"},
        {ID_PB_SLOWER, "Decrement playback speed multiplier (-1X)"},
        {ID_PB_SLOWMO_UP, "Increment slow motion multiplier by 0.1 [max 1.0]   ([numpad]8)"},
        {ID_PB_SLOWMO_DOWN, "Decrement slow motion multiplier by 0.1 [min 0.0]  ([numpad]2)"},
        {ID_PB_STEP_FORWARD, "Single step data, forwards"},
        {ID_PB_STEP_BACK, "Single step data, backwards."},
        {ID_PB_PAUSE, "Pause playback [does not change set speed] ([numpad] 5)"},
        {ID_PB_LOOP, "Continuous loop."},
        {ID_PLAYBACK_TIME, "Playback time control"},
        {ID_RECORD, "Record simulation data to a file."},
        {ID_PAUSE_SIMULATION, "Pause the Simulation"},
        {ID_VIDEO_CAPTURE, "Capture video and save it to a file."},
        {ID_VIDEO_PAUSE, "Pause video capture."},
        {ID_VIDEO_ONE_FRAME, "Capture one frame of video."},
        {ID_VIDEO_ONE_SECOND, "Capture one second of video."},
        {ID_CAMERA_UP, "Camera up"}, {ID_CAMERA_DOWN, "Camera down"}, {ID_CAMERA_LEFT, "Camera left"},
        {ID_CAMERA_RIGHT, "Camera right"}, {ID_CAMERA_NEARER, "Camera nearer"},
        {ID_CAMERA_FARTHER, "Camera farther"},
        {ID_SIMULATION_ID, "Show/Hide ID dialog box (set identification string for this simulation)"},
        {ID_MODE_DISTRIBUTED, "Switch to Distributed Simulation Mode (local network)"},
    };
    return prompts;
}

// The drawn image of each tool-bar button, in the program's resources (skerrow/shell/icons).
const std::map<int, const char*>& ButtonIcons()
{
    static const std::map<int, const char*> icons = {
        {ID_NETWORK, "network"}, {ID_MODE_OBSERVER, "observer"}, {ID_MODE_SIMULATION, "simulation"},
        {ID_MODE_MODEL, "model"}, {ID_MODE_ZIROZUDBACK, "zirozudback"}, {ID_MODE_PLAYBACK, "playback"},
        {ID_START, "start"}, {ID_STOP, "stop"},
        {ID_HELMVIEW, "helmview"}, {ID_ORBITVIEW_FIXED, "orbit_fixed"}, {ID_ORBITVIEW_VARYING, "orbit_varying"},
        {ID_TRAILVIEW, "trailview"}, {ID_PYLONVIEW, "pylonview"}, {ID_ADJUST_CAMERAS, "adjust_cameras"},
        {ID_CAMERA_UP, "camera_up"}, {ID_CAMERA_DOWN, "camera_down"}, {ID_CAMERA_LEFT, "camera_left"},
        {ID_CAMERA_RIGHT, "camera_right"}, {ID_CAMERA_NEARER, "camera_nearer"}, {ID_CAMERA_FARTHER, "camera_farther"},
        {ID_HUD, "hud"}, {ID_CHARTS, "charts"}, {ID_VELOCITY_VECTOR, "velocity_vector"},
        {ID_SHOW_FLIGHT_PATH, "show_flight_path"}, {ID_GENERATE_FLIGHT_PATH, "generate_flight_path"},
        {ID_SHOW_RIBBONS, "show_ribbons"}, {ID_GENERATE_RIBBONS, "generate_ribbons"}, {ID_BODY_AXES, "body_axes"},
        {ID_STABILITY_AXES, "stability_axes"}, {ID_EARTH_AXES, "earth_axes"}, {ID_GAUGES, "gauges"},
        {ID_HUD_CROSS_HAIRS, "hud_cross_hairs"},
        {ID_PB_BEGIN, "pb_begin"}, {ID_PB_SLOWER, "pb_slower"}, {ID_PB_PAUSE, "pb_pause"},
        {ID_PB_FORWARD, "pb_forward"}, {ID_PB_FASTER, "pb_faster"}, {ID_PB_END, "pb_end"},
        {ID_PB_SLOWMO_UP, "pb_slowmo_up"}, {ID_PB_SLOWMO_DOWN, "pb_slowmo_down"},
        {ID_PB_STEP_FORWARD, "pb_step_forward"}, {ID_PB_STEP_BACK, "pb_step_back"}, {ID_PB_LOOP, "pb_loop"},
        {ID_PLAYBACK_TIME, "playback_time"}, {ID_RECORD, "record"}, {ID_PAUSE_SIMULATION, "pause_simulation"},
        {ID_VIDEO_CAPTURE, "video_capture"}, {ID_VIDEO_PAUSE, "video_pause"}, {ID_VIDEO_ONE_FRAME, "video_one_frame"},
        {ID_VIDEO_ONE_SECOND, "video_one_second"},
    };
    return icons;
}

constexpr int kButtonIconSize = 18;

QString MenuText(int id)
{
    // An id without an entry gives an empty text. Action then uses the prompt as the text if there
    // is one, and AddCommand sets the text it is given.
    auto it = MenuTexts().find(id);
    return it == MenuTexts().end() ? QString() : QString::fromUtf8(it->second);
}

// A menu text as a prompt: without the mnemonic and the key hint.
QString PromptFromMenuText(QString text)
{
    // "&HUD" with its tab and "(h)" becomes "HUD". The trim matters for texts such as "Helmview",
    // which has a space before the tab.
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0) text = text.left(tab);
    return text.remove(QLatin1Char('&')).trimmed();
}

bool IsDialogCommand(int id)
{
    // Commands that open a dialog. For these a handler is not enough: Available also asks the view
    // whether it has the dialog.
    switch (id) {
    case ID_ADJUST_CAMERAS: case ID_VISIBILITY: case ID_TERRAIN_DETAIL: case ID_EXAGGERATION: case ID_LIGHTING:
    case ID_CLIP_NEAR: case ID_OBJECT_SCALE: case ID_HUD_PROPERTIES: case ID_SIMULATION_ID:
        return true;
    default:
        return false;
    }
}

void Trace(const std::string& text) { TOVREK_TRACE(text.c_str()); }

}  // namespace

QIcon CMainFrame::ButtonIcon(int id)
{
    // The images live in a static library, whose resource object the linker would otherwise drop.
    static const bool registered = [] {
        // This macro has to be used outside a namespace, which is why it stands in a class member
        // and not in one of the helpers above. The static makes it run once, at the first icon
        // asked for.
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)registered;
    auto it = ButtonIcons().find(id);
    if (it == ButtonIcons().end()) return QIcon();
    return QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(it->second)));
}

CMainFrame::Options CMainFrame::AppOptions()
{
    Options options;
    // Without an application object the debug level and the charts flag keep the defaults of
    // Options.
    if (CSkerrowApp* app = theApp()) {
        options.debugLevel = app->DebugLevel();
        options.noCharts = app->NoCharts();
    }
    // The bars are looked up when creation steps 6 and 7 ask for them. A pointer copied here would
    // date from before step 1, which makes the view and the block manager.
    options.timeBar = [] { return theApp() ? theApp()->barPBTime : nullptr; };
    options.chartBar = [] { return theApp() ? theApp()->barCharts : nullptr; };
    return options;
}

CMainFrame::CMainFrame(QWidget* parent) : CMainFrame(AppOptions(), parent) {}

CMainFrame::CMainFrame(Options options, QWidget* parent) : CPersistentFrame(parent), m_options(std::move(options))
{
    ShowTitle();
    resize(1024, 720);
    // The menus come before OnCreate because step 10 fills the aircraft and airport menus made
    // here. The actions start disabled and take their handlers later.
    BuildMenus();
    RegisterFrameCommands();
    m_nCreateResult = OnCreate();
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { UpdateCommandStates(); });
    m_idleTimer.start(100);
    // Sets the states at once instead of leaving them as created until the timer first fires.
    UpdateCommandStates();
}

CMainFrame::~CMainFrame()
{
    m_idleTimer.stop();
    // The playback and chart blocks own their bars: the frame's window must not take them down.
    for (QDockWidget* bar : {static_cast<QDockWidget*>(dckbarPBTime.data()), static_cast<QDockWidget*>(chtdlgChart.data())})
        if (bar) {
            // removeDockWidget takes the bar out of the layout but leaves it a child of the
            // window, so the parent is cleared too; otherwise the window's destructor would delete
            // it while its block still owns it.
            removeDockWidget(bar);
            bar->setParent(nullptr);
        }
    // The view goes while the frame it reports to is still whole.
    delete m_pView;
    // The menu and command code tests this pointer, so it must not keep the address of the deleted
    // view.
    m_pView = nullptr;
}

// ---- creation ----------------------------------------------------------------------------------

int CMainFrame::OnCreate()
{
    for (int step = 1; step <= 10; ++step) {
        // The debug level can end creation early: the first step it does not allow ends the loop,
        // and the result is still 0.
        if (!CreationStepRuns(step, m_options.debugLevel)) break;
        m_nLastStep = step;
        Trace("OnCreate: step " + std::to_string(step));
        // Done ends the creation as a success. When step 6 gets no time bar, for example, steps 7
        // to 10 do not run, m_nLastStep stays 6 and the result is 0.
        switch (RunCreationStep(step)) {
        case StepResult::Next: break;
        case StepResult::Done: return 0;
        case StepResult::Failed: return -1;
        }
    }
    return 0;
}

CMainFrame::StepResult CMainFrame::RunCreationStep(int step)
{
    switch (step) {
    case 1:
        // The base creation makes the view, and with it the block manager and the world.
        m_pView = new CSkerrowView(this, this);
        // The window becomes the view's parent here, yet the destructor deletes the view itself so
        // that it goes before the frame's own members.
        setCentralWidget(m_pView);
        // Any non-zero setting counts as on. The tool buttons' event filter reads the flag when a
        // tip is about to show.
        m_bToolTips = GeneralInt("ToolTips", 1) != 0 ? 1 : 0;
        // The view's handlers can be registered only now, because they capture the view pointer.
        RegisterViewCommands();
        RegisterConfigCommands(*this, *m_pView);
        return StepResult::Next;
    case 2:
        CreateToolBar(153);
        return StepResult::Next;
    case 3:
        CreateToolBar(147);
        // Shows the fixed orbit as the pushed camera and enables its step buttons. Those need
        // handlers, which step 1 has registered.
        UpdateCameraButtons(ID_ORBITVIEW_FIXED);
        CreateToolBar(151);
        return StepResult::Next;
    case 4:
        CreateToolBar(155);
        CreateToolBar(156);
        return StepResult::Next;
    case 5:
        CreateStatusBar();
        return StepResult::Next;
    case 6: {
        // Running without charts is a normal case: steps 6 and 7 leave their bars null and go on,
        // whereas a bar that should be there and is missing ends the creation.
        if (m_options.noCharts) {
            dckbarPBTime = nullptr;
            return StepResult::Next;
        }
        DockingBarPBTime* bar = m_options.timeBar ? m_options.timeBar() : nullptr;
        char text[64];
        // The pointer is cut to 32 bits and printed as a signed number, so on a 64-bit system it
        // helps to tell null from set but is not the full address.
        std::snprintf(text, sizeof text, "barPBTime:%d:",
                      static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bar))));
        Trace(text);
        if (!bar) {
            Trace("dckbarPBTime == NULL");
            return StepResult::Done;
        }
        dckbarPBTime = bar;
        if (!bar->Create(this, 223, 0, 223, 1, 0)) {
            Trace("Failed to create PBTime bar\n");
            // Cleared again so that the destructor and the code that asks for the bar treat it as
            // absent.
            dckbarPBTime = nullptr;
            return StepResult::Done;
        }
        return StepResult::Next;
    }
    case 7: {
        if (m_options.noCharts) {
            chtdlgChart = nullptr;
            return StepResult::Next;
        }
        DialogCharts* bar = m_options.chartBar ? m_options.chartBar() : nullptr;
        if (!bar) {
            Trace("chtdlgChart == NULL");
            return StepResult::Done;
        }
        chtdlgChart = bar;
        if (!bar->Create(this, 239, 0, 239, 1)) {
            Trace("Failed to create chart bar\n");
            chtdlgChart = nullptr;
            return StepResult::Done;
        }
        return StepResult::Next;
    }
    case 8:
        for (const ToolBarLayout& layout : ToolBarLayouts())
            if (QToolBar* bar = ToolBar(layout.resource)) {
                bar->setWindowTitle(QString::fromUtf8(layout.title));
                bar->setAllowedAreas(Qt::AllToolBarAreas);
            }
        if (DockingBarPBTime* bar = TimeBar()) {
            bar->setWindowTitle(QStringLiteral("Playback Time"));
            bar->ResetRange();
            // Narrows the bar to the top and bottom edges, where a horizontal slider has the width
            // of the window.
            bar->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
        }
        if (DialogCharts* bar = ChartBar()) {
            bar->setWindowTitle(QStringLiteral("Charts"));
            bar->setAllowedAreas(Qt::AllDockWidgetAreas);
        }
        return StepResult::Next;
    case 9:
        DockBars();
        return StepResult::Next;
    case 10:
        RebuildCraftMenu(1);
        // Mode 1 is the observer, which keeps a craft type of its own; every other mode takes the
        // simulation's. SelectCraft then replaces this value with the position it really selected.
        m_nSelectedCraftItem = G.mode == 1 ? G.observer_craft_type : G.sim_craft_type;
        SelectCraft(m_nSelectedCraftItem);
        BuildAirportMenu();
        // Set before the call because SelectAirport leaves the member alone when the selection is
        // refused with a negative result.
        m_nSelectedAirport = G.selected_port;
        SelectAirport(m_nSelectedAirport);
        SetConfigureMenuLabel(G.mode);
        // The start-up mode came from the settings the view read.
        SetPaneText(1, ModeName(G.mode));
        return StepResult::Next;
    default:
        return StepResult::Next;
    }
}

void CMainFrame::CreateToolBar(int resource)
{
    const ToolBarLayout* layout = FindToolBar(resource);
    // An unknown resource number makes no bar, and ToolBar then returns null for it.
    if (!layout) return;
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar%1").arg(resource));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(kButtonIconSize, kButtonIconSize));
    for (int id : layout->buttons) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        // The same action as in the menus, so enabling, check mark and handler are shared and no
        // separate button state has to be kept.
        QAction* action = Action(id);
        action->setIcon(ButtonIcon(id));
        bar->addAction(action);
        // The filter is what lets the frame hold back tool tips when the setting turns them off.
        if (QWidget* button = bar->widgetForAction(action)) button->installEventFilter(this);
    }
    // Every bar starts at the top; DockBars moves it to the side its layout names.
    addToolBar(Qt::TopToolBarArea, bar);
    m_toolBars[resource] = bar;
}

namespace {

// A status bar pane of a fixed width (or, for the message pane, whatever width is left): a text
// too long for it is shortened with an ellipsis, so that no text can widen the window.
class StatusPane : public QLabel {
public:
    // A width of 0 means the message pane, which stretches and stays visible when empty. A
    // positive width makes a pane that hides while it has no text.
    StatusPane(QWidget* parent, int width) : QLabel(parent), m_nWidth(width), m_bHideEmpty(width > 0)
    {
        // Never wider than its width, narrower only when the window is: no text sets the
        // window's least width.
        setSizePolicy(width > 0 ? QSizePolicy::Maximum : QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Starts hidden because its text is empty. SetFullText returns early for an unchanged
        // text, so it would not hide the pane for a first empty one.
        if (width > 0) setVisible(false);
    }
    QSize sizeHint() const override { return {m_nWidth, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    void SetFullText(const QString& text)
    {
        // Panes may be set again and again with the same text; this spares the layout and the
        // repaint.
        if (text == m_full) return;
        // The full text is kept apart from the label's shortened one. PaneText returns this one,
        // so comparing pane texts works however narrow the pane is.
        m_full = text;
        Elide();
        // A pane with nothing to say leaves its room to the message pane.
        if (m_bHideEmpty) setVisible(!m_full.isEmpty());
    }
    const QString& FullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Shortened anew from the full text, so a pane that grows gets back the words it had lost.
        Elide();
    }

private:
    void Elide()
    {
        const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, contentsRect().width()));
        setText(shown);
        // The whole text is offered as a tip only while part of it is cut off.
        setToolTip(shown == m_full ? QString() : m_full);
    }
    QString m_full;
    int m_nWidth;
    bool m_bHideEmpty;
};

}  // namespace

void CMainFrame::CreateStatusBar()
{
    m_pStatusBar = new QStatusBar(this);
    setStatusBar(m_pStatusBar);
    // Panes 1 to 5 are as wide as their longest usual text ("speed = +10.000000", "Frame Rate:
    // 100.0 Hz"), and never narrower than 100 pixels.
    const int width = std::max(100, m_pStatusBar->fontMetrics().horizontalAdvance(QStringLiteral("speed = +10.000000")) + 8);
    // Pane 0 takes the free width on the left and the other five stand on the right as permanent
    // widgets. The place in m_panes is the pane number used by SetPaneText and PaneText.
    for (int i = 0; i < 6; ++i) {
        auto* pane = new StatusPane(m_pStatusBar, i == 0 ? 0 : width);
        if (i == 0)
            m_pStatusBar->addWidget(pane, 1);
        else
            m_pStatusBar->addPermanentWidget(pane);
        m_panes.push_back(pane);
    }
    SetPaneText(0, IdleMessage());
    // A first value, which step 10 replaces with the name of the mode really set. It stays if
    // creation ends before that.
    SetPaneText(1, QStringLiteral("Simulation"));
}

void CMainFrame::SetIdleMessage(const QString& text)
{
    if (text == m_idleMessage) return;
    // Asked before the message changes, as afterwards the pane could no longer be compared with
    // the old one. If a command's prompt is showing there, it is left alone and the new message
    // appears when the prompt goes.
    const bool idle = PaneText(0) == IdleMessage();
    m_idleMessage = text;
    if (idle) SetPaneText(0, IdleMessage());
    ShowTitle();
}

void CMainFrame::SetDocumentTitle(const QString& title)
{
    m_documentTitle = title;
    ShowTitle();
}

void CMainFrame::ShowTitle()
{
    // An idle message "A" and a document title "B" give "A - B"; without an idle message the title
    // is just "B".
    const QString title = m_idleMessage.isEmpty() ? m_documentTitle : m_idleMessage + QStringLiteral(" - ") + m_documentTitle;
    if (title != windowTitle()) setWindowTitle(title);
}

void CMainFrame::DockBars()
{
    // The order counts on the right side, where 156, 147 and 155 all go: with a break before 147
    // and another before 155 they form three columns.
    for (int resource : {153, 156, 147, 151, 155}) {
        const ToolBarLayout* layout = FindToolBar(resource);
        QToolBar* bar = ToolBar(resource);
        if (!bar) continue;
        // Bars on one side stand in columns of their own, so that none overflows the window.
        if (resource == 147 || resource == 155) addToolBarBreak(layout->side);
        // The bar is already in the window from CreateToolBar; adding it again moves it.
        addToolBar(layout->side, bar);
    }
    DockingBarPBTime* timeBar = TimeBar();
    DialogCharts* chartBar = ChartBar();
    if (timeBar) addDockWidget(Qt::BottomDockWidgetArea, timeBar);
    if (chartBar) addDockWidget(Qt::BottomDockWidgetArea, chartBar);
    // Shown together, the time bar lies across the charts' top: its slider keeps its height and
    // the charts get the rest, never a column beside it.
    if (timeBar && chartBar) {
        // Both bars must already be docked: the split divides the time bar's space and puts the
        // charts in the lower part.
        splitDockWidget(timeBar, chartBar, Qt::Vertical);
        // The time bar shown beside the charts takes its room from the view, not from them.
        connect(timeBar, &QDockWidget::visibilityChanged, chartBar, [chartBar](bool visible) {
            if (visible && chartBar->isVisible()) chartBar->TakeDockedSize();
        });
    }
    // The saved layout names both dialog bars; without them it would not fit.
    if (timeBar && chartBar) RestoreBarState();
    // Hidden after the layout is restored, since a restored layout can show them. Both bars thus
    // start hidden whatever was saved, until they are shown later.
    if (timeBar) timeBar->hide();
    if (chartBar) chartBar->hide();
}

QToolBar* CMainFrame::ToolBar(int resource) const
{
    auto it = m_toolBars.find(resource);
    return it == m_toolBars.end() ? nullptr : it->second;
}

// ---- menus -------------------------------------------------------------------------------------

void CMainFrame::BuildMenus()
{
    auto add = [this](QMenu* menu, std::initializer_list<int> ids) {
        // An id of 0 stands for a separator, as in the tool-bar table.
        for (int id : ids) {
            if (id == 0) {
                menu->addSeparator();
                continue;
            }
            menu->addAction(Action(id));
        }
    };
    auto popup = [this](QMenu* parent, const char* title) {
        // Without a parent menu the new one goes into the menu bar.
        QMenu* menu = parent ? parent->addMenu(QString::fromUtf8(title)) : menuBar()->addMenu(QString::fromUtf8(title));
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            // Before the update, because it may replace the aircraft items, and the new ones then
            // get their check mark in the same pass.
            OnInitMenuPopup(menu);
            UpdateCommandStates();
        });
        // Keys belong to the view again once the menus are closed (Escape would otherwise leave
        // them with the menu bar); a dialog the menu opened keeps them while it is up.
        connect(menu, &QMenu::aboutToHide, this, [this] {
            // While aboutToHide is being sent the menu is still the active popup. The zero timer
            // puts the test off until the event loop runs, when another menu or a dialog opened by
            // the command can be seen.
            QTimer::singleShot(0, this, [this] {
                if (m_pView && !QApplication::activePopupWidget() && !QApplication::activeModalWidget() &&
                    isActiveWindow())
                    m_pView->setFocus(Qt::OtherFocusReason);
            });
        });
        return menu;
    };

    QMenu* file = popup(nullptr, "&File");
    add(popup(file, "Global Setup"), {ID_GLOBAL_OPEN, ID_GLOBAL_SAVE, ID_GLOBAL_SAVE_AS});
    add(popup(file, "Simulation Init"), {ID_SIM_OPEN, ID_SIM_SAVE, ID_SIM_SAVE_AS});
    add(popup(file, "Playback Init"), {ID_PLY_OPEN, ID_PLY_SAVE, ID_PLY_SAVE_AS});
    add(popup(file, "Simulation with Playback Init"), {ID_SIMPLY_OPEN, ID_SIMPLY_SAVE, ID_SIMPLY_SAVE_AS});
    add(file, {0, ID_PROPERTIES, 0, kIdExit});

    add(popup(nullptr, "&Mode"), {ID_START, ID_STOP, 0, ID_NETWORK, 0, ID_MODE_OBSERVER, ID_MODE_SIMULATION,
                                  ID_MODE_MODEL, ID_MODE_ZIROZUDBACK, ID_MODE_PLAYBACK});

    QMenu* configure = popup(nullptr, "Configure");
    add(configure, {ID_CONFIGURE_SIMULATION, ID_CONFIGURE_PLAYBACK, ID_CONFIGURE_CHARTS, ID_CONFIGURE_JOYSTICK,
                    ID_CONFIGURE_NETWORKING, ID_CONFIGURE_RENDERING, ID_CONFIGURE_VIDEO, ID_FEET_TO_LONGITUDE, 0});
    add(popup(configure, "&Environment"),
        {ID_VISIBILITY, ID_TERRAIN_DETAIL, ID_EXAGGERATION, ID_LIGHTING, ID_CLIP_NEAR, ID_OBJECT_SCALE});
    add(configure, {ID_HUD_PROPERTIES});

    QMenu* initialize = popup(nullptr, "Initialize");
    // Kept as a member because the airport items are appended later, after the heading and
    // separator added here. The aircraft menu works the same way.
    m_pAirportMenu = popup(initialize, "Airport");
    add(m_pAirportMenu, {ID_AIRPORT_HEADING, 0});
    m_pAircraftMenu = popup(initialize, "Aircraft Image");
    add(m_pAircraftMenu, {ID_AIRCRAFT_HEADING, ID_RELOAD_CRAFT, 0});
    add(initialize, {ID_AIRCRAFT_STATE});

    add(popup(nullptr, "&Cameras"),
        {ID_HELMVIEW, ID_ORBITVIEW_FIXED, ID_ORBITVIEW_VARYING, ID_TRAILVIEW, ID_PYLONVIEW, 0, ID_ADJUST_CAMERAS});
    add(popup(nullptr, "Indicators"),
        {ID_HUD, ID_CHARTS, ID_VELOCITY_VECTOR, 0, ID_SHOW_FLIGHT_PATH, ID_GENERATE_FLIGHT_PATH, ID_SHOW_RIBBONS,
         ID_GENERATE_RIBBONS, 0, ID_BODY_AXES, ID_STABILITY_AXES, ID_EARTH_AXES, 0, ID_GAUGES, ID_HUD_CROSS_HAIRS});
    add(popup(nullptr, "Toolbars"), {ID_BAR_START, ID_BAR_CAMERAS, ID_BAR_INDICATORS, ID_BAR_PLAYBACK, ID_BAR_VIDEO,
                                     ID_BAR_STATUS, 0, ID_PLAYBACK_TIME});
    add(popup(nullptr, "&Help"), {kIdMessages, 0, kIdManual, kIdChartsHelp, 0, kIdAbout});

    // Commands no menu or button carries still answer to their ids.
    for (int id : {ID_MODE_DISTRIBUTED, ID_NOTHING, ID_SIMULATION_ID}) Action(id);
}

QAction* CMainFrame::Action(int id)
{
    // A reference to the map's slot, which is created empty on first use and filled below, so
    // later calls with this id return the same action.
    QAction*& action = m_commands[id];
    if (action) return action;
    action = new QAction(MenuText(id), this);
    // Stays disabled until an update pass finds a handler and a rule that allows it.
    action->setEnabled(false);
    QString prompt;
    auto it = Prompts().find(id);
    if (it != Prompts().end()) prompt = QString::fromUtf8(it->second);
    else prompt = PromptFromMenuText(MenuText(id));
    if (!prompt.isEmpty()) {
        action->setStatusTip(prompt);
        action->setToolTip(prompt);
        // A command without a menu item is named by its prompt.
        if (action->text().isEmpty()) action->setText(prompt);
    }
    connect(action, &QAction::triggered, this, [this, id] {
        // Looked up at each trigger and not captured, so the handler can be set after the action
        // is made or be replaced. It is called in place inside the map, so a handler must not
        // remove or replace its own entry while it runs.
        auto handler = m_handlers.find(id);
        if (handler != m_handlers.end() && handler->second) handler->second();
        UpdateCommandStates();
    });
    return action;
}

void CMainFrame::SetHandler(int id, std::function<void()> handler)
{
    // Makes sure the command has an action even when no menu or button carries it, since
    // RunCommand and the update pass work through actions.
    Action(id);
    m_handlers[id] = std::move(handler);
}

QAction* CMainFrame::AddCommand(int id, const QString& text, std::function<void()> handler, bool checkable)
{
    QAction* action = Action(id);
    // Replaces the text Action took from the tables; for an id in neither table this is its first
    // text.
    action->setText(text);
    action->setCheckable(checkable);
    m_handlers[id] = std::move(handler);
    return action;
}

QAction* CMainFrame::CommandAction(int id) const
{
    auto it = m_commands.find(id);
    return it == m_commands.end() ? nullptr : it->second;
}

bool CMainFrame::HasHandler(int id) const
{
    auto it = m_handlers.find(id);
    // An entry holding an empty function counts as no handler.
    return it != m_handlers.end() && it->second;
}

void CMainFrame::RunCommand(int id)
{
    QAction* action = CommandAction(id);
    if (!action) return;
    // The state of the last idle pass may be stale: ask the rule now.
    UpdateCommandStates();
    // An id without an action, or one its rule disables at this moment, is dropped without a
    // message.
    if (action->isEnabled()) action->trigger();
}

void CMainFrame::Requeue(int id)
{
    // With the frame as context the timer is dropped if the frame goes first. The handler is
    // called directly, not through trigger, so the action's check mark is not flipped a second
    // time. If the lock is still taken, the handler queues itself again.
    QTimer::singleShot(kRequeueMs, this, [this, id] {
        auto handler = m_handlers.find(id);
        if (handler != m_handlers.end() && handler->second) handler->second();
    });
}

void CMainFrame::RegisterFrameCommands()
{
    // Functions and not pointers, because this runs before OnCreate and neither the tool bars nor
    // the status bar exist yet. Each is looked up when its command runs.
    const std::pair<int, std::function<QWidget*()>> bars[] = {
        {ID_BAR_START, [this] { return static_cast<QWidget*>(ToolBar(153)); }},
        {ID_BAR_CAMERAS, [this] { return static_cast<QWidget*>(ToolBar(147)); }},
        {ID_BAR_INDICATORS, [this] { return static_cast<QWidget*>(ToolBar(151)); }},
        {ID_BAR_PLAYBACK, [this] { return static_cast<QWidget*>(ToolBar(155)); }},
        {ID_BAR_VIDEO, [this] { return static_cast<QWidget*>(ToolBar(156)); }},
        {ID_BAR_STATUS, [this] { return static_cast<QWidget*>(m_pStatusBar); }},
    };
    // The function is copied into the handler, as the array ends with this method. ToggleBar
    // ignores a bar that was not made.
    for (const auto& [id, bar] : bars) SetHandler(id, [this, bar = bar] { ToggleBar(bar()); });

    // An empty handler still counts as one, so the command has something to run and does nothing.
    SetHandler(ID_NOTHING, [] {});
    SetHandler(ID_RELOAD_CRAFT, [this] {
        if (m_pView) m_pView->ReloadGeometries();
        // Forced, so that the menu is built again after the geometries are reloaded.
        RebuildCraftMenu(1);
    });
    // Goes through closeEvent like the window's own close button, so a running simulation is
    // stopped and an unsaved recording is asked about.
    SetHandler(kIdExit, [this] { close(); });
    SetHandler(kIdMessages, [] {
        if (CSkerrowApp* app = theApp()) app->OnMessages();
    });
    // Checkable so that ApplyRule can mark it while the Messages window is visible.
    Action(kIdMessages)->setCheckable(true);
    SetHandler(kIdAbout, [] {
        if (CSkerrowApp* app = theApp()) app->OnAppAbout();
    });
}

void CMainFrame::RegisterViewCommands()
{
    CSkerrowView* view = m_pView;
    // Commands that walk the craft list come back when the tick holds the world lock.
    auto locked = [this](int id, std::function<bool()> run) {
        // A result of false means the world lock was not free. The command's own id is then
        // queued, which runs this same handler after kRequeueMs, and so on until run returns true.
        SetHandler(id, [this, id, run] {
            if (!run()) Requeue(id);
        });
    };

    SetHandler(ID_START, [view] { view->OnStart(); });
    SetHandler(ID_STOP, [view] { view->OnStop(); });
    SetHandler(ID_NETWORK, [view] { view->OnNetwork(); });
    SetHandler(ID_MODE_OBSERVER, [view] { view->OnModeObserver(); });
    SetHandler(ID_MODE_SIMULATION, [view] { view->OnModeSimulation(); });
    SetHandler(ID_MODE_MODEL, [view] { view->OnModeModel(); });
    SetHandler(ID_MODE_ZIROZUDBACK, [view] { view->OnModeZirOzudback(); });
    SetHandler(ID_MODE_PLAYBACK, [view] { view->OnModePlayback(); });

    locked(ID_HELMVIEW, [view] { return view->OnHelmview(); });
    locked(ID_ORBITVIEW_FIXED, [view] { return view->OnOrbitviewFixed(); });
    locked(ID_ORBITVIEW_VARYING, [view] { return view->OnOrbitviewVarying(); });
    locked(ID_TRAILVIEW, [view] { return view->OnTrailview(); });
    locked(ID_PYLONVIEW, [view] { return view->OnPylonview(); });
    for (int id : {ID_CAMERA_UP, ID_CAMERA_DOWN, ID_CAMERA_LEFT, ID_CAMERA_RIGHT, ID_CAMERA_NEARER, ID_CAMERA_FARTHER})
        locked(id, [view, id] { return view->OnCameraStep(id); });

    SetHandler(ID_HUD, [view] { view->OnHud(); });
    SetHandler(ID_HUD_CROSS_HAIRS, [view] { view->OnHudCrossHairs(); });
    SetHandler(ID_CHARTS, [view] { view->OnCharts(); });
    SetHandler(ID_GAUGES, [view] { view->OnGauges(); });
    for (int id : {ID_VELOCITY_VECTOR, ID_BODY_AXES, ID_STABILITY_AXES, ID_EARTH_AXES})
        SetHandler(id, [view, id] { view->OnOverlay(id); });
    for (int id : {ID_SHOW_FLIGHT_PATH, ID_SHOW_RIBBONS}) locked(id, [view, id] { return view->OnShowTrail(id); });
    for (int id : {ID_GENERATE_FLIGHT_PATH, ID_GENERATE_RIBBONS})
        locked(id, [view, id] { return view->OnGenerateTrail(id); });

    // This list must agree with IsDialogCommand. An id added here alone would be enabled without
    // asking whether the view has its dialog.
    for (int id : {ID_ADJUST_CAMERAS, ID_VISIBILITY, ID_TERRAIN_DETAIL, ID_EXAGGERATION, ID_LIGHTING, ID_CLIP_NEAR,
                   ID_OBJECT_SCALE, ID_HUD_PROPERTIES, ID_SIMULATION_ID})
        SetHandler(id, [view, id] { view->OnDialogToggle(id); });

    for (int id : {ID_PB_BEGIN, ID_PB_END, ID_PB_FORWARD, ID_PB_FASTER, ID_PB_SLOWER, ID_PB_SLOWMO_UP,
                   ID_PB_SLOWMO_DOWN, ID_PB_STEP_FORWARD, ID_PB_STEP_BACK, ID_PB_PAUSE})
        SetHandler(id, [view, id] { view->OnTransport(id); });
    SetHandler(ID_PB_LOOP, [view] { view->OnPlaybackLoop(); });
    SetHandler(ID_PLAYBACK_TIME, [view] { view->OnPlaybackTime(); });
    SetHandler(ID_RECORD, [view] { view->OnRecord(); });
    SetHandler(ID_PAUSE_SIMULATION, [view] { view->OnPauseSimulation(); });
    SetHandler(ID_VIDEO_CAPTURE, [view] { view->OnVideoCapture(); });
    SetHandler(ID_VIDEO_PAUSE, [view] { view->OnVideoPause(); });
    SetHandler(ID_VIDEO_ONE_FRAME, [view] { view->OnVideoOneFrame(); });
    SetHandler(ID_VIDEO_ONE_SECOND, [view] { view->OnVideoOneSecond(); });

    SetHandler(kIdManual, [view] { view->OnHelpManual(); });
    SetHandler(kIdChartsHelp, [view] { view->OnHelpCharts(); });
}

// ---- update rules ------------------------------------------------------------------------------

uint32_t CMainFrame::CommandFeatures() const
{
    // Before step 1 there is no view, and the rules then see no features at all.
    if (!m_pView) return 0;
    return m_pView->CommandFeatures() | m_pView->ConfigCommandFeatures();
}

uint32_t CMainFrame::ShownBars() const
{
    uint32_t bars = 0;
    const std::pair<int, QWidget*> list[] = {
        {kBarStart, ToolBar(153)},    {kBarCameras, ToolBar(147)}, {kBarIndicators, ToolBar(151)},
        {kBarPlayback, ToolBar(155)}, {kBarVideo, ToolBar(156)},   {kBarStatus, m_pStatusBar},
    };
    // isHidden tells whether the bar itself was hidden, not whether it can be seen now, so a bar
    // still counts as shown while the main window is minimised or not yet shown. A bar that does
    // not exist counts as not shown.
    for (const auto& [bit, bar] : list)
        if (bar && !bar->isHidden()) bars |= 1u << bit;
    return bars;
}

bool CMainFrame::Available(int id) const
{
    // The rule says whether a command makes sense now; this says whether it can be carried out at
    // all. ApplyRule needs both.
    if (!HasHandler(id)) return false;
    if (IsDialogCommand(id)) return m_pView && m_pView->HasDialog(id);
    return true;
}

void CMainFrame::ApplyRule(int id, QAction* action, const CommandState& state)
{
    // Cases are tried in turn: a command with a rule of its own, an item of the aircraft list, an
    // item of the airport list, and last a plain command, which is enabled when it has a handler.
    const CommandUi ui = CommandUpdate(id, state);
    if (ui.known) {
        action->setEnabled(ui.enabled && Available(id));
        if (ui.checkable) {
            // Must come before setChecked, which has no effect on an action that is not checkable.
            action->setCheckable(true);
            // Changing the mark from code does not emit triggered, so this refresh does not run
            // the command.
            action->setChecked(ui.checked);
        }
        return;
    }
    // With three aircraft the range is kFirstCraftItemId up to and including kFirstCraftItemId +
    // 2. The count has to match the items in the menu, which is why RebuildCraftMenu sets it right
    // after replacing them.
    if (id >= kFirstCraftItemId && id < kFirstCraftItemId + m_nCraftItems) {
        action->setEnabled(true);
        // A click flips the clicked item's mark by itself. Setting every item from the stored
        // selection afterwards leaves one mark, on the item really selected.
        action->setChecked(id - kFirstCraftItemId == m_nSelectedCraftItem);
        return;
    }
    if (id >= kFirstAirportItemId && id < kFirstAirportItemId + m_nAirportItems) {
        action->setEnabled(true);
        action->setChecked(id - kFirstAirportItemId == m_nSelectedAirport);
        return;
    }
    action->setEnabled(HasHandler(id));
    if (id == kIdMessages) action->setChecked(theApp() && theApp()->MessagesVisible());
}

void CMainFrame::UpdateCommandStates()
{
    CommandState state;
    // The value the rules see while there is no view to fill the state in.
    state.commandMask = 0;
    if (m_pView) {
        // The START rule also renews the title and the status line.
        m_pView->OnUpdateStart();
        m_pView->FillCommandState(state);
        // The observer rule keeps the observer poll timer.
        const int poll = ObserverPollAction(G.mode, m_pView->ObserverPollRunning());
        // A positive answer starts the timer, a negative one stops it, and 0 leaves it as it is,
        // so the timer is not restarted on each pass.
        if (poll != 0) m_pView->SetObserverPoll(poll > 0);
    }
    state.features = CommandFeatures();
    state.shownBars = ShownBars();
    // ApplyRule changes the actions but adds and removes no entries, which this loop over the map
    // relies on.
    for (const auto& [id, action] : m_commands) ApplyRule(id, action, state);
}

// ---- bars and buttons --------------------------------------------------------------------------

void CMainFrame::ToggleBar(QWidget* bar)
{
    // Uses isHidden as ShownBars does, so the toggle and the menu's check mark agree even when the
    // window itself is not visible.
    if (bar) bar->setVisible(bar->isHidden());
}

void CMainFrame::SetButton(int id, int state)
{
    // An immediate change for the user to see. For a command whose rule carries a check mark, the
    // next update pass sets it again from that rule.
    if (QAction* action = CommandAction(id)) {
        action->setCheckable(true);
        action->setChecked(state != 0);
    }
}

void CMainFrame::SetRunButtons(bool running)
{
    // START and STOP are set as opposites: running pushes START and releases STOP.
    SetStartButton(ID_START, running ? 1 : 0);
    SetStartButton(ID_STOP, running ? 0 : 1);
}

void CMainFrame::UpdateCameraButtons(int id)
{
    const int cameras[] = {ID_HELMVIEW, ID_ORBITVIEW_FIXED, ID_ORBITVIEW_VARYING, ID_TRAILVIEW, ID_PYLONVIEW};
    // An id that is none of the five cameras shows the helm view as pushed.
    int pushed = ID_HELMVIEW;
    for (int camera : cameras)
        if (camera == id) pushed = id;
    // All five are set, so the camera that was pushed before is released.
    for (int camera : cameras) SetButton(camera, camera == pushed);
    // The steps follow the camera until the next idle pass asks their rules.
    const bool orbit = pushed == ID_ORBITVIEW_FIXED || pushed == ID_ORBITVIEW_VARYING;
    for (int step : {ID_CAMERA_UP, ID_CAMERA_DOWN, ID_CAMERA_LEFT, ID_CAMERA_RIGHT})
        if (QAction* action = CommandAction(step)) action->setEnabled(orbit && HasHandler(step));
    // Nearer and farther work with every camera but the helm view. With ID_TRAILVIEW, for example,
    // these two are enabled while up, down, left and right are not.
    for (int step : {ID_CAMERA_NEARER, ID_CAMERA_FARTHER})
        if (QAction* action = CommandAction(step)) action->setEnabled(pushed != ID_HELMVIEW && HasHandler(step));
}

void CMainFrame::SetPaneText(int pane, const QString& text)
{
    // A pane number outside the list is ignored, which also covers calls made before step 5 has
    // created the panes. The cast below holds because CreateStatusBar adds nothing but StatusPane
    // objects.
    if (pane >= 0 && pane < static_cast<int>(m_panes.size()))
        static_cast<StatusPane*>(m_panes[static_cast<size_t>(pane)])->SetFullText(text);
}

QString CMainFrame::PaneText(int pane) const
{
    if (pane < 0 || pane >= static_cast<int>(m_panes.size())) return QString();
    return static_cast<StatusPane*>(m_panes[static_cast<size_t>(pane)])->FullText();
}

// ---- modes -------------------------------------------------------------------------------------

QString CMainFrame::ModeName(int mode)
{
    // These numbers are the values of G.mode; 1 and 5 are also tested by number elsewhere in the
    // frame.
    switch (mode) {
    case 0: return QStringLiteral("Distributed Simulation");
    case 1: return QStringLiteral("Observer");
    case 2: return QStringLiteral("Simulation");
    case 3: return QStringLiteral("Modeling");
    case 4: return QStringLiteral("Simulation/Playback");
    case 5: return QStringLiteral("Playback");
    // An unknown mode gives an empty name, and the mode pane then hides itself.
    default: return QString();
    }
}

void CMainFrame::SwitchMode(int mode)
{
    // Written before the menu is rebuilt, because what the aircraft menu lists depends on the
    // mode.
    G.mode = mode;
    SetPaneText(1, ModeName(mode));
    RebuildCraftMenu(1);
    // Playback leaves the craft and airport selections as they were.
    if (mode != 5) {
        // The same choice of craft type as in creation step 10; a change to one belongs in the
        // other.
        SelectCraft(mode == 1 ? G.observer_craft_type : G.sim_craft_type);
        m_nSelectedAirport = G.selected_port;
        SelectAirport(m_nSelectedAirport);
    }
    SetConfigureMenuLabel(G.mode);
}

void CMainFrame::SetModelingMode() { SwitchMode(3); }
void CMainFrame::SetObserverMode() { SwitchMode(1); }
void CMainFrame::SetPlaybackMode() { SwitchMode(5); }
void CMainFrame::SetZirOzudbackMode() { SwitchMode(4); }
void CMainFrame::SetSimulationMode() { SwitchMode(2); }

void CMainFrame::SetConfigureMenuLabel(int mode)
{
    // One command serves both cases, so only its text changes: "Playback Blocks" in mode 5 and
    // "Simulation" otherwise.
    if (QAction* action = CommandAction(ID_CONFIGURE_SIMULATION))
        action->setText(mode == 5 ? QStringLiteral("Playback Blocks") : QStringLiteral("Simulation"));
}

// ---- aircraft and airport menus ----------------------------------------------------------------

void CMainFrame::ReplaceItems(QMenu* menu, std::vector<QAction*>& items, std::vector<int>& ids, int firstId,
                              const std::vector<std::string>& texts, const std::function<void(int)>& choose)
{
    // The old actions must leave m_commands before new ones are added. The ids are used again, and
    // Action would otherwise return an old action that is about to be deleted.
    for (QAction* action : items) {
        for (auto it = m_commands.begin(); it != m_commands.end(); ++it)
            if (it->second == action) {
                // The handler goes first because its id is read through the iterator, which the
                // next erase makes invalid; for the same reason the loop ends there.
                m_handlers.erase(it->first);
                m_commands.erase(it);
                break;
            }
        if (menu) menu->removeAction(action);
        // Deleted later and not at once, since this can run from the menu's own aboutToShow
        // signal, while Qt is still working with the menu.
        action->deleteLater();
    }
    items.clear();
    ids.clear();
    for (size_t i = 0; i < texts.size(); ++i) {
        // Ids run on from firstId while the position counts from 0: the third text gets firstId +
        // 2 and calls choose with 2.
        const int id = firstId + static_cast<int>(i);
        const int position = static_cast<int>(i);
        QAction* action = AddCommand(id, QString::fromStdString(texts[i]), [choose, position] { choose(position); }, true);
        // Action creates it disabled; enabled here, the item can be chosen before the next update
        // pass.
        action->setEnabled(true);
        if (menu) menu->addAction(action);
        items.push_back(action);
        ids.push_back(id);
    }
}

void CMainFrame::RebuildCraftMenu(int force)
{
    const CraftMenuBuild build = BuildCraftMenu(force);
    if (build.retry) {
        // Observer mode reads the craft list: come back when the tick has let go of it.
        if (!m_bCraftMenuRetry) {
            // Keeps one timer pending however often the method is called while the craft list is
            // in use.
            m_bCraftMenuRetry = true;
            QTimer::singleShot(kRequeueMs, this, [this, force] {
                // Cleared before the new attempt, which may find the list in use again and must be
                // able to set another timer.
                m_bCraftMenuRetry = false;
                RebuildCraftMenu(force);
            });
        }
        return;
    }
    // Nothing has changed, so the present items and their actions stay.
    if (!build.rebuilt) return;
    ReplaceItems(m_pAircraftMenu, m_craftItems, m_craftItemIds, kFirstCraftItemId, build.items,
                 [this](int position) { SelectCraft(position); });
    // ApplyRule uses this count to tell which ids belong to aircraft items.
    m_nCraftItems = static_cast<int>(m_craftItems.size());
}

void CMainFrame::BuildAirportMenu()
{
    // The leading colons call the free function that returns the airport texts; without them the
    // name would mean this method.
    ReplaceItems(m_pAirportMenu, m_airportItems, m_airportItemIds, kFirstAirportItemId, ::BuildAirportMenu(),
                 [this](int index) { SelectAirport(index); });
    m_nAirportItems = static_cast<int>(m_airportItems.size());
}

// The position that comes back, not the one asked for, gets the check mark.
void CMainFrame::SelectCraft(int position) { m_nSelectedCraftItem = SelectCraftItem(position); }

void CMainFrame::SelectAirport(int index)
{
    const int used = SelectAirportItem(index);
    // A negative answer means nothing was selected, and the mark stays on the previous airport.
    if (used >= 0) m_nSelectedAirport = used;
}

void CMainFrame::OnInitMenuPopup(QMenu* menu)
{
    // The other menus have fixed items or, like the airport list, are filled elsewhere, so opening
    // them needs no work here.
    if (!menu || menu != m_pAircraftMenu) return;
    // The entity upkeep walks the craft list the tick changes: never wait for it here.
    std::unique_lock<std::recursive_mutex> lock(WorldLock(), std::try_to_lock);
    if (!lock.owns_lock()) {
        // The menu opens with its present items, and the update is tried again after kRequeueMs
        // until the lock is free.
        QTimer::singleShot(kRequeueMs, this, [this] { OnInitMenuPopup(m_pAircraftMenu); });
        return;
    }
    // The upkeep comes first so that the menu shows its result. The lock is held until the method
    // returns, which keeps the tick from changing the list between the two.
    zephro_dbm_update();
    RebuildCraftMenu(0);
}

// ---- window events -----------------------------------------------------------------------------

bool CMainFrame::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        // Prompts go to pane 0 and not to the status bar's own message, which would cover the
        // pane. An empty tip means the pointer has left the command, and the idle message comes
        // back. Returning true keeps the base class from handling it as well.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        SetPaneText(0, tip.isEmpty() ? IdleMessage() : tip);
        return true;
    }
    return CPersistentFrame::event(event);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the tip before the button sees it. The filter is installed on the
    // tool-bar buttons by CreateToolBar.
    if (event->type() == QEvent::ToolTip && !m_bToolTips) return true;
    return CPersistentFrame::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The steps below have an order: the run ends first, then the recording is settled, then the
    // terrain is freed. Each early return ignores the event and leaves the window open; two of
    // them also ask for the close again by timer.
    if (m_pView && m_pView->IsRunning()) {
        m_pView->OnStop();
        // OnStop can return with the run still going, so it is asked again and not taken as done.
        if (m_pView->IsRunning()) {
            // A tick still holds the world: the terrain may not go before the run has ended.
            event->ignore();
            QTimer::singleShot(kRequeueMs, this, [this] { close(); });
            return;
        }
    }
    if (m_bAskingAtClose) {
        // A close asked for while the user is being asked (a signal's): the answer decides.
        event->ignore();
        QTimer::singleShot(kRequeueMs, this, [this] { close(); });
        return;
    }
    if (CCodeBlocks* blocks = m_pView ? m_pView->GetCodeBlocks() : nullptr) {
        // A recording whose write failed: the user chooses, or, at the end a signal asked for
        // (nobody may be there to answer, and boxes only reach the log), it goes to a new file.
        const auto endingOnSignal = [] { return theApp() && theApp()->IsEndingOnSignal(); };
        if (!endingOnSignal()) {
            // Asking can show a box with an event loop of its own, through which a second close
            // may arrive here. The flag sends that one to the retry above, so the question is not
            // put twice.
            m_bAskingAtClose = true;
            const bool keep = blocks->KeepUnsavedRecording(false);
            m_bAskingAtClose = false;
            // False means the user wants to stay, so the close is given up without a retry. If an
            // ending signal came while the box was up, that answer no longer counts and the close
            // goes on.
            if (!keep && !endingOnSignal()) {
                event->ignore();
                return;
            }
        }
        // Asked again and not taken from the test above, since the signal may have come during the
        // question. The recording is then kept without asking anyone.
        if (endingOnSignal()) blocks->KeepUnsavedRecording(true);
    }
    // Placed after every return that keeps the window open: freed any earlier, the terrain would
    // be gone from a window the user goes on working in.
    zephro_terrain_free();
    CPersistentFrame::closeEvent(event);
    // Exit ends the program, whatever other windows are open; the view saves the settings as the
    // program object lets it go.
    if (event->isAccepted() && theApp()) QCoreApplication::quit();
}
