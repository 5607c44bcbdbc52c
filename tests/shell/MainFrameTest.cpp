// The main frame on a real (offscreen) Qt platform, over a copy of the demo data: its creation
// steps, the menus and bars that carry every command, the idle pass, commands queued again
// while the tick holds the world, and the aircraft and airport menus.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QToolBar>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "shell/CommandRules.h"
#include "shell/CraftMenuModel.h"
#include "shell/DockingBarPBTime.h"
#include "shell/MainFrame.h"
#include "shell/ViewDialogs.h"
#include "shell/SkerrowView.h"
#include "support/OffscreenQtApp.h"
#include "support/ScratchDir.h"
#include "world/EntityDatabase.h"
#include "scene/Ports.h"
#include "scene/Terrain.h"
#include "world/GlobalState.h"

namespace fs = std::filesystem;

namespace {

// The names must be in place before a default-constructed QSettings is used, since that
// constructor takes its organization and application from them; SetUp therefore calls this before
// it touches the settings.
QApplication& App()
{
    QApplication& app = testsupport::OffscreenQtApp();
    QCoreApplication::setOrganizationName("TovrekTest");
    QCoreApplication::setApplicationName("MainFrameTest");
    return app;
}

void Pump(int ms) { testsupport::PumpEvents(ms); }

// Runs the event loop of the calling thread until done() holds or ms have passed. The condition is
// asked once more after the loop, so one that comes true in the last pass still counts, and a ms
// of 0 still gives one check. False means the time ran out.
template <class Done>
bool PumpUntil(Done done, int ms = 2000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Gives other threads a turn between passes, so that a wait for one of them does not spin.
        QThread::msleep(1);
    }
    return done();
}

// Every action a menu of the menu bar holds, sub-menus included.
void CollectMenuActions(QMenu* menu, std::set<QAction*>& out)
{
    for (QAction* action : menu->actions()) {
        // An action that opens a sub-menu stands for its contents and is not collected itself. The
        // set keeps one entry for an action that appears in several menus.
        if (action->menu()) CollectMenuActions(action->menu(), out);
        else if (!action->isSeparator()) out.insert(action);
    }
}

std::set<QAction*> MenuActions(CMainFrame& frame)
{
    std::set<QAction*> out;
    for (QAction* top : frame.menuBar()->actions())
        if (top->menu()) CollectMenuActions(top->menu(), out);
    return out;
}

// Compares the title exactly and returns null when no top-level entry matches, so callers assert
// on the result before using it.
QMenu* TopMenu(CMainFrame& frame, const QString& title)
{
    for (QAction* top : frame.menuBar()->actions())
        if (top->text() == title) return top->menu();
    return nullptr;
}

// A copy of the demo data as the working directory, and settings of the test's own.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(settingsDir.isValid());
        // Format and path go first: they apply to QSettings objects made afterwards. With both
        // set, the frame's default settings land in this test's temporary directory and not in the
        // user's own.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        QSettings().clear();
        data = scratch.Path() + "/data";
        fs::copy(TOVREK_DATA_DIR, data, fs::copy_options::recursive);
        // The temporary stream replaces any copied file of this name and is closed at the end of
        // the statement, so the file is finished on disk before a frame is built.
        std::ofstream(data / "models" / "modelcap.txt") << "";
        // The old directory is kept before the move because relative paths resolve inside the copy
        // from here on.
        before = fs::current_path();
        fs::current_path(data);
    }
    void TearDown() override
    {
        // Leaving the copy comes first: the scratch directory is removed when the fixture's
        // members are destroyed, after this method, and some platforms refuse to remove a
        // process's working directory.
        fs::current_path(before);
        // These two calls also run after a test has closed its frame or called Finish, so both
        // have to cope with having nothing left to free.
        zephro_terrain_free();
        ports_free_parse();
    }

    // The program starts once per process; a test that starts several views closes each one
    // (which frees the terrain) and returns the airport compiler's tables the start-up keeps in G.
    static void Finish(CMainFrame& frame)
    {
        frame.close();
        ports_free_parse();
    }

    // Both factories hand out an object the caller owns, or null to play the case where no bar
    // could be made. The pointers are captured by value, so the options may be copied, but the
    // bars have to outlive the frame that docks them.
    static CMainFrame::Options Options(int level, int noCharts, DockingBarPBTime* bar, DialogCharts* charts = nullptr)
    {
        CMainFrame::Options options;
        options.debugLevel = level;
        options.noCharts = noCharts;
        options.timeBar = [bar] { return bar; };
        options.chartBar = [charts] { return charts; };
        return options;
    }

    testsupport::ScratchDir scratch;
    QTemporaryDir settingsDir;
    fs::path data;
    fs::path before;
    // The time bar is given the addresses of these two, so they are fixture members and outlive
    // any bar a test body creates.
    double time = 0.0, end = 60.0;
};

