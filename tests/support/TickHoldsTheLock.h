#pragma once
// Holds the world lock on another thread, as the dynamics tick does, for the life of the object.
#include <atomic>
#include <mutex>
#include <thread>

#include "world/GlobalState.h"

namespace testsupport {

class TickHoldsTheLock {
public:
    TickHoldsTheLock()
        : m_thread([this] {
              std::lock_guard<std::recursive_mutex> lock(WorldLock());
              m_held = true;
              while (!m_release) std::this_thread::yield();
          })
    {
        while (!m_held) std::this_thread::yield();
    }
    ~TickHoldsTheLock() { Release(); }
    TickHoldsTheLock(const TickHoldsTheLock&) = delete;
    TickHoldsTheLock& operator=(const TickHoldsTheLock&) = delete;

    // Lets go before the object goes; the lock is free when this returns.
    void Release()
    {
        m_release = true;
        if (m_thread.joinable()) m_thread.join();
    }

private:
    std::atomic<bool> m_held{false}, m_release{false};
    std::thread m_thread;
};

}  // namespace testsupport
