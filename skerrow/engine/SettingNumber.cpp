/*
 * Turns setting text into a usable number or flag. The readers parse the text, test it against the
 * range or the flag rule, and return at once when it fits; otherwise they settle on a clamped,
 * converted or kept value and describe that choice through LogSettingOnce. The set of lines
 * already said is shared by all callers under one mutex, so identical wording is what suppresses a
 * repeat.
 */
#include "engine/SettingNumber.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>

#include "engine/MessageReporter.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "platform/TypedNumber.h"

namespace {

// The lines said this run. A file has a bounded number of keys; past this many the lines are
// still logged, only no longer kept.
constexpr size_t kRememberedLines = 4096;
std::mutex g_saidMutex;
std::set<std::string> g_said;

std::string Shown(double value, bool whole)
{
    char text[64];
    std::snprintf(text, sizeof text, whole ? "%.0f" : "%.10g", value);
    return text;
}

}  // namespace

void LogSettingOnce(const std::string& line)
{
    {
        // Held for the set alone and released before LogLine, whose window calls may process
        // events that lead back here; this mutex is not recursive.
        std::lock_guard<std::mutex> lock(g_saidMutex);
        if (g_said.count(line)) return;
        if (g_said.size() < kRememberedLines) g_said.insert(line);
    }
    LogLine(line);
}

namespace {

std::string Typed(const std::string& text) { return text.size() > 40 ? text.substr(0, 40) + "..." : text; }

}  // namespace

double ReadSettingNumber(const std::string& where, const std::string& key, const std::string& text,
                         const SettingRange& range, double kept)
{
    std::optional<double> number = platform::ParseTypedNumberOrInfinity(text);
    // A fraction counts as no number at all here, so "12.5" keeps the old value instead of being
    // rounded. Infinity equals its own truncation and goes on to the clamp.
    if (number && range.whole && *number != std::trunc(*number)) number.reset();
    double used = kept;
    bool refused = true;
    if (number) {
        used = std::clamp(*number, range.low, range.high);
        // With a range of 0 to 100, "50" returns here unlogged; "150" gives 100, or the kept value
        // when refuseOutside is set.
        if (used == *number) return used;
        refused = range.refuseOutside;
        if (refused) used = kept;
    }
    const std::string typed = Typed(text);
    // A whole number that may take any int value has no range worth naming.
    const bool anyInt = range.whole && range.low <= INT_MIN && range.high >= INT_MAX;
    const std::string within =
        anyInt ? "" : " from " + Shown(range.low, range.whole) + " to " + Shown(range.high, range.whole);
    LogSettingOnce(where + " \"" + key + "\" is \"" + typed + "\", not a " + (range.whole ? "whole number" : "number") +
            within + "; " + Shown(used, range.whole) + (refused ? " is kept" : " is used"));
    return used;
}

int ReadSettingWholeNumber(const std::string& where, const std::string& key, const std::string& text, int low,
                           int high, int kept, bool refuseOutside)
{
    // The cast cannot overflow: the result is low, high, kept or a whole number between the
    // bounds, and a double holds every int exactly.
    return static_cast<int>(ReadSettingNumber(where, key, text, {double(low), double(high), true, refuseOutside}, kept));
}

int ReadSettingFlag(const std::string& where, const std::string& key, const std::string& text, int kept,
                    FlagReading how)
{
    std::optional<double> number = platform::ParseTypedNumberOrInfinity(text);
    if (number && how.truncated) number = std::trunc(*number);
    if (number && (*number == 0 || *number == 1)) return static_cast<int>(*number);
    const bool whole = number && *number == std::trunc(*number);
    // "2" gives 1 either way; "-1" gives 1 by default but 0 with positiveIsOn. "0.5" keeps the
    // flag, unless truncation has already made it 0 above.
    const int used = !whole ? kept : how.positiveIsOn ? (*number > 0 ? 1 : 0) : (*number != 0 ? 1 : 0);
    LogSettingOnce(where + " \"" + key + "\" is \"" + Typed(text) + "\", not 0 or 1; " + std::to_string(used) +
                   (whole ? " is used" : " is kept"));
    return used;
}

void LogDuplicateSettings(const std::string& path)
{
    for (const platform::ProfileDuplicateKey& d : platform::ProfileDuplicateKeys(path))
        LogSettingOnce("Settings file \"" + platform::ShownPath(path) + "\": \"" + d.key + "\" is given " +
                       std::to_string(d.count) + " times in [" + d.section + "]; the first, \"" + Typed(d.value) +
                       "\" on line " + std::to_string(d.line) + ", is used");
}
