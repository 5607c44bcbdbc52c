#pragma once
// Numbers read from settings and configuration files. A value the program cannot use is never
// taken as it stands nor changed without a word: a number outside the range it can use is clamped
// to it (or refused, where a value in between would mean something else), text that is not wholly
// a number is refused and the value in use kept, and either is said in one log line that names the
// key, the text and what is used instead. A file read at load and again at START says it once.
// A number too large for any range (a thousand digits among them) is clamped as any other.
#include <string>

struct SettingRange {
    double low;
    double high;
    bool whole = false;          // a whole number within int ("12"; "12.5" is refused)
    bool refuseOutside = false;  // a number outside is refused, the value in use kept
};

// The value to use for key = text: the text's number within range, a number outside clamped, or
// kept. where starts the log line ("Global setting", "Record Data To File:").
double ReadSettingNumber(const std::string& where, const std::string& key, const std::string& text,
                         const SettingRange& range, double kept);

// The same for a whole number from low to high.
int ReadSettingWholeNumber(const std::string& where, const std::string& key, const std::string& text, int low,
                           int high, int kept, bool refuseOutside = false);

// How a flag's number is taken.
struct FlagReading {
    bool positiveIsOn = false;  // only a number above 0 is on (else any number but 0)
    bool truncated = false;     // read as a real cut toward zero ("1.7" is 1)
};

// A flag, 0 or 1, for key = text. Another whole number is taken as the switch it has always meant
// (see FlagReading) and text that is no whole number is refused, the flag kept; either is said
// once a run, as numbers are.
int ReadSettingFlag(const std::string& where, const std::string& key, const std::string& text, int kept,
                    FlagReading how = {});

// Logs line unless the same line was logged before in this run: the one way a setting read again
// and again (at load, at START) says what it found once.
void LogSettingOnce(const std::string& line);

// Logs once a run, for every key that path gives more than once in a section, which one is read
// (the first). Readers of settings and configuration files call it as they read the file.
void LogDuplicateSettings(const std::string& path);
