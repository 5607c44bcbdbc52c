#include "shell/ExitSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "engine/MessageReporter.h"

namespace {

constexpr int kExitSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = sizeof kExitSignals / sizeof kExitSignals[0];

// Written by the handler, read by the window thread.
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

}  // namespace

CExitSignals::CExitSignals(std::function<void(int)> onSignal) : m_onSignal(std::move(onSignal))
{
    if (g_pipe[0] >= 0) return;   // another object has them
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        LogLine(std::string("The signals that end the program cannot be caught (") + std::strerror(errno) +
                "): they end it without stopping the run or saving the settings.");
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_pNotifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_pNotifier.get(), &QSocketNotifier::activated, this, [this] { ReadSignals(); });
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
    if (!m_pNotifier) return;
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kExitSignals[i], &g_previous[i], nullptr);
    m_pNotifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void CExitSignals::ReadSignals()
{
    unsigned char numbers[16];
    for (;;) {
        const ssize_t got = ::read(g_pipe[0], numbers, sizeof numbers);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        for (ssize_t i = 0; i < got; ++i) m_onSignal(numbers[i]);
    }
}
