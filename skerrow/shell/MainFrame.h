#pragma once
// The main window around the view: five tool bars, the six-pane status bar, the playback-time
// bar and the chart bar, the menus, and the two menus whose items change at run time (aircraft and airport).
// Every command is one QAction registered by its id; menus, tool bars and keys all reach it
// through that action, and one idle pass sets every action's enabled and checked state from
// the view's update rules (CommandRules).
#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <vector>

#include "shell/DialogCharts.h"
#include "shell/DockingBarPBTime.h"
#include "shell/PersistentFrame.h"

class CSkerrowView;
class QMenu;
class QStatusBar;
class QToolBar;
struct CommandState;

class CMainFrame : public CPersistentFrame {
    Q_OBJECT
public:
    // What creation takes from the application object; tests give their own.
    struct Options {
        int debugLevel = 11;
        int noCharts = 0;
        // The playback-time bar the playback block made, asked for after the view exists.
        std::function<DockingBarPBTime*()> timeBar;
        // The chart bar the "Display Charts" block made, likewise.
        std::function<DialogCharts*()> chartBar;
    };
    static Options AppOptions();

    explicit CMainFrame(QWidget* parent = nullptr);
    explicit CMainFrame(Options options, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CSkerrowView* View() const { return m_pView; }

    // Creation: step N runs only while the debug level is above N. The last step that ran.
    static bool CreationStepRuns(int step, int debugLevel) { return debugLevel > step; }
    int LastCreationStep() const { return m_nLastStep; }
    int CreationResult() const { return m_nCreateResult; }

    // Commands.
    // Runs a command by id; unknown ids and disabled commands do nothing.
    void RunCommand(int id);
    QAction* CommandAction(int id) const;
    // Registers (or replaces) a command's text and handler; a null handler leaves it disabled.
    QAction* AddCommand(int id, const QString& text, std::function<void()> handler, bool checkable = false);
    bool HasHandler(int id) const;
    // Runs a command's handler again shortly (its handler found the world lock taken).
    void Requeue(int id);
    // The idle pass: every action's enabled and checked state from the update rules.
    void UpdateCommandStates();
    // The parts of the program the commands need that are built in.
    uint32_t CommandFeatures() const;
    static constexpr int kRequeueMs = 3;

    // Status bar panes 0 to 5 (0 the message pane, 1 the mode's name). Each pane keeps its width;
    // a text longer than its pane is shown shortened, whole in the pane's tool tip.
    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;
    // What the message pane shows when no menu item or button is pointed at ("Ready" when empty).
    // The same note stands before the window's title, where a narrow window still shows it whole.
    void SetIdleMessage(const QString& text);
    // The window's title: the settings file's name and folder, after the note when there is one.
    void SetDocumentTitle(const QString& title);
    QString IdleMessage() const { return m_idleMessage.isEmpty() ? QStringLiteral("Ready") : m_idleMessage; }

    // Tool-bar buttons the view's commands push and release.
    void SetRunButtons(bool running);
    void UpdateCameraButtons(int id);
    void SetStartButton(int id, int state) { SetButton(id, state); }
    void SetIndicatorButton(int id, int state) { SetButton(id, state); }
    void SetPlaybackButton(int id, int state) { SetButton(id, state); }
    void SetVideoButton(int id, int state) { SetButton(id, state); }

    // Mode switch: G.mode, the mode's name in pane 1, the craft and airport for the mode.
    void SetModelingMode();
    void SetObserverMode();
    void SetPlaybackMode();
    void SetZirOzudbackMode();
    void SetSimulationMode();
    static QString ModeName(int mode);
    // The drawn image of a tool-bar button (the program's resources); a null icon for other ids.
    static QIcon ButtonIcon(int id);

    // The aircraft and airport menus.
    void RebuildCraftMenu(int force);
    void BuildAirportMenu();
    void SelectCraft(int position);
    void SelectAirport(int index);
    void SetConfigureMenuLabel(int mode);
    // A pop-up opens: the aircraft menu brings the other stations' craft up to date first.
    void OnInitMenuPopup(QMenu* menu);
    int SelectedCraftItem() const { return m_nSelectedCraftItem; }
    int SelectedAirport() const { return m_nSelectedAirport; }
    const std::vector<int>& CraftItemIds() const { return m_craftItemIds; }
    const std::vector<int>& AirportItemIds() const { return m_airportItemIds; }
    QMenu* AircraftMenu() const { return m_pAircraftMenu; }
    QMenu* AirportMenu() const { return m_pAirportMenu; }

    // Bars: a tool bar by resource id (147, 151, 153, 155, 156), null before it is created.
    QToolBar* ToolBar(int resource) const;
    QStatusBar* StatusBar() const { return m_pStatusBar; }
    DockingBarPBTime* TimeBar() const { return dckbarPBTime.data(); }
    DialogCharts* ChartBar() const { return chtdlgChart.data(); }
    int ToolTipsOn() const { return m_bToolTips; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class StepResult { Next, Done, Failed };
    int OnCreate();
    StepResult RunCreationStep(int step);
    void CreateToolBar(int resource);
    void CreateStatusBar();
    void DockBars();
    void BuildMenus();
    void RegisterFrameCommands();
    void RegisterViewCommands();
    QAction* Action(int id);
    void SetHandler(int id, std::function<void()> handler);
    void ApplyRule(int id, QAction* action, const CommandState& state);
    bool Available(int id) const;
    uint32_t ShownBars() const;
    void ToggleBar(QWidget* bar);
    void SetButton(int id, int state);
    void SwitchMode(int mode);
    void ReplaceItems(QMenu* menu, std::vector<QAction*>& items, std::vector<int>& ids, int firstId,
                      const std::vector<std::string>& texts, const std::function<void(int)>& choose);

    Options m_options;
    int m_nLastStep = 0;
    int m_nCreateResult = 0;

    CSkerrowView* m_pView = nullptr;
    QStatusBar* m_pStatusBar = nullptr;
    std::vector<QLabel*> m_panes;
    QString m_idleMessage;
    QString m_documentTitle = QStringLiteral("Tovrek");
    void ShowTitle();
    QPointer<DockingBarPBTime> dckbarPBTime;
    QPointer<DialogCharts> chtdlgChart;
    int m_bToolTips = 1;
    std::map<int, QToolBar*> m_toolBars;

    std::map<int, QAction*> m_commands;
    std::map<int, std::function<void()>> m_handlers;
    QTimer m_idleTimer;

    QMenu* m_pAirportMenu = nullptr;
    QMenu* m_pAircraftMenu = nullptr;
    std::vector<QAction*> m_craftItems;
    std::vector<QAction*> m_airportItems;
    std::vector<int> m_craftItemIds;
    std::vector<int> m_airportItemIds;
    int m_nCraftItems = 0;
    int m_nAirportItems = 0;
    int m_nSelectedCraftItem = 0;
    int m_nSelectedAirport = 0;
    bool m_bCraftMenuRetry = false;
    bool m_bAskingAtClose = false;   // the close asks about a recording that could not be written
};
