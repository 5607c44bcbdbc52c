#include "shell/SkerrowApp.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/MessageReporter.h"
#include "engine/Trace.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "shell/DialogCharts.h"
#include "shell/DockingBarPBTime.h"
#include "shell/ExitSignals.h"
#include "shell/FrameSettings.h"
#include "shell/FramePlacement.h"
#include "shell/MainFrame.h"
#include "shell/SkerrowView.h"
#include "shell/dialogs/GaugesDlg.h"

namespace {

CSkerrowApp* g_app = nullptr;

// The splash stays on top of every window: a box or a file dialog raised during start-up would
// stand behind it, unseen, and the start would look hung. The splash steps aside while one is up.
class SplashAside {
public:
    SplashAside(QWidget& splash, const bool& shown) : m_splash(splash), m_shown(shown)
    {
        if (m_shown) m_splash.hide();
    }
    ~SplashAside()
    {
        if (!m_shown) return;
        m_splash.show();
        m_splash.raise();
    }
    SplashAside(const SplashAside&) = delete;
    SplashAside& operator=(const SplashAside&) = delete;

private:
    QWidget& m_splash;
    const bool& m_shown;
};
const QColor kSplashColour(200, 215, 255);
// Each message takes three lines of the window ("\nMESSAGE>> text\n").
constexpr int kMessageWindowLines = 150000;

bool Has(const std::string& line, const char* option)
{
    const size_t at = line.find(option);
    return at != std::string::npos && at > 0;
}

}  // namespace

CommandLineOptions ParseCommandLine(const std::string& commandLine)
{
    CommandLineOptions options;
    options.debug = Has(commandLine, "-debug") ? 1 : 0;
    for (int level = 1; level <= 10; ++level) {
        char option[32];
        std::snprintf(option, sizeof option, "-debug_level_%02d", level);
        if (Has(commandLine, option)) {
            options.debugLevel = level;
            break;
        }
    }
    options.noCharts = Has(commandLine, "-no_charts") ? 1 : 0;
    return options;
}

CMessageWindowDlg::CMessageWindowDlg() : m_pEdit(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Tovrek Messages"));
    // Closing the main window ends the program even while this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_pEdit->setReadOnly(true);
    // The window keeps about as much as the history it starts from: a flood of messages drops
    // the oldest lines instead of growing without end.
    m_pEdit->setMaximumBlockCount(kMessageWindowLines);
    // Arial 10 on a near-white ground; fontconfig stands in a metric twin where Arial is missing.
    m_pEdit->setFont(QFont(QStringLiteral("Arial"), 10));
    QPalette palette = m_pEdit->palette();
    palette.setColor(QPalette::Base, QColor(250, 250, 250));
    m_pEdit->setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pEdit);
    resize(kMessageWindowWidth, kMessageWindowHeight);
}

void CMessageWindowDlg::Append(const QString& text)
{
    m_pEdit->moveCursor(QTextCursor::End);
    m_pEdit->insertPlainText(text);
}

QString CMessageWindowDlg::Text() const { return m_pEdit->toPlainText(); }

CSplashDlg::CSplashDlg() : m_pEdit(new QLineEdit(this))
{
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kSplashColour);
    palette.setColor(QPalette::Base, kSplashColour);
    setPalette(palette);
    setAutoFillBackground(true);
    auto* title = new QLabel(QStringLiteral("Tovrek"), this);
    QFont font = title->font();
    font.setPointSize(font.pointSize() * 3);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    m_pEdit->setReadOnly(true);
    m_pEdit->setFrame(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(m_pEdit);
    resize(460, 160);
}

void CSplashDlg::ShowText(const QString& text)
{
    m_pEdit->setText(text);
    m_pEdit->repaint();
    repaint();
}

CProgressDlg::CProgressDlg() : m_pFirst(new QLabel(QStringLiteral("Static"), this)),
                               m_pSecond(new QLabel(QStringLiteral("Saving ....."), this))
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pFirst);
    layout->addWidget(m_pSecond);
    resize(380, 80);
}

void CProgressDlg::SetLines(const QString& first, const QString& second)
{
    m_pFirst->setText(first);
    m_pSecond->setText(second);
    repaint();
}

