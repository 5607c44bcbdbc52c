#pragma once
// The main window: the view in the middle, the status bar panes, START and STOP, the modes and
// the camera and indicator commands the keys use. Every command is registered once in
// RegisterCommands by its id, so the keys, the menus and the tool bar all reach it the same way
// (RunCommand) and a fuller frame can add its own ids beside them.
#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <map>
#include <vector>

class CSkerrowView;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    CSkerrowView* View() const { return m_pView; }

    // Runs a command by id; unknown ids and disabled commands do nothing.
    void RunCommand(int id);
    QAction* CommandAction(int id) const;
    // Registers (or replaces) a command's action and handler.
    QAction* AddCommand(int id, const QString& text, std::function<void()> handler, bool checkable = false);

    // Status bar panes 0 to 5 (0 the message pane, 1 the mode's name).
    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;

    void SetRunButtons(bool running);
    void SetStartEnabled(bool enabled, bool running);
    // Sets G.mode, shows the mode's name in pane 1 and selects the mode in the manager.
    void SwitchMode(int mode);
    static QString ModeName(int mode);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void RegisterCommands();
    void UpdateCommandStates();

    CSkerrowView* m_pView = nullptr;
    std::vector<QLabel*> m_panes;
    std::map<int, QAction*> m_commands;
    std::map<int, std::function<void()>> m_handlers;
    QTimer m_updateTimer;
};
