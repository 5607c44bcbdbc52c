#pragma once
// The main window's base: remembers its normal rectangle and minimised or maximised state in the
// application's QSettings when it closes, restores them at its first activation (brought back
// onto a screen when the monitor it was on is gone), and keeps the bar layout, the "General"
// values and the recent-file list.
#include <QMainWindow>

#include <string>
#include <vector>

#include "shell/FramePlacement.h"

class CPersistentFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CPersistentFrame(QWidget* parent = nullptr);
    ~CPersistentFrame() override;

    // The first call restores the stored placement and shows the window accordingly; later
    // calls only show it.
    void ActivateFrame();
    // Writes "Window size" ("Rect", "icon", "max") and the bar layout.
    void SavePlacement();
    // Restores the saved bar layout; false when none was saved or it did not fit.
    bool RestoreBarState();

    // Values of the "General" section ("ToolTips", "Color").
    static int GeneralInt(const char* key, int defaultValue);
    static void SetGeneralInt(const char* key, int value);

    // The four recent files, newest first.
    static std::vector<std::string> RecentFiles();
    static void AddToRecentFiles(const std::string& path);

    // The available areas of the screens, the primary one first.
    static std::vector<PlacementRect> ScreenAreas();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Keeps the frame's margins while the window is normal.
    void NoteNormalFrame();

    int m_bFirstTime = 1;
    bool m_bSaved = false;
    // Qt's normal rectangle of a window first shown maximised or minimised is the frame's corner
    // it was placed by, until the window is shown normal.
    bool m_bNormalIsCorner = false;
    // The frame of the normal window (a maximised one may lose its borders).
    FrameMargins m_normalMargins;
};