CSkerrowApp::CSkerrowApp(const std::string& commandLine) : m_options(ParseCommandLine(commandLine))
{
    g_app = this;
    // The log of the session before stays beside the new one: that session may have crashed or
    // been killed, and its log is what the user will look for.
    // When that name is taken by what cannot be replaced (a folder), the old log goes under
    // another free name; when it cannot be moved at all, it is kept and no log is written.
    std::string asideError;
    const std::string aside = platform::MoveAside("LogFile.txt", "LogFile.previous.txt", true, &asideError);
    std::string refused;
    if (aside.empty() && !asideError.empty()) {
        refused = "The last session's log is kept as \"" + platform::ShownPath("LogFile.txt") + "\" (" + asideError +
                  ")";
        std::fprintf(stderr, "Tovrek: %s: no log file is written\n", refused.c_str());
        LogLine(refused + ": no log file is written");
    } else if (!OpenLogFile("LogFile.txt", &refused)) {
        refused += ": no log file is written";
        std::fprintf(stderr, "Tovrek: %s\n", refused.c_str());
        LogLine(refused);
    }
    if (!aside.empty() && aside != "LogFile.previous.txt")
        LogLine("\"LogFile.previous.txt\" could not be made; the last session's log is kept as \"" +
                platform::ShownPath(aside) + "\"");
    // What main found of the files Qt opens by name, checked before Qt started.
    LogFileChecks();
    // A trace file that cannot be opened only loses the trace.
    if (m_options.debug && !OpenTraceFile("Debug.txt", &refused)) LogLine(refused + ": no trace is written");
    TOVREK_TRACE("");
    m_pMessageWnd = std::make_unique<CMessageWindowDlg>();
    m_pProgressWnd = std::make_unique<CProgressDlg>();
    m_pSplashWnd = std::make_unique<CSplashDlg>();
    m_pMessageWnd->Append(QString::fromStdString(CMessageWindowHistory::Instance().Text()));
    SetUiPort(this);
    m_pExitSignals = std::make_unique<CExitSignals>([this](int signal) { EndOnSignal(signal); });
}

CSkerrowApp::~CSkerrowApp()
{
    m_pFrame.reset();
    m_pExitSignals.reset();
    SetUiPort(nullptr);
    m_pMessageWnd.reset();
    m_pProgressWnd.reset();
    m_pSplashWnd.reset();
    CloseLogFile();
    CloseTraceFile();
    if (g_app == this) g_app = nullptr;
}

CSkerrowApp* CSkerrowApp::Instance() { return g_app; }

bool CSkerrowApp::InitInstance()
{
    TOVREK_TRACE("");
    const bool quietStart = CMessageWindowHistory::Instance().Text().empty();
    // Without an OpenGL context the view cannot even be shown: say so and end cleanly.
    const std::string failure = CSkerrowView::OpenGLFailure();
    if (!failure.empty()) {
        LogLine("Tovrek: " + failure + ": no OpenGL rendering context for the view");
        DestroySplash();
        MessageBox(failure, kMbOk | kMbIconExclamation);
        return false;
    }
    m_pFrame = std::make_unique<CMainFrame>();
    m_pFrame->ActivateFrame();
    PlaceMessageWindow();
    if (!quietStart || !CMessageWindowHistory::Instance().Text().empty()) OnMessages();
    DestroySplash();
    // A signal to end that came during start-up ends the program now that it can end whole.
    if (m_bEndingOnSignal) QTimer::singleShot(0, m_pFrame.get(), [frame = m_pFrame.get()] { frame->close(); });
    return true;
}

void CSkerrowApp::EndOnSignal(int signal)
{
    LogLine("Signal " + std::to_string(signal) + " (" + strsignal(signal) +
            ") asks the program to end: the run stops and the settings are saved, as File > Exit does.");
    m_bEndingOnSignal = true;
    // Modal boxes and dialogs end first, as if cancelled, so that nothing they would do runs after
    // the frame has gone; the frame closes once their loops have unwound. A box raised during
    // start-up ends so too, or start-up would wait for an answer nobody may be there to give.
    CloseModalDialogs();
    if (!m_pFrame) return;   // still starting: InitInstance closes the frame once it is made
    QTimer::singleShot(0, m_pFrame.get(), [frame = m_pFrame.get()] { frame->close(); });
}

