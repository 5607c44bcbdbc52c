#pragma once
// The signals that ask the program to end (SIGTERM from a logout, `kill` or a service manager;
// SIGINT; SIGHUP) reach the window thread as a call, so the program can end as File > Exit does:
// the run stops and writes its recording, the settings are saved. The handler itself only writes
// the signal's number to a pipe, which is all a signal handler may safely do; a thread of its own
// reads the pipe, so that a second SIGTERM or SIGINT still ends the program, at once and after the
// log says so, when the window thread is stuck in the orderly exit. A repeated SIGHUP never does:
// a hung-up terminal can send it twice (the shell passes its own on) within one exit.
#include <QObject>

#include <functional>
#include <thread>

class CExitSignals : public QObject {
    Q_OBJECT
public:
    // onSignal runs once, for the first signal, on the thread that made the object (which needs a
    // Qt event loop; a modal dialog's loop serves it too) with the signal's number. One object at a
    // time; it puts the previous handlers back when it goes.
    explicit CExitSignals(std::function<void(int)> onSignal);
    ~CExitSignals() override;
    CExitSignals(const CExitSignals&) = delete;
    CExitSignals& operator=(const CExitSignals&) = delete;

    // False when the pipe could not be made: the signals then keep their default effect.
    bool IsInstalled() const { return m_watcher.joinable(); }

private:
    void Watch();

    std::function<void(int)> m_onSignal;
    std::thread m_watcher;
};