// Builds one frame per row and compares what exists afterwards with the row. The rows differ in
// the debug level, the charts switch and which bar factories return null; the last step reached
// tells where creation ended.
TEST_F(MainFrameTest, DebugLevelAndDialogBarsGateTheCreationSteps)
{
    struct Case {
        // The name labels failures; level, noCharts, withBar and withCharts are the input;
        // lastStep and the flags after it are what the frame must show.
        const char* name;
        int level;
        int noCharts;
        bool withBar, withCharts;
        int lastStep;
        bool view, statusBar, dock, chartDock, dynamicMenus;
    };
    const Case cases[] = {
        {"all steps with both dialog bars", 11, 0, true, true, 10, true, true, true, true, true},
        {"-no_charts: no dock, the rest runs", 11, 1, true, true, 10, true, true, false, false, true},
        {"no time bar made: ends after step 6", 11, 0, false, true, 6, true, true, false, false, false},
        {"no chart bar made: ends after step 7", 11, 0, true, false, 7, true, true, true, false, false},
        {"-debug_level_05 stops after step 4", 5, 0, true, true, 4, true, false, false, false, false},
        {"-debug_level_01 skips the base creation", 1, 0, true, true, 0, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both bars live outside the frame's block so that they can be inspected after its
        // destructor. A frame that still had them as Qt children would delete these stack objects
        // itself.
        DockingBarPBTime bar(&time, &end);
        DialogCharts charts;
        {
            CMainFrame frame(Options(c.level, c.noCharts, c.withBar ? &bar : nullptr, c.withCharts ? &charts : nullptr));
            // An early end is not an error: the result is 0 in every row, even the one that stops
            // at step 0.
            EXPECT_EQ(frame.CreationResult(), 0);
            EXPECT_EQ(frame.LastCreationStep(), c.lastStep);
            EXPECT_EQ(frame.View() != nullptr, c.view);
            EXPECT_EQ(frame.StatusBar() != nullptr, c.statusBar);
            EXPECT_EQ(frame.TimeBar() != nullptr, c.dock);
            EXPECT_EQ(frame.ChartBar() != nullptr, c.chartDock);
            if (c.chartDock) {
                EXPECT_EQ(frame.dockWidgetArea(&charts), Qt::BottomDockWidgetArea);
                // Docking does not show a bar: it has its place at the bottom but stays hidden
                // until asked for.
                EXPECT_TRUE(charts.isHidden());
                EXPECT_EQ(charts.windowTitle(), "Charts");
            }
            EXPECT_EQ(!frame.CraftItemIds().empty(), c.dynamicMenus);
            EXPECT_EQ(!frame.AirportItemIds().empty(), c.dynamicMenus);
            // The tool bars are there from step 4 on, before the status bar. The level 5 row
            // therefore has five tool bars and no status bar, and the level 1 row has neither.
            const int bars = c.lastStep >= 4 ? 5 : 0;
            EXPECT_EQ(frame.findChildren<QToolBar*>().size(), bars);
            if (c.statusBar) {
                EXPECT_EQ(frame.PaneText(1), "Simulation");
            }
            if (c.dock) {
                EXPECT_EQ(frame.dockWidgetArea(&bar), Qt::BottomDockWidgetArea);
                EXPECT_TRUE(bar.isHidden());
                EXPECT_EQ(bar.windowTitle(), "Playback Time");
            }
            if (c.lastStep == 10) {
                EXPECT_EQ(frame.toolBarArea(frame.ToolBar(153)), Qt::TopToolBarArea);
                EXPECT_EQ(frame.toolBarArea(frame.ToolBar(151)), Qt::LeftToolBarArea);
                EXPECT_EQ(frame.toolBarArea(frame.ToolBar(147)), Qt::RightToolBarArea);
                EXPECT_EQ(frame.ToolBar(155)->windowTitle(), "Playback Controls");
            }
            if (!c.view) {
                // Without a view nothing runs, and nothing breaks.
                frame.RunCommand(ID_START);
                frame.RunCommand(ID_HUD);
                // The action can be looked up even when the base creation was skipped; it is just
                // disabled.
                EXPECT_FALSE(frame.CommandAction(ID_HUD)->isEnabled());
            }
            Finish(frame);
        }
        EXPECT_EQ(bar.parent(), nullptr) << "the frame gave the block's bar back";
        EXPECT_EQ(charts.parent(), nullptr) << "the frame gave the chart block's bar back";
    }
}

// Three frames run in turn on the same settings. The first hides bar 151 and closes, the second
// must start with it hidden, and the third, with noCharts set, must start with it shown. The
// dialog bars are shared, so each frame has to give them back before the next one docks them.
TEST_F(MainFrameTest, SavedBarLayoutComesBackOnlyWithBothDialogBars)
{
    DockingBarPBTime bar(&time, &end);
    DialogCharts charts;
    {
        CMainFrame frame(Options(11, 0, &bar, &charts));
        frame.RunCommand(ID_BAR_INDICATORS);
        EXPECT_TRUE(frame.ToolBar(151)->isHidden());
        Finish(frame);
    }
    {
        CMainFrame frame(Options(11, 0, &bar, &charts));
        EXPECT_TRUE(frame.ToolBar(151)->isHidden());
        EXPECT_TRUE(bar.isHidden());
        EXPECT_TRUE(charts.isHidden());
        Finish(frame);
    }
    CMainFrame frame(Options(11, 1, &bar, &charts));
    EXPECT_FALSE(frame.ToolBar(151)->isHidden()) << "-no_charts restores no layout";
    Finish(frame);
}

TEST_F(MainFrameTest, EveryCommandHasOneActionAndACarrier)
{
    // With noCharts set, a null time bar does not end the creation early: AircraftAndAirportMenus
    // builds its frame the same way and finds the dynamic menus filled.
    CMainFrame frame(Options(11, 1, nullptr));
    const std::set<QAction*> menus = MenuActions(frame);
    std::set<QAction*> buttons;
    for (QToolBar* bar : frame.findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (!a->isSeparator()) buttons.insert(a);

    // Ids that need an action but must not appear in a menu or on a tool bar.
    const std::set<int> carrierless = {ID_MODE_DISTRIBUTED, ID_NOTHING, ID_SIMULATION_ID, ID_LOAD_PLAYBACK_AT_STARTUP,
                                       ID_SAVE_SETTINGS_ON_EXIT};
    // A set, because an id may be both in the rules and in the list below; visiting it twice would
    // fail the check that no two ids share an action.
    std::set<int> ids(AllRuleIds().begin(), AllRuleIds().end());
    for (int id : {ID_GLOBAL_OPEN, ID_GLOBAL_SAVE, ID_GLOBAL_SAVE_AS, ID_SIM_OPEN, ID_SIM_SAVE, ID_SIM_SAVE_AS,
                   ID_PLY_OPEN, ID_PLY_SAVE, ID_PLY_SAVE_AS, ID_SIMPLY_OPEN, ID_SIMPLY_SAVE, ID_SIMPLY_SAVE_AS,
                   ID_PROPERTIES, ID_CONFIGURE_SIMULATION, ID_CONFIGURE_PLAYBACK, ID_CONFIGURE_CHARTS,
                   ID_CONFIGURE_JOYSTICK, ID_CONFIGURE_NETWORKING, ID_CONFIGURE_RENDERING, ID_CONFIGURE_VIDEO,
                   ID_FEET_TO_LONGITUDE, ID_AIRCRAFT_STATE, ID_LOAD_PLAYBACK_AT_STARTUP, ID_SAVE_SETTINGS_ON_EXIT})
        ids.insert(id);
    std::set<QAction*> seen;
    for (int id : ids) {
        SCOPED_TRACE(id);
        QAction* action = frame.CommandAction(id);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(seen.insert(action).second) << "one action per id";
        const bool carried = menus.count(action) || buttons.count(action);
        // Exactly one of the two must hold. ID_SAVE_SETTINGS_ON_EXIT is listed as carrierless, so
        // it passes with carried false and would fail once a menu took it up; an unlisted command
        // fails when nothing carries it.
        EXPECT_NE(carried, carrierless.count(id) != 0);
        if (carried) {
            EXPECT_FALSE(action->text().isEmpty());
        }
    }
    // Buttons and menu items of one command are one action: a click on either runs it.
    EXPECT_TRUE(menus.count(frame.CommandAction(ID_HUD)) && buttons.count(frame.CommandAction(ID_HUD)));
    // actions() lists separators as well, so these sizes count more than the buttons.
    EXPECT_EQ(frame.ToolBar(155)->actions().size(), 19);
    EXPECT_EQ(frame.ToolBar(147)->actions().size(), 13);
}

TEST_F(MainFrameTest, EveryToolBarButtonIsADrawnIconWithATip)
{
    CMainFrame frame(Options(11, 1, nullptr));
    std::set<qint64> images;
    int buttons = 0;
    for (int resource : {153, 147, 151, 155, 156}) {
        QToolBar* bar = frame.ToolBar(resource);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) continue;
            ++buttons;
            SCOPED_TRACE(a->text().toStdString());
            const QPixmap image = a->icon().pixmap(bar->iconSize());
            ASSERT_FALSE(image.isNull()) << "no image";
            const QImage pixels = image.toImage();
            // Hashes the raw pixels, so two buttons drawn alike add one entry where the counter
            // adds two, and the comparison after the loop fails. A single action placed on two
            // bars would fail it in the same way.
            images.insert(static_cast<qint64>(qHashBits(pixels.constBits(), static_cast<size_t>(pixels.sizeInBytes()))));
            EXPECT_FALSE(a->toolTip().isEmpty());
        }
    }
    // 50 buttons in all, separators left out. The sum is what is checked, not the share of each
    // bar.
    EXPECT_EQ(buttons, 8 + 12 + 12 + 14 + 4);
    EXPECT_EQ(static_cast<int>(images.size()), buttons) << "one image per button";
    // The menus name the keys that do the same.
    EXPECT_TRUE(frame.CommandAction(ID_STABILITY_AXES)->text().endsWith(QStringLiteral("(x)")));
}

