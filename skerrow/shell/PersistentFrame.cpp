/*
 * Restores the main window's placement and show state from the settings when it is first shown,
 * and writes them back with the tool-bar layout when it closes. While the window is visible in its
 * normal state, moves and state changes measure its frame margins, because the save may need them
 * once the window is minimized or maximized. The settings are opened anew for each access; if that
 * fails, reads give defaults and writes are dropped.
 */
#include "shell/PersistentFrame.h"

#include <QCloseEvent>
#include <QMoveEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include "engine/MessageReporter.h"
#include "shell/FrameSettings.h"

namespace {
constexpr const char* kPlacementGroup = "Window size";
constexpr const char* kBarStateKey = "Bar state/State";
constexpr const char* kRecentGroup = "Recent File List";
}  // namespace

CPersistentFrame::CPersistentFrame(QWidget* parent) : QMainWindow(parent) {}

CPersistentFrame::~CPersistentFrame()
{
    // A close has normally saved already. A frame that was never activated must not replace the
    // stored placement with its untouched default geometry.
    if (!m_bSaved && !m_bFirstTime) SavePlacement();
}

std::vector<PlacementRect> CPersistentFrame::ScreenAreas()
{
    std::vector<PlacementRect> areas;
    auto add = [&areas](const QScreen* s) {
        const QRect a = s->availableGeometry();
        // Right and bottom are exclusive: a screen at 0 with width 1920 gives 1920, where
        // QRect::right() would give 1919.
        areas.push_back({a.left(), a.top(), a.left() + a.width(), a.top() + a.height()});
    };
    // The primary screen comes first whatever its place in Qt's list; the loop skips it so that it
    // is not entered twice.
    if (const QScreen* primary = QGuiApplication::primaryScreen()) add(primary);
    for (const QScreen* s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen()) add(s);
    return areas;
}

void CPersistentFrame::ActivateFrame()
{
    if (!m_bFirstTime) {
        show();
        return;
    }
    m_bFirstTime = 0;
    std::string text;
    int icon = 0, max = 0;
    if (const std::unique_ptr<QSettings> settings = OpenFrameSettings()) {
        settings->beginGroup(kPlacementGroup);
        text = settings->value("Rect", QString()).toString().toStdString();
        icon = settings->value("icon", 0).toInt();
        max = settings->value("max", 0).toInt();
        settings->endGroup();
    }

    const PlacementRect stored = text.empty() ? FirstFrameRect(ScreenAreas()) : ParsePlacementRect(text);
    const PlacementRect r = PlaceOnScreen(stored, ScreenAreas());
    if (!(r == stored))
        LogLine("Window placement " + FormatPlacementRect(stored) + " lies off every screen; moved to " +
                FormatPlacementRect(r));
    // Placed by its frame: the window manager puts the title bar's corner there.
    resize(r.Width(), r.Height());
    move(r.left, r.top);

    const RestoredShowState state = ShowStateToRestore(icon, max);
    // Shown minimized or maximized, the window has no normal frame to measure yet, and its normal
    // rectangle still starts at the frame corner given to move(). SavePlacement then stores that
    // rectangle without applying margins.
    m_bNormalIsCorner = state.show != FrameShow::Normal;
    switch (state.show) {
    case FrameShow::Minimized:
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Both flags together make the window return to maximized when it is un-minimized.
        setWindowState(Qt::WindowMinimized | (state.restoreToMaximized ? Qt::WindowMaximized : Qt::WindowNoState));
        show();
        break;
    case FrameShow::Maximized:
        showMaximized();
        break;
    case FrameShow::Normal:
        show();
        break;
    }
}