void CSkerrowApp::CloseModalDialogs()
{
    // Each one closed uncovers the one that raised it, if any; one that will not close stops the walk.
    QWidget* closed = nullptr;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == closed) return;
        closed = modal;
        // A box without a Cancel button ignores a close; a rejection ends any dialog.
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
    }
}

void CSkerrowApp::PlaceMessageWindow()
{
    const QScreen* screen = m_pFrame->screen();
    if (!screen) return;
    const QRect f = m_pFrame->frameGeometry();
    const QRect a = screen->availableGeometry();
    const PlacementRect r = PlaceBeside({f.left(), f.top(), f.right() + 1, f.bottom() + 1}, m_pMessageWnd->width(),
                                        m_pMessageWnd->height(), {a.left(), a.top(), a.right() + 1, a.bottom() + 1});
    // Placed by its frame's corner, as the main window is: its title bar where the rectangle says.
    m_pMessageWnd->resize(r.Width(), r.Height());
    m_pMessageWnd->move(r.left, r.top);
}

CSkerrowView* CSkerrowApp::View() const { return m_pFrame ? m_pFrame->View() : nullptr; }

void CSkerrowApp::ShowSplash()
{
    if (m_bSplashShown) return;
    m_bSplashShown = true;
    m_pSplashWnd->show();
    m_pSplashWnd->raise();
    QApplication::processEvents();
}

void CSkerrowApp::DestroySplash()
{
    m_pSplashWnd->hide();
    m_bSplashShown = false;
}

void CSkerrowApp::ShowProgressWindow(const std::string& first, const std::string& second)
{
    if (m_bSplashShown) return;
    m_pProgressWnd->SetLines(QString::fromStdString(first), QString::fromStdString(second));
    if (!m_bProgressShown) {
        m_pProgressWnd->show();
        m_bProgressShown = true;
    }
    m_pProgressWnd->repaint();
}

void CSkerrowApp::HideProgressWindow()
{
    m_pProgressWnd->hide();
    m_bProgressShown = false;
}

void CSkerrowApp::DestroyMessageWindow() { m_pMessageWnd->hide(); }

void CSkerrowApp::OnMessages()
{
    if (m_pMessageWnd->isVisible())
        m_pMessageWnd->hide();
    else
        m_pMessageWnd->show();
}

bool CSkerrowApp::MessagesVisible() const { return m_pMessageWnd->isVisible(); }

void CSkerrowApp::OnAppAbout()
{
    QMessageBox::about(m_pFrame.get(), QStringLiteral("About Tovrek"),
                       QStringLiteral("Tovrek 1, 3, 7, 14\n\nEngineering flight simulation and flight-data visualisation."));
}

namespace {

// The answer of a box that nobody answered: cancelled where it can be, else the safe choice.
int CancelledAnswer(int buttons) { return buttons == kMbOk ? kIdOk : buttons == kMbYesNo ? kIdNo : kIdCancel; }

}  // namespace

