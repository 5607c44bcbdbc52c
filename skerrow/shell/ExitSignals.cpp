#include "shell/ExitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>

#include "engine/MessageReporter.h"

namespace {

constexpr int kExitSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = sizeof kExitSignals / sizeof kExitSignals[0];
// Written into the pipe by the object going, never by a signal: the watcher ends.
constexpr unsigned char kWatcherEnds = 0;
// A log that cannot be written (a thread stuck while holding it) does not hold a forced end up longer.
constexpr std::chrono::seconds kLogPatience{2};

// Written by the handler, read by the watcher thread.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[kSignalCount];

extern "C" void OnExitSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a request to end: dropping this one loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

std::string Named(int signal) { return "Signal " + std::to_string(signal) + " (" + strsignal(signal) + ")"; }

// Ends the process as the signal's own default action would, so whoever started it sees that it
// was ended by the signal, not that it exited normally.
[[noreturn]] void DieOf(int signal)
{
    ::signal(signal, SIG_DFL);
    ::kill(::getpid(), signal);
    ::_exit(128 + signal);
}

// The first signal may not have reached the window thread, nor the log, yet: both are named.
std::string WhileEnding(int signal, int first)
{
    return Named(signal) + " while the program was ending on " + Named(first) + ": ";
}

[[noreturn]] void EndAtOnce(int signal, int first)
{
    std::thread([signal] {
        std::this_thread::sleep_for(kLogPatience);
        DieOf(signal);
    }).detach();
    LogLine(WhileEnding(signal, first) + "it ends now, without waiting for the run to stop or the settings to be saved.");
    DieOf(signal);
}

// One byte, waiting for it; false when the pipe has gone.
bool ReadNumber(unsigned char& number)
{
    for (;;) {
        const ssize_t got = ::read(g_pipe[0], &number, 1);
        if (got == 1) return true;
        if (got < 0 && errno == EINTR) continue;
        return false;
    }
}

}  // namespace

CExitSignals::CExitSignals(std::function<void(int)> onSignal) : m_onSignal(std::move(onSignal))
{
    if (g_pipe[0] >= 0) return;   // another object has them
    if (::pipe2(g_pipe, O_CLOEXEC) != 0 || ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK) != 0) {
        LogLine(std::string("The signals that end the program cannot be caught (") + std::strerror(errno) +
                "): they end it without stopping the run or saving the settings.");
        for (int& end : g_pipe) {
            if (end >= 0) ::close(end);
            end = -1;
        }
        return;
    }
    m_watcher = std::thread([this] { Watch(); });
    struct sigaction action {};
    action.sa_handler = OnExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i) {
        ::sigaction(kExitSignals[i], &action, &g_previous[i]);
        // A signal ignored by whoever started the program (nohup, a background job) stays ignored.
        if (g_previous[i].sa_handler == SIG_IGN) ::sigaction(kExitSignals[i], &g_previous[i], nullptr);
    }
}

CExitSignals::~CExitSignals()
{
    if (!m_watcher.joinable()) return;
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kExitSignals[i], &g_previous[i], nullptr);
    const unsigned char end = kWatcherEnds;
    // A full pipe is being drained by the watcher: the byte goes in once there is room.
    while (::write(g_pipe[1], &end, 1) < 0 && (errno == EINTR || errno == EAGAIN)) {
    }
    m_watcher.join();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void CExitSignals::Watch()
{
    int first = 0;
    unsigned char number = 0;
    while (ReadNumber(number) && number != kWatcherEnds) {
        if (!first) {
            first = number;
            QMetaObject::invokeMethod(this, [this, number] { m_onSignal(number); }, Qt::QueuedConnection);
        } else if (number == SIGHUP) {
            LogLine(WhileEnding(number, first) + "the orderly exit goes on.");
        } else {
            EndAtOnce(number, first);
        }
    }
}
