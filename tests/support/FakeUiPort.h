#pragma once
// A scripted UiPort for tests: records what would reach the screen, answers boxes from a queue
// (defaultAnswer, kIdOk unless set, when empty), plays the UI thread as whichever thread the test
// names, and keeps posted functions until the test runs them (or runs them at once when
// runPostedAtOnce is set).
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/UiPort.h"

class FakeUiPort : public UiPort {
public:
    struct Box {
        std::string text;
        int style;
    };
    // A save dialog as it was asked for.
    struct SaveDialog {
        std::string title, folder, defaultSuffix;
    };

    FakeUiPort() : m_uiThread(std::this_thread::get_id()) {}

    // Installs itself as the port for the test's lifetime.
    struct Installed {
        explicit Installed(FakeUiPort& port) { SetUiPort(&port); }
        ~Installed() { SetUiPort(nullptr); }
    };

    int MessageBox(const std::string& text, int style) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        boxes.push_back({text, style});
        if (answers.empty()) return defaultAnswer;
        int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowProgress(const std::string& title, const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        progress.push_back(title + "|" + text);
        progressVisible = true;
    }
    void HideProgress() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        progressVisible = false;
    }
    void MessageWindowAppend(const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        window += text;
    }
    void SplashText(const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        splash.push_back(text);
    }
    std::string OpenFileDialog(const std::string&, const std::string&, const std::string&) override
    {
        return NextPath();
    }
    std::string SaveFileDialog(const std::string& title, const std::string& folder, const std::string&,
                               const std::string& defaultSuffix) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            saveDialogs.push_back({title, folder, defaultSuffix});
        }
        return NextPath();
    }
    bool IsUiThread() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::this_thread::get_id() == m_uiThread;
    }
    void PostToUiThread(std::function<void()> fn) override
    {
        if (runPostedAtOnce) {
            fn();
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        posted.push_back(std::move(fn));
    }

    // Makes the calling thread (or the given one) the UI thread.
    void SetUiThread(std::thread::id id = std::this_thread::get_id())
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_uiThread = id;
    }
    // Runs what was posted so far, in order; returns how many ran.
    int RunPosted()
    {
        std::deque<std::function<void()>> pending;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            pending.swap(posted);
        }
        for (auto& fn : pending) fn();
        return static_cast<int>(pending.size());
    }
    size_t PostedCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return posted.size();
    }
    std::vector<Box> Boxes() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return boxes;
    }
    std::vector<std::string> BoxTexts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> texts;
        for (const Box& box : boxes) texts.push_back(box.text);
        return texts;
    }

    std::deque<int> answers;
    int defaultAnswer = kIdOk;
    bool runPostedAtOnce = false;
    std::deque<std::string> paths;
    std::vector<SaveDialog> saveDialogs;
    std::vector<Box> boxes;
    std::vector<std::string> progress;
    bool progressVisible = false;
    std::string window;
    std::vector<std::string> splash;
    std::deque<std::function<void()>> posted;

private:
    std::string NextPath()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (paths.empty()) return {};
        std::string path = paths.front();
        paths.pop_front();
        return path;
    }

    mutable std::mutex m_mutex;
    std::thread::id m_uiThread;
};
