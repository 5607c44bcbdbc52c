#pragma once
// The application object: the command line, the "Debug.txt" trace, the "LogFile.txt" log, the
// splash, progress and message windows, and the Qt implementation of the libraries' UiPort.
// Created once, after QApplication, by main (or by a test that owns its QApplication).
#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>

#include "engine/UiPort.h"

class CExitSignals;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class CMainFrame;
class CSkerrowView;
class DialogCharts;
class DockingBarPBTime;

struct CommandLineOptions {
    int debug = 0;
    int debugLevel = 11;
    int noCharts = 0;
};

// Options are found by a plain substring search at a position above 0 (the line begins with the
// program path), so every "-debug_level_NN" also turns tracing on and the lowest level wins.
CommandLineOptions ParseCommandLine(const std::string& commandLine);

// The message window: the whole log history, kept whether or not the window is open.
class CMessageWindowDlg : public QDialog {
    Q_OBJECT
public:
    CMessageWindowDlg();
    void Append(const QString& text);
    QString Text() const;
    QPlainTextEdit* Edit() const { return m_pEdit; }

private:
    QPlainTextEdit* m_pEdit;
};

// The start-up splash: one text line showing the latest logged message.
class CSplashDlg : public QDialog {
    Q_OBJECT
public:
    CSplashDlg();
    void ShowText(const QString& text);

private:
    QLineEdit* m_pEdit;
};

class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    CProgressDlg();
    void SetLines(const QString& first, const QString& second);

private:
    QLabel* m_pFirst;
    QLabel* m_pSecond;
};

class CSkerrowApp : public UiPort {
public:
    // commandLine: the program path and its arguments joined with blanks.
    explicit CSkerrowApp(const std::string& commandLine);
    ~CSkerrowApp() override;
    CSkerrowApp(const CSkerrowApp&) = delete;
    CSkerrowApp& operator=(const CSkerrowApp&) = delete;

    // The one application object (null before construction).
    static CSkerrowApp* Instance();

    // Creates the main frame and its view (the long start-up), shows the window, opens the
    // message window when start-up logged anything, and closes the splash. False ends the program.
    bool InitInstance();

    int IsDebug() const { return m_options.debug; }
    int& NoCharts() { return m_options.noCharts; }
    int& DebugLevel() { return m_options.debugLevel; }

    void ShowSplash();
    void DestroySplash();
    void ShowProgressWindow(const std::string& first, const std::string& second);
    void HideProgressWindow();
    void DestroyMessageWindow();
    void OnMessages();
    // Puts the Messages window beside the main window, on the same screen, where it covers none of it.
    void PlaceMessageWindow();
    bool MessagesVisible() const;
    void OnAppAbout();

    CMainFrame* MainFrame() const { return m_pFrame.get(); }

    // SIGTERM, SIGINT or SIGHUP: the program ends as File > Exit does (the run stops and writes
    // its recording, the settings are saved), at any moment, start-up too. Nobody may be there to
    // answer by then: the boxes and dialogs that are up are cancelled, later boxes only logged and
    // later file dialogs answered as cancelled.
    void EndOnSignal(int signal);
    bool IsEndingOnSignal() const { return m_bEndingOnSignal; }
    // Cancels every modal box and dialog that is up, the last one raised first.
    static void CloseModalDialogs();

    // The playback-time bar made by the playback block (null with "-no_charts" or before the
    // block exists); the main frame puts it into its window. The block owns it.
    DockingBarPBTime* barPBTime = nullptr;
    // The chart bar made by the "Display Charts" block, likewise.
    DialogCharts* barCharts = nullptr;
    CSkerrowView* View() const;

    // UiPort
    int MessageBox(const std::string& text, int style) override;
    void ShowProgress(const std::string& title, const std::string& text) override { ShowProgressWindow(title, text); }
    void HideProgress() override { HideProgressWindow(); }
    void MessageWindowAppend(const std::string& text) override;
    void SplashText(const std::string& text) override;
    std::string OpenFileDialog(const std::string& title, const std::string& folder, const std::string& filter) override;
    std::string SaveFileDialog(const std::string& title, const std::string& folder, const std::string& filter,
                               const std::string& defaultSuffix) override;
    bool IsUiThread() const override;
    void PostToUiThread(std::function<void()> fn) override;
    std::unique_ptr<PlaybackTimeBar> CreatePlaybackTimeBar(double* time, double* endTime) override;
    std::unique_ptr<ChartBar> CreateChartBar() override;
    std::unique_ptr<GaugesWindow> CreateGaugesWindow() override;

private:
    CommandLineOptions m_options;
    std::unique_ptr<CMessageWindowDlg> m_pMessageWnd;
    std::unique_ptr<CProgressDlg> m_pProgressWnd;
    std::unique_ptr<CSplashDlg> m_pSplashWnd;
    bool m_bProgressShown = false;
    bool m_bSplashShown = false;
    bool m_bEndingOnSignal = false;
    std::unique_ptr<CMainFrame> m_pFrame;
    std::unique_ptr<CExitSignals> m_pExitSignals;
};

inline CSkerrowApp* theApp() { return CSkerrowApp::Instance(); }
