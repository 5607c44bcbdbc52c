#pragma once
// Every user-visible notice goes through Report (a box chosen by kind, then the log) or LogLine
// (the log file, the message window's history and the splash line).
#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

class CMessageReporter {
public:
    CMessageReporter() = default;
    CMessageReporter(const CMessageReporter&) = default;
    CMessageReporter& operator=(const CMessageReporter&) = default;
    virtual ~CMessageReporter() = default;

    // Kinds: 1 (and any kind outside 1..7) exclamation, 2 and 3 information, 4 yes/no/cancel,
    // 5 yes/no, 6 ok/cancel, 7 log only. The reserved integers are ignored. Returns the button
    // pressed; 1 for kind 7 and for a report made off the UI thread (its box is queued).
    int Report(int kind, int reserved1, int reserved2, const std::string& text,
               const std::string& detail) const;

    // The style a kind shows its box with (-1 for kind 7: no box).
    static int StyleForKind(int kind);

    static std::string GetFileName(const std::string& path);
    static std::string GetFolder(const std::string& path);

    // Splits the NUL-separated list a profile read with a null key or section name returns.
    static int SplitProfileList(const char* buffer, int length, std::vector<std::string>& list);
};

// The message window's text: the lines logged, kept whether or not the window exists, so a
// window opened later shows them. It keeps the newest kMaxBytes or so; the log file keeps all.
class CMessageWindowHistory {
public:
    static constexpr std::size_t kMaxBytes = std::size_t{4} << 20;

    static CMessageWindowHistory& Instance();
    void Append(const std::string& text);
    std::string Text() const;
    void Clear();

private:
    CMessageWindowHistory() = default;
};

// Creates (truncates) the log file; LogLine writes there from then on. Returns false, with *error
// naming the file and saying why, when it cannot be created or is no regular file of its own (a
// link, a FIFO, a device: see platform::OpenLineFile); lines then reach only the window.
bool OpenLogFile(const std::string& path, std::string* error = nullptr);
void CloseLogFile();

// The local time LogLine stamps with; tests install a fixed one. Null restores the real clock.
void SetLogTimeSource(std::function<std::tm()> source);

// "%04d/%02d/%02d:%02d%02d:%02d :: " for the given time.
std::string FormatLogPrefix(const std::tm& when);

void LogLine(const char* text);
inline void LogLine(const std::string& text) { LogLine(text.c_str()); }

void ShowProgressText(const char* text, const char* detail);
void HideProgressText();