TEST_F(MainFrameTest, MenuItemsRunTheirCommandsWhenEnabled)
{
    CMainFrame frame(Options(11, 1, nullptr));
    QMenu* indicators = TopMenu(frame, "Indicators");
    ASSERT_NE(indicators, nullptr);
    QAction* hud = frame.CommandAction(ID_HUD);
    ASSERT_TRUE(indicators->actions().contains(hud));

    // Writing G directly does not touch the actions, so the states are refreshed by hand before
    // they are read. A command that runs refreshes them itself, as the check mark after the
    // trigger shows. The HUD goes from mode 2 and flag 1 to 0 and 0, and the second trigger brings
    // both back.
    G.hud_mode = 2;
    G.hud_flag = 1;
    frame.UpdateCommandStates();
    ASSERT_TRUE(hud->isEnabled());
    EXPECT_TRUE(hud->isChecked());
    hud->trigger();
    EXPECT_EQ(G.hud_mode, 0);
    EXPECT_EQ(G.hud_flag, 0);
    EXPECT_FALSE(hud->isChecked());
    hud->trigger();
    EXPECT_EQ(G.hud_mode, 2);
    EXPECT_EQ(G.hud_flag, 1);

    // Toolbars menu: hides and shows its bar; the check mark follows.
    QAction* cameras = frame.CommandAction(ID_BAR_CAMERAS);
    frame.UpdateCommandStates();
    EXPECT_TRUE(cameras->isChecked());
    cameras->trigger();
    EXPECT_TRUE(frame.ToolBar(147)->isHidden());
    EXPECT_FALSE(cameras->isChecked());
    frame.RunCommand(ID_BAR_STATUS);
    EXPECT_TRUE(frame.StatusBar()->isHidden());
    frame.RunCommand(ID_BAR_STATUS);
    EXPECT_FALSE(frame.StatusBar()->isHidden());

    // Modes: the name in pane 1 and the Configure label; transport only in the playback modes.
    frame.RunCommand(ID_MODE_PLAYBACK);
    EXPECT_EQ(G.mode, 5);
    EXPECT_EQ(frame.PaneText(1), "Playback");
    EXPECT_EQ(frame.CommandAction(ID_CONFIGURE_SIMULATION)->text(), "Playback Blocks");
    EXPECT_TRUE(frame.CommandAction(ID_PB_BEGIN)->isEnabled());
    EXPECT_FALSE(frame.CommandAction(ID_RECORD)->isEnabled());
    frame.RunCommand(ID_MODE_SIMULATION);
    EXPECT_EQ(frame.PaneText(1), "Simulation");
    EXPECT_EQ(frame.CommandAction(ID_CONFIGURE_SIMULATION)->text(), "Simulation");
    EXPECT_FALSE(frame.CommandAction(ID_PB_BEGIN)->isEnabled());
    EXPECT_TRUE(frame.CommandAction(ID_RECORD)->isEnabled());

    // Record: pane 2 tells, the button is pushed.
    frame.RunCommand(ID_RECORD);
    EXPECT_EQ(frame.PaneText(2), "RECORDING");
    EXPECT_TRUE(frame.CommandAction(ID_RECORD)->isChecked());
    frame.RunCommand(ID_RECORD);
    EXPECT_EQ(frame.PaneText(2), "");

    // The keys reach the same commands: "^" records in simulation mode.
    G.run_state = 7;
    frame.View()->Input().OnChar('^', 1);
    EXPECT_EQ(frame.PaneText(2), "RECORDING");
    frame.View()->Input().OnChar('^', 1);
    EXPECT_EQ(frame.PaneText(2), "");
    frame.View()->Input().OnChar('h', 1);
    EXPECT_EQ(G.hud_mode, 0);
    G.run_state = 4;

    // Parts this program lacks, and the charts without their bar ("-no_charts"), stay in their
    // place, disabled: clicking them does nothing.
    for (int id : {ID_VIDEO_CAPTURE, ID_CHARTS}) {
        EXPECT_FALSE(frame.CommandAction(id)->isEnabled()) << id;
        frame.RunCommand(id);
    }
    EXPECT_EQ(frame.View()->ShownDialogs(), 0u);
    EXPECT_TRUE(frame.CommandAction(ID_GAUGES)->isEnabled()) << "the Gauges block is built";

    // The view's modeless dialogs toggle with their shown bits; the user's close clears the mark.
    CViewDialogs& dialogs = *frame.View()->Dialogs();
    frame.UpdateCommandStates();
    ASSERT_TRUE(frame.CommandAction(ID_TERRAIN_DETAIL)->isEnabled());
    frame.RunCommand(ID_TERRAIN_DETAIL);
    EXPECT_TRUE(dialogs.TerrainDetail().HasWindow());
    EXPECT_TRUE(frame.CommandAction(ID_TERRAIN_DETAIL)->isChecked());
    // Closes the dialog the way its window would, without a command, so the test refreshes the
    // states before it reads the check mark.
    dialogs.TerrainDetail().OnClose();
    frame.UpdateCommandStates();
    EXPECT_FALSE(frame.CommandAction(ID_TERRAIN_DETAIL)->isChecked());
    EXPECT_EQ(frame.View()->ShownDialogs(), 0u);
    frame.RunCommand(ID_ADJUST_CAMERAS);
    EXPECT_TRUE(dialogs.PositionAdjust().HasWindow());
    frame.RunCommand(ID_ADJUST_CAMERAS);
    EXPECT_FALSE(dialogs.PositionAdjust().HasWindow());
    EXPECT_EQ(frame.View()->ShownDialogs(), 0u);

    // Menu prompts reach pane 0.
    QStatusTipEvent tip(QStringLiteral("Continuous loop."));
    // sendEvent delivers before it returns, so the pane can be read at once, and the event stays
    // on this stack.
    QCoreApplication::sendEvent(&frame, &tip);
    EXPECT_EQ(frame.PaneText(0), "Continuous loop.");

    // Closing frees the terrain.
    ASSERT_NE(G.terrain_heights, nullptr);
    frame.close();
    EXPECT_EQ(G.terrain_heights, nullptr);
}