void CPersistentFrame::SavePlacement()
{
    const Qt::WindowStates s = windowState();
    FrameShow show = FrameShow::Normal;
    // Minimized is tested first because Qt can set it together with the maximized flag, which is
    // passed on separately below.
    if (s & Qt::WindowMinimized) show = FrameShow::Minimized;
    else if (s & (Qt::WindowMaximized | Qt::WindowFullScreen)) show = FrameShow::Maximized;
    const StoredShowState stored = ShowStateToStore(show, (s & Qt::WindowMaximized) != 0);

    QRect normal = normalGeometry();
    if (!normal.isValid()) normal = geometry();
    // Last chance to measure; if the window is hidden or not normal, the margins noted earlier
    // stay in use.
    NoteNormalFrame();
    const PlacementRect normalRect{normal.left(), normal.top(), normal.left() + normal.width(),
                                   normal.top() + normal.height()};
    const PlacementRect r = m_bNormalIsCorner ? normalRect : StoredRectOf(normalRect, m_normalMargins);

    // Set before the settings are opened, so the destructor does not try again after a failed
    // open.
    m_bSaved = true;
    const std::unique_ptr<QSettings> settings = OpenFrameSettings();
    if (!settings) return;
    settings->beginGroup(kPlacementGroup);
    settings->setValue("Rect", QString::fromStdString(FormatPlacementRect(r)));
    settings->setValue("icon", stored.icon);
    settings->setValue("max", stored.max);
    settings->endGroup();
    // The key names its own group, so it is written after endGroup(); inside, it would land under
    // the placement group.
    settings->setValue(kBarStateKey, saveState());
    settings->sync();
}

bool CPersistentFrame::RestoreBarState()
{
    const std::unique_ptr<QSettings> settings = OpenFrameSettings();
    const QByteArray state = settings ? settings->value(kBarStateKey).toByteArray() : QByteArray();
    // Qt matches bars by object name, so they must exist before this call. False means nothing was
    // stored or Qt rejected it.
    return !state.isEmpty() && restoreState(state);
}

int CPersistentFrame::GeneralInt(const char* key, int defaultValue)
{
    const std::unique_ptr<QSettings> settings = OpenFrameSettings();
    // The default covers only a missing key; a stored text that is no number gives 0.
    return settings ? settings->value(QStringLiteral("General/") + key, defaultValue).toInt() : defaultValue;
}

void CPersistentFrame::SetGeneralInt(const char* key, int value)
{
    if (const std::unique_ptr<QSettings> settings = OpenFrameSettings())
        settings->setValue(QStringLiteral("General/") + key, value);
}

std::vector<std::string> CPersistentFrame::RecentFiles()
{
    std::vector<std::string> list;
    const std::unique_ptr<QSettings> settings = OpenFrameSettings();
    if (!settings) return list;
    settings->beginGroup(kRecentGroup);
    // Keys count from 1 and empty ones are skipped, so File1 and File3 alone give a list of two.
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const QString f = settings->value(QStringLiteral("File%1").arg(i)).toString();
        if (!f.isEmpty()) list.push_back(f.toStdString());
    }
    return list;
}

void CPersistentFrame::AddToRecentFiles(const std::string& path)
{
    std::vector<std::string> list = RecentFiles();
    AddRecentFile(list, path);
    const std::unique_ptr<QSettings> settings = OpenFrameSettings();
    if (!settings) return;
    settings->beginGroup(kRecentGroup);
    // File1 takes list[0]; keys past the end of the list are removed so that old entries do not
    // come back.
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const size_t k = static_cast<size_t>(i - 1);
        if (k < list.size()) settings->setValue(QStringLiteral("File%1").arg(i), QString::fromStdString(list[k]));
        else settings->remove(QStringLiteral("File%1").arg(i));
    }
}

void CPersistentFrame::NoteNormalFrame()
{
    if (m_bFirstTime || !isVisible() || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    m_bNormalIsCorner = false;
    const QRect client = geometry(), frame = frameGeometry();
    // A client left of 108 in a frame at 100 gives a margin of 8. Right and bottom are inclusive
    // in both rectangles, so their differences need no correction.
    m_normalMargins = {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                       frame.bottom() - client.bottom()};
}

void CPersistentFrame::moveEvent(QMoveEvent* event)
{
    NoteNormalFrame();
    QMainWindow::moveEvent(event);
}

void CPersistentFrame::changeEvent(QEvent* event)
{
    // Returning to normal need not bring a move event, so the margins are measured here too.
    if (event->type() == QEvent::WindowStateChange) NoteNormalFrame();
    QMainWindow::changeEvent(event);
}

void CPersistentFrame::closeEvent(QCloseEvent* event)
{
    // Saved while the window is still visible, since margins cannot be measured once it is hidden.
    SavePlacement();
    QMainWindow::closeEvent(event);
}
