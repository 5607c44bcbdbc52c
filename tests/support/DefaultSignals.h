#pragma once
// Gives signals their default action, unblocked in this thread, for the life of the object, then
// puts back what was there. A test of what a signal does then runs whoever started it: a
// background job of a non-interactive shell ignores SIGINT, and `trap '' INT TERM` makes every
// process started after it ignore both. Processes started meanwhile inherit the default.
#include <signal.h>

#include <initializer_list>
#include <vector>

namespace testsupport {

class DefaultSignals {
public:
    DefaultSignals(std::initializer_list<int> which) : m_signals(which)
    {
        sigemptyset(&m_unblocked);
        for (int signal : m_signals) {
            struct sigaction action {};
            action.sa_handler = SIG_DFL;
            sigemptyset(&action.sa_mask);
            m_before.emplace_back();
            ::sigaction(signal, &action, &m_before.back());
            sigaddset(&m_unblocked, signal);
        }
        ::pthread_sigmask(SIG_UNBLOCK, &m_unblocked, &m_maskBefore);
    }
    ~DefaultSignals()
    {
        ::pthread_sigmask(SIG_SETMASK, &m_maskBefore, nullptr);
        for (size_t i = 0; i < m_signals.size(); ++i) ::sigaction(m_signals[i], &m_before[i], nullptr);
    }
    DefaultSignals(const DefaultSignals&) = delete;
    DefaultSignals& operator=(const DefaultSignals&) = delete;

private:
    std::vector<int> m_signals;
    std::vector<struct sigaction> m_before;
    sigset_t m_unblocked{}, m_maskBefore{};
};

}  // namespace testsupport
