#pragma once
// Numbers read from settings and configuration files. A value the program cannot use is never
// taken as it stands nor changed without a word: a number outside the range it can use is clamped
// to it (or refused, where a value in between would mean something else), text that is not wholly
// a number is refused and the value in use kept, and either is said in one log line that names the
// key, the text and what is used instead. A file read at load and again at START says it once.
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