TEST_F(MainFrameTest, StartUpErrorsCloseEveryCommandButTheCameraSteps)
{
    // No vehicle or airport list here: the start-up reports them and keeps only Properties open.
    const fs::path empty = scratch.Path() + "/empty";
    fs::create_directories(empty);
    fs::current_path(empty);
    CMainFrame frame(Options(11, 1, nullptr));
    // The rest means nothing unless the start-up really reported an error.
    ASSERT_NE(G.error_bits, 0);
    G.camera_type = 3;
    frame.UpdateCommandStates();
    for (int id : AllRuleIds()) {
        // Properties and the option flags stay open once their handlers are there.
        const bool settings = id == ID_PROPERTIES || id == ID_FEET_TO_LONGITUDE ||
                              id == ID_LOAD_PLAYBACK_AT_STARTUP || id == ID_SAVE_SETTINGS_ON_EXIT;
        // Reload Craft is expected open along with the six camera steps. The settings commands
        // depend on HasHandler, so the expectation holds with or without their handlers.
        const bool open = id == ID_CAMERA_UP || id == ID_CAMERA_DOWN || id == ID_CAMERA_LEFT ||
                          id == ID_CAMERA_RIGHT || id == ID_CAMERA_NEARER || id == ID_CAMERA_FARTHER ||
                          id == ID_RELOAD_CRAFT || (settings && frame.HasHandler(id));
        EXPECT_EQ(frame.CommandAction(id)->isEnabled(), open) << id;
    }
    // Running a closed command directly must have no effect either, not just clicking its disabled
    // item.
    frame.RunCommand(ID_START);
    EXPECT_FALSE(frame.View()->IsRunning());
}

