#pragma once
// The signals that ask the program to end (SIGTERM from a logout, `kill` or a service manager;
// SIGINT; SIGHUP) reach the window thread as a call, so the program can end as File > Exit does:
// the run stops and writes its recording, the settings are saved. The handler itself only writes
// the signal's number to a pipe, which is all a signal handler may safely do.
#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

class CExitSignals : public QObject {
    Q_OBJECT
public:
    // onSignal runs on the thread that made the object (which needs a Qt event loop) with the
    // signal's number. One object at a time; it puts the previous handlers back when it goes.
    explicit CExitSignals(std::function<void(int)> onSignal);
    ~CExitSignals() override;
    CExitSignals(const CExitSignals&) = delete;
    CExitSignals& operator=(const CExitSignals&) = delete;

    // False when the pipe could not be made: the signals then keep their default effect.
    bool IsInstalled() const { return m_pNotifier != nullptr; }

private:
    void ReadSignals();

    std::function<void(int)> m_onSignal;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
};
