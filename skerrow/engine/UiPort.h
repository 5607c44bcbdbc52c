#pragma once
// What the libraries below the shell need of the screen. The shell implements it with Qt; tests
// implement it with a scripted fake. No library below the shell includes a widget header.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ChartBar.h"
#include "engine/GaugesWindow.h"
#include "engine/PlaybackTimeBar.h"

// Message-box styles and results, with the numeric values the program's callers compare against.
enum : int {
    kMbOk = 0x0,
    kMbOkCancel = 0x1,
    kMbYesNoCancel = 0x3,
    kMbYesNo = 0x4,
    kMbIconQuestion = 0x20,
    kMbIconExclamation = 0x30,
    kMbIconInformation = 0x40,
};
enum : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

class UiPort {
public:
    virtual ~UiPort() = default;

    // A modal box with the application's title; returns kIdOk, kIdCancel, kIdYes or kIdNo.
    virtual int MessageBox(const std::string& text, int style) = 0;

    // The progress window: title on its first line, text on its second.
    virtual void ShowProgress(const std::string& title, const std::string& text) = 0;
    virtual void HideProgress() = 0;

    // Text already formatted for the message window ("\nMESSAGE>> " + text + "\n").
    virtual void MessageWindowAppend(const std::string& text) = 0;

    // The splash window's text line; nothing once the splash is gone.
    virtual void SplashText(const std::string& text) = 0;

    // File dialogs: the chosen path, or "" when cancelled. filter is "Name (*.ext)". A name typed
    // without an extension in the save dialog gets defaultSuffix ("save.txt"; none when empty),
    // before the dialog asks whether to replace a file of that name.
    virtual std::string OpenFileDialog(const std::string& title, const std::string& folder,
                                       const std::string& filter)
    {
        (void)title; (void)folder; (void)filter;
        return {};
    }
    virtual std::string SaveFileDialog(const std::string& title, const std::string& folder,
                                       const std::string& filter, const std::string& defaultSuffix)
    {
        (void)title; (void)folder; (void)filter; (void)defaultSuffix;
        return {};
    }

    // True on the thread that owns the widgets.
    virtual bool IsUiThread() const = 0;

    // Runs fn later on the UI thread; never waits for it.
    virtual void PostToUiThread(std::function<void()> fn) = 0;

    // The playback-time bar bound to the playback block's time and end time, owned by the caller;
    // null when the program shows no bars (and by default, as in tests without a shell).
    virtual std::unique_ptr<PlaybackTimeBar> CreatePlaybackTimeBar(double* time, double* endTime)
    {
        (void)time; (void)endTime;
        return nullptr;
    }

    // The chart bar, owned by the caller; null when the program shows no bars (and by default).
    virtual std::unique_ptr<ChartBar> CreateChartBar() { return nullptr; }

    // The "Gauges" block's window object, owned by the caller; its window is made by Create.
    // Null when nothing can be shown (and by default, as in tests without a shell).
    virtual std::unique_ptr<GaugesWindow> CreateGaugesWindow() { return nullptr; }
};

// The port in use; null until the shell (or a test) installs one. Without a port nothing is
// shown, boxes answer kIdOk, and logging still works.
void SetUiPort(UiPort* port);
UiPort* GetUiPort();