TEST_F(MainFrameTest, CommandsWaitForTheTickWithoutBlockingTheWindow)
{
    CMainFrame frame(Options(11, 1, nullptr));
    frame.RunCommand(ID_MODE_OBSERVER);
    G.camera_type = 0;
    std::atomic<bool> held{false}, release{false};
    // The lock is recursive, so holding it on this thread would not keep the frame out; a second
    // thread has to own it. The held flag makes sure it does before the first command is sent.
    std::thread tick([&] {
        std::lock_guard<std::recursive_mutex> lock(WorldLock());
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // This call and the menu opening below must return while the lock is taken. If either waited
    // for it, the test would hang, because release is set further down on this same thread.
    frame.RunCommand(ID_TRAILVIEW);
    G.craft_menu_dirty = 1;
    frame.OnInitMenuPopup(frame.AircraftMenu());
    // Gives the queued commands several chances to run, so the unchanged values show that they
    // were held back and not merely still unprocessed.
    Pump(30);
    EXPECT_EQ(G.camera_type, 0) << "nothing happens while the tick holds the world";
    EXPECT_EQ(G.craft_menu_dirty, 1) << "the aircraft menu's upkeep waits as well";
    release = true;
    tick.join();

    // The waiting command runs from the event loop once the lock is free, so the test pumps for it
    // instead of reading the value at once.
    EXPECT_TRUE(PumpUntil([] { return G.camera_type == 1; }));
    EXPECT_TRUE(frame.CommandAction(ID_TRAILVIEW)->isChecked());
    EXPECT_FALSE(frame.CommandAction(ID_HELMVIEW)->isChecked());
    EXPECT_TRUE(PumpUntil([] { return G.craft_menu_dirty == 0; }));
    // Observer mode was chosen before the lock was taken and no station has been seen, so the late
    // rebuild leaves a single item.
    ASSERT_EQ(frame.CraftItemIds().size(), 1u);
    EXPECT_EQ(frame.CommandAction(kFirstCraftItemId)->text().toStdString(), kNoStationsItem);
}

TEST_F(MainFrameTest, AircraftAndAirportMenus)
{
    CMainFrame frame(Options(11, 1, nullptr));
    ASSERT_FALSE(frame.CraftItemIds().empty());
    ASSERT_FALSE(frame.AirportItemIds().empty());
    EXPECT_EQ(frame.CraftItemIds().front(), kFirstCraftItemId);
    EXPECT_EQ(frame.AirportItemIds().front(), kFirstAirportItemId);
    EXPECT_EQ(frame.CommandAction(500)->text(), "TVK:Tovrek Field");
    EXPECT_EQ(frame.AirportMenu()->actions().first(), frame.CommandAction(ID_AIRPORT_HEADING));
    EXPECT_FALSE(frame.CommandAction(ID_AIRPORT_HEADING)->isEnabled());
    EXPECT_FALSE(frame.CommandAction(ID_AIRCRAFT_HEADING)->isEnabled());
    EXPECT_TRUE(frame.CommandAction(ID_RELOAD_CRAFT)->isEnabled());

    frame.RunCommand(500);
    EXPECT_EQ(G.selected_port, 0);
    // Compares three characters by length, so no terminator is assumed. They match the part before
    // the colon in the item's text.
    EXPECT_EQ(std::string(G.home_port, 3), "TVK");
    EXPECT_TRUE(frame.CommandAction(500)->isChecked());

    // Playback: the aircraft item changes the shown type, not the simulation's.
    frame.RunCommand(ID_MODE_PLAYBACK);
    // 7 and 5 differ from each other and from the 0 that the first item selects, so each write
    // shows. In playback the index goes from 5 to 0 while 7 stays; in simulation mode the same
    // item turns the 7 into 0.
    G.sim_craft_type = 7;
    G.craft_type_index = 5;
    frame.RunCommand(kFirstCraftItemId);
    EXPECT_EQ(G.craft_type_index, 0);
    EXPECT_EQ(G.sim_craft_type, 7);
    EXPECT_TRUE(frame.CommandAction(kFirstCraftItemId)->isChecked());
    frame.RunCommand(ID_MODE_SIMULATION);
    frame.RunCommand(kFirstCraftItemId);
    EXPECT_EQ(G.sim_craft_type, 0);

    // Observer with no station seen: one item that says so.
    frame.RunCommand(ID_MODE_OBSERVER);
    ASSERT_EQ(frame.CraftItemIds(), std::vector<int>{kFirstCraftItemId});
    EXPECT_EQ(frame.CommandAction(kFirstCraftItemId)->text().toStdString(), kNoStationsItem);
    // The poll follows the mode: entering observer mode starts it and leaving stops it.
    EXPECT_TRUE(frame.View()->ObserverPollRunning());
    frame.RunCommand(ID_MODE_SIMULATION);
    EXPECT_FALSE(frame.View()->ObserverPollRunning());

    // The craft menu is rebuilt when the database changed and the menu opens.
    const size_t items = frame.CraftItemIds().size();
    G.craft_menu_dirty = 1;
    // Nothing holds the world here, so the rebuild happens inside the call and the flag is clear
    // without pumping events.
    frame.OnInitMenuPopup(frame.AircraftMenu());
    EXPECT_EQ(G.craft_menu_dirty, 0);
    EXPECT_EQ(frame.CraftItemIds().size(), items);

    // "Reload Craft" rebuilds from the reloaded geometries.
    frame.RunCommand(ID_RELOAD_CRAFT);
    // The files in the copy have not changed, so reloading must give the same number of items.
    EXPECT_EQ(frame.CraftItemIds().size(), items);
}

}  // namespace