int CSkerrowApp::MessageBox(const std::string& text, int style)
{
    const int buttons = style & 0xF;
    if (m_bEndingOnSignal) return CancelledAnswer(buttons);
    QMessageBox box(m_pFrame.get());
    box.setWindowTitle(QStringLiteral("Tovrek"));
    box.setText(QString::fromStdString(text));
    const int icon = style & 0xF0;
    box.setIcon(icon == kMbIconQuestion      ? QMessageBox::Question
                : icon == kMbIconExclamation ? QMessageBox::Warning
                : icon == kMbIconInformation ? QMessageBox::Information
                                             : QMessageBox::NoIcon);
    switch (buttons) {
    case kMbOkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case kMbYesNoCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case kMbYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    const SplashAside aside(*m_pSplashWnd, m_bSplashShown);
    const int answer = box.exec();
    // Closed by a signal to end the program: nobody chose anything.
    if (m_bEndingOnSignal) return CancelledAnswer(buttons);
    switch (answer) {
    case QMessageBox::Cancel: return kIdCancel;
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    default: return buttons == kMbYesNo ? kIdNo : kIdOk;
    }
}

void CSkerrowApp::MessageWindowAppend(const std::string& text)
{
    m_pMessageWnd->Append(QString::fromStdString(text));
}

void CSkerrowApp::SplashText(const std::string& text)
{
    if (m_bSplashShown) m_pSplashWnd->ShowText(QString::fromStdString(text));
}

std::string CSkerrowApp::OpenFileDialog(const std::string& title, const std::string& folder, const std::string& filter)
{
    if (m_bEndingOnSignal) return "";   // nobody may be there to choose: as if cancelled
    const SplashAside aside(*m_pSplashWnd, m_bSplashShown);
    return QFileDialog::getOpenFileName(m_pFrame.get(), QString::fromStdString(title), QString::fromStdString(folder),
                                        QString::fromStdString(filter))
        .toStdString();
}

std::string CSkerrowApp::SaveFileDialog(const std::string& title, const std::string& folder, const std::string& filter,
                                        const std::string& defaultSuffix)
{
    if (m_bEndingOnSignal) return "";   // nobody may be there to choose: as if cancelled
    const SplashAside aside(*m_pSplashWnd, m_bSplashShown);
    QFileDialog dialog(m_pFrame.get(), QString::fromStdString(title), QString::fromStdString(folder),
                       QString::fromStdString(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The suffix is added before the dialog checks for a file to replace, so none is replaced unasked.
    dialog.setDefaultSuffix(QString::fromStdString(defaultSuffix));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return "";
    return dialog.selectedFiles().constFirst().toStdString();
}

bool CSkerrowApp::IsUiThread() const
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void CSkerrowApp::PostToUiThread(std::function<void()> fn)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

namespace {

void TraceTimeBarField(const DockingBarPBTime* bar)
{
    char text[64];
    std::snprintf(text, sizeof text, "barPBTime:%d:",
                  static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bar))));
    TOVREK_TRACE(text);
}

}  // namespace

std::unique_ptr<PlaybackTimeBar> CSkerrowApp::CreatePlaybackTimeBar(double* time, double* endTime)
{
    TraceTimeBarField(barPBTime);
    std::unique_ptr<PlaybackTimeBar> made;
    if (NoCharts()) {
        // "-no_charts": no bar at all.
    } else if (!IsUiThread()) {
        LogLine("The playback-time bar was not made: it can only be made on the window thread.");
    } else {
        auto* bar = new DockingBarPBTime(time, endTime);
        barPBTime = bar;
        // The frame may delete the bar at shut-down before the playback block lets it go.
        QObject::connect(bar, &QObject::destroyed, QCoreApplication::instance(), [bar] {
            if (CSkerrowApp* app = theApp(); app && app->barPBTime == bar) app->barPBTime = nullptr;
        });
        made = std::make_unique<DockedPlaybackTimeBar>(bar);
    }
    TraceTimeBarField(barPBTime);
    return made;
}

std::unique_ptr<ChartBar> CSkerrowApp::CreateChartBar()
{
    if (NoCharts()) return nullptr;
    if (!IsUiThread()) {
        LogLine("The chart bar was not made: it can only be made on the window thread.");
        return nullptr;
    }
    auto* bar = new DialogCharts();
    barCharts = bar;
    // The frame may delete the bar at shut-down before the chart block lets it go.
    QObject::connect(bar, &QObject::destroyed, QCoreApplication::instance(), [bar] {
        if (CSkerrowApp* app = theApp(); app && app->barCharts == bar) app->barCharts = nullptr;
    });
    return std::make_unique<DockedChartBar>(bar);
}

std::unique_ptr<GaugesWindow> CSkerrowApp::CreateGaugesWindow()
{
    if (!IsUiThread()) {
        LogLine("The gauges window was not made: it can only be made on the window thread.");
        return nullptr;
    }
    return std::make_unique<CGaugesDlg>(m_pFrame.get());
}
