#include "engine/MessageReporter.h"

#include <cstdio>
#include <cstring>
#include <atomic>
#include <mutex>

#include "engine/UiPort.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

namespace {

std::atomic<UiPort*> g_port{nullptr};

// One lock around a line's file write and history append, so lines never interleave and the
// history is never appended to by two threads at once. Only the UI thread touches the window.
std::mutex g_logMutex;
FILE* g_logFile = nullptr;
std::function<std::tm()> g_timeSource;
std::string g_history;

// Appends to the history; past its bound the oldest messages go, a quarter of the bound at a time
// so that trimming stays rare. Call under g_logMutex.
void AppendHistory(const std::string& text)
{
    g_history += text;
    if (g_history.size() <= CMessageWindowHistory::kMaxBytes) return;
    const std::size_t keep = CMessageWindowHistory::kMaxBytes / 4 * 3;
    std::size_t cut = g_history.find("\nMESSAGE>> ", g_history.size() - keep);
    if (cut == std::string::npos) cut = g_history.size() - keep;
    g_history.erase(0, cut);
}

std::tm LocalNow()
{
    std::time_t now = std::time(nullptr);
    std::tm out{};
    localtime_r(&now, &out);
    return out;
}

}  // namespace

void SetUiPort(UiPort* port) { g_port.store(port); }
UiPort* GetUiPort() { return g_port.load(); }

int CMessageReporter::StyleForKind(int kind)
{
    switch (kind) {
    case 2:
    case 3:
        return kMbOk | kMbIconInformation;
    case 4:
        return kMbYesNoCancel | kMbIconQuestion;
    case 5:
        return kMbYesNo | kMbIconQuestion;
    case 6:
        return kMbOkCancel | kMbIconQuestion;
    case 7:
        return -1;
    default:
        return kMbOk | kMbIconExclamation;
    }
}

int CMessageReporter::Report(int kind, int, int, const std::string& text,
                             const std::string& detail) const
{
    const std::string message = text + detail;
    int result = 1;
    int style = StyleForKind(kind);
    if (style >= 0) {
        if (UiPort* port = GetUiPort()) {
            if (port->IsUiThread()) {
                result = port->MessageBox(message, style);
            } else {
                // Off the UI thread (the tick may hold the world lock): never wait for the window.
                port->PostToUiThread([port, message, style] { port->MessageBox(message, style); });
            }
        }
    }
    LogLine(message);
    return result;
}

// The plug-in libraries' way into the reporter (shared/PluginReport.h): they look it up by name
// at run time, and the program's link exports it.
extern "C" __attribute__((visibility("default"))) int tovrek_report(int kind, const char* text)
{
    return CMessageReporter().Report(kind, 0, 0, text ? text : "", "");
}

std::string CMessageReporter::GetFileName(const std::string& path) { return platform::PathFileName(path); }
std::string CMessageReporter::GetFolder(const std::string& path) { return platform::PathFolder(path); }

int CMessageReporter::SplitProfileList(const char* buffer, int length, std::vector<std::string>& list)
{
    if (!buffer || length <= 0 || buffer[0] == '\0') return 0;
    // Never read past length: the buffer need not hold a NUL inside it.
    static const char kNotFound[] = "KEY NOT FOUND";
    const size_t first = strnlen(buffer, static_cast<size_t>(length));
    if (first == sizeof kNotFound - 1 && std::memcmp(buffer, kNotFound, first) == 0) return 0;
    std::vector<std::string> names;
    int pos = 0;
    while (pos < length && buffer[pos] != '\0') {
        int end = pos;
        while (end < length && buffer[end] != '\0') ++end;
        names.emplace_back(buffer + pos, buffer + end);
        pos = end + 1;
    }
    list = std::move(names);
    return static_cast<int>(list.size());
}

CMessageWindowHistory& CMessageWindowHistory::Instance()
{
    static CMessageWindowHistory history;
    return history;
}

void CMessageWindowHistory::Append(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    AppendHistory("\nMESSAGE>> " + text + "\n");
}

std::string CMessageWindowHistory::Text() const
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_history;
}

void CMessageWindowHistory::Clear()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_history.clear();
}

bool OpenLogFile(const std::string& path, std::string* error)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_logFile) std::fclose(g_logFile);
    g_logFile = platform::OpenLineFile(path, error);
    return g_logFile != nullptr;
}

void CloseLogFile()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_logFile) std::fclose(g_logFile);
    g_logFile = nullptr;
}

void SetLogTimeSource(std::function<std::tm()> source)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_timeSource = std::move(source);
}

std::string FormatLogPrefix(const std::tm& when)
{
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%04d/%02d/%02d:%02d%02d:%02d :: ", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return prefix;
}

void LogLine(const char* text)
{
    const std::string line = text ? text : "";
    const std::string windowText = "\nMESSAGE>> " + line + "\n";
    UiPort* port = GetUiPort();
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        std::tm now = g_timeSource ? g_timeSource() : LocalNow();
        if (g_logFile) {
            std::string prefix = FormatLogPrefix(now);
            std::fputs(prefix.c_str(), g_logFile);
            std::fputs(line.c_str(), g_logFile);
            std::fputc('\n', g_logFile);
            std::fflush(g_logFile);
        }
        AppendHistory(windowText);
    }
    // The window calls run outside the log lock: a window that processes pending events while
    // it updates (a splash screen does) may run another LogLine on this same thread.
    if (port) {
        if (port->IsUiThread()) {
            port->MessageWindowAppend(windowText);
            port->SplashText(line);
        } else {
            port->PostToUiThread([port, windowText, line] {
                port->MessageWindowAppend(windowText);
                port->SplashText(line);
            });
        }
    }
}

void ShowProgressText(const char* text, const char* detail)
{
    // One line, the title before its detail, a blank between them.
    std::string logged = text ? text : "";
    while (!logged.empty() && logged.back() == ' ') logged.pop_back();
    if (detail && *detail) logged += (logged.empty() ? "" : " ") + std::string(detail);
    LogLine(logged);
    if (UiPort* port = GetUiPort()) {
        std::string first = text ? text : "";
        std::string second = detail ? detail : "";
        if (port->IsUiThread())
            port->ShowProgress(first, second);
        else
            port->PostToUiThread([port, first, second] { port->ShowProgress(first, second); });
    }
}

void HideProgressText()
{
    if (UiPort* port = GetUiPort()) {
        if (port->IsUiThread())
            port->HideProgress();
        else
            port->PostToUiThread([port] { port->HideProgress(); });
    }
}
