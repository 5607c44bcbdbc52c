/*
 * Turns a vehicle geometry text file into a sequence of building calls on a CCraftUtility.
 * craft_read prepares the levels, sends the first line that is not skipped through ReadHeader and
 * later ones to ReadItems, which cuts them at colons and finds each item's keyword by its position
 * in the keyword table. Dispatch switches on that position. The order of items matters, because
 * they act on the geometry's current level and component, and a texture coordinate waits in a
 * queue for the vertex after it. Most complaints leave the reading running; only m_stop ends it
 * early.
 */
#include "scene/CraftReader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/DataFile.h"
#include "scene/CraftUtility.h"

namespace {

// The position in this list is the value handed to SetKind, so "radarguided" gives 2. Reordering
// the names would change what stored archives mean.
const char* const kKindNames[] = {"pilot", "heatseeking", "radarguided", "bomb", "chaff"};
// Must stay the position of "fuselage" in CategoryNames.
constexpr int kFuselage = 10;

// Reads numbers one after another as "%f" would: leading white space skipped, a missing or
// malformed number reads as the fallback and ends the list.
class NumberList {
public:
    // Keeps a reference, so the text has to outlive the list. Dispatch holds it in a local for
    // that reason.
    explicit NumberList(const std::string& text) : m_text(text) {}
    float Next(float fallback = 0.0f)
    {
        // The end is final: "1 x 3" reads as 1, then the fallback for every later call, and the 3
        // is never reached.
        if (m_done) return fallback;
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
        size_t start = m_pos;
        // std::from_chars does not accept a leading plus sign, so it is stepped over here.
        if (start < m_text.size() && m_text[start] == '+') ++start;
        float value = 0;
        auto [end, ec] = std::from_chars(m_text.data() + start, m_text.data() + m_text.size(), value);
        // A number too large or too small for a float counts as 0 without ending the list: "1e50
        // 2" reads as 0, then 2.
        if (ec == std::errc::result_out_of_range) {
            value = 0;
            ec = std::errc();
        }
        if (ec != std::errc() || end == m_text.data() + start) {
            m_done = true;
            return fallback;
        }
        // The next read starts right behind this number. Only white space separates numbers, so
        // "1,2" gives 1 and then ends at the comma.
        m_pos = static_cast<size_t>(end - m_text.data());
        return value;
    }

private:
    const std::string& m_text;
    size_t m_pos = 0;
    bool m_done = false;
};

// Converting a float outside the int range is undefined, so such values and NaN become -1, which
// SetTexture rejects. Others drop their fraction: 2.9 gives 2. The upper test uses 2147483648
// because a float cannot hold 2147483647 exactly.
int TruncateToInt(float v)
{
    if (!std::isfinite(v) || v >= 2147483648.0f || v < -2147483648.0f) return -1;
    return static_cast<int>(v);
}

}  // namespace

const std::vector<std::string>& CCraftReader::Keywords()
{
    // The positions are the case numbers in Dispatch: "ca=" is 2, "pt#" is 22, "ID#" is 52. A word
    // inserted anywhere but at the end shifts the cases behind it.
    static const std::vector<std::string> keywords = [] {
        std::vector<std::string> k = {"ac=", "zp#", "ca=", "cm#", "cl",  "cn=", "co#", "ct#", "d0",  "d1",  "d2",
                                      "d3",  "dp",  "ep#", "fu#", "iw#", "ix#", "iy#", "iz#", "mc#", "ms#", "pp#",
                                      "pt#"};
        // These ten take positions 23 to 32, so "sc#" follows at 33. Dispatch has no case for
        // them, which makes them known but without effect.
        for (int i = 0; i < 10; ++i) k.push_back("s" + std::to_string(i) + "=");
        for (const char* w : {"sc#", "th#", "wa#", "we#", "wh#", "ws#", "Pw#", "Sw#", "ra#", "pa=", "SH#", "tr#",
                              "DS#", "PC#", "SC#", "EC#", "XF=", "XI#", "XC#", "ID#"})
            k.push_back(w);
        return k;
    }();
    return keywords;
}

const std::vector<std::string>& CCraftReader::CategoryNames()
{
    // The position is the category number stored in components and archives: 17 names here, then
    // surfaces 01 to 15 at 17 to 31, then the numbered categories at 32 to 63.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = {"canopy",         "engine",         "engine-port",         "engine-starboard",
                                      "engine-opening", "engine-opening-port", "engine-opening-starboard", "exhaust",
                                      "exhaust-port",   "exhaust-starboard", "fuselage",         "gear-fore",
                                      "gear-port",      "gear-starboard", "gear-opening-fore",   "gear-opening-port",
                                      "gear-opening-starboard"};
        char name[32];
        for (int i = 1; i <= 15; ++i) {
            std::snprintf(name, sizeof name, "articulated-surface-%02d", i);
            n.push_back(name);
        }
        for (int i = 1; i <= 32; ++i) {
            // The table has always held category_29 in place of category_20; files rely on it.
            std::snprintf(name, sizeof name, "category_%02d", i == 20 ? 29 : i);
            n.push_back(name);
        }
        return n;
    }();
    return names;
}

CCraftReader::CCraftReader() : m_categories(CategoryNames()) {}

int CCraftReader::FindCategory(const std::string& name) const
{
    // The first match wins, so "category_29" gives 51, its earlier place in the table, and not 60.
    for (size_t i = 0; i < m_categories.size(); ++i)
        if (m_categories[i] == name) return static_cast<int>(i);
    return -1;
}

bool CCraftReader::ReadLine(FILE* file, std::string& line)
{
    line.clear();
    int c;
    // Tells an empty line from the end of the file: a lone line break returns true with an empty
    // line.
    bool any = false;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

void CCraftReader::ReportItem(const std::string& topic, int kind, const std::string& text)
{
    // The limit on repeated complaints exists only while craft_read runs; outside it the message
    // goes straight out.
    if (m_repeated) m_repeated->Report(topic, kind, text, "");
    else Report(kind, 3, 0, text, "");
}

void CCraftReader::craft_error(int number, const std::string& text)
{
    // Only reports. The caller decides whether to go on, and the repeat limit of ReportItem does
    // not apply.
    Report(7, 3, 0, "craft_error " + std::to_string(number) + "\n " + text + "\n", "");
}

int CCraftReader::craft_read(CCraftUtility& geometry, const std::string& path)
{
    m_geometry = &geometry;
    std::string why;
    FILE* file = platform::OpenDataFile(path, platform::kMaxTextDataFileBytes, &why);
    if (!file) {
        Report(1, 3, 0, "Unable to open vehicle geometry file: " + path, "");
        LogLine(why);
        return 1;
    }
    platform::SkipByteOrderMark(file);
    CRepeatedReports repeated(*this, "Vehicle geometry file " + path);
    m_repeated = &repeated;
    // m_repeated points at a local object. This guard is declared after it and so is destroyed
    // first, clearing the pointer on every return before the object goes away.
    struct Forget {
        CRepeatedReports*& held;
        ~Forget() { held = nullptr; }
    } forget{m_repeated};
    Report(7, 3, 0, "Reading vehicle geometry file: " + path, "");
    // One level each for d0 to d3 and dp. This has to come before SelectComponent, since it
    // discards all components.
    geometry.SetLevelCount(5);
    geometry.SetReadMark(4);
    // Gives items that come before any "ca=" a component to go into.
    geometry.SelectComponent(kFuselage);
    m_headerRead = 0;
    bool headerSeen = false;
    std::string line;
    while (ReadLine(file, line)) {
        if (line.empty() || line[0] == '#' || static_cast<unsigned char>(line[0]) == 0xFF) continue;
        m_line = line;
        if (!headerSeen) {
            headerSeen = true;
            ReadHeader(line);
        } else {
            size_t colon = line.find(':');
            const size_t end = colon == std::string::npos ? line.size() : colon;
            // Each stray character before the first colon is reported separately, but the items
            // behind the colon are still read.
            for (size_t i = 0; i < end; ++i)
                if (line[i] != ' ' && line[i] != '\t') craft_error(20, "");
            if (colon == std::string::npos) {
                craft_error(20, "");  // the line break itself
                continue;
            }
            ReadItems(line, colon + 1);
        }
        // The geometry is left partly filled here, so a caller should pass one it can discard.
        if (m_stop) {
            std::fclose(file);
            return 1;
        }
    }
    // FinishLevel, the dump and the vertex count work on the selected level, so level 0 is chosen
    // first. Empty atoms are removed before the dump counts them.
    geometry.SetLevel(0, 1);
    geometry.FinishLevel();
    geometry.DumpComponents();
    std::fclose(file);
    Report(7, 3, 0, "This vehicle has " + std::to_string(geometry.CountPolygonVertices()) + " polygons", "");
    Report(7, 3, 0, "This vehicle has " + std::to_string(geometry.CountComponents()) + " components", "");
    return 0;
}

void CCraftReader::ReadHeader(const std::string& line)
{
    // "abc|def:cl:" gives the name "abc", the description "def" and the item "cl". Without a bar
    // neither text is set and the line's items are skipped; without the closing colon only the
    // name is set.
    size_t bar = line.find('|');
    if (bar == std::string::npos) {
        craft_error(2, line);
        return;
    }
    for (size_t i = 0; i < bar; ++i)
        if (line[i] == ':') craft_error(2, line);
    m_geometry->SetName(line.substr(0, bar));
    size_t colon = line.find(':', bar + 1);
    for (size_t i = bar + 1; i < (colon == std::string::npos ? line.size() : colon); ++i)
        if (line[i] == '|') craft_error(3, "");
    if (colon == std::string::npos) {
        craft_error(3, "");
        return;
    }
    m_geometry->SetDescription(line.substr(bar + 1, colon - bar - 1));
    ReadItems(line, colon + 1);
}

void CCraftReader::ReadItems(const std::string& line, size_t start)
{
    const auto& keywords = Keywords();
    size_t pos = start;
    bool first = true;
    while (pos < line.size()) {
        size_t colon = line.find(':', pos);
        if (colon == std::string::npos) return;  // text after the last ':' is ignored
        std::string item = line.substr(pos, colon - pos);
        pos = colon + 1;
        if (item.empty()) continue;
        int match = -1;
        // Compares beginnings and respects case: "sc#" is 33 and "SC#" is 47. A two-letter word
        // such as "cl" matches whatever follows it.
        for (size_t k = 0; k < keywords.size(); ++k) {
            const std::string& w = keywords[k];
            if (item.compare(0, w.size(), w) == 0) {
                match = static_cast<int>(k);
                break;
            }
        }
        if (match < 0) {
            // The first item is quoted from the start of the line, to show where the trouble
            // begins.
            craft_error(9, first ? line.substr(0, colon) : item);
        } else {
            Dispatch(item, match);
            if (m_stop) return;
        }
        first = false;
    }
}

void CCraftReader::Dispatch(const std::string& item, int keyword)
{
    CCraftUtility& g = *m_geometry;
    // Arguments start at the fourth character for two-letter keywords as well. A shorter item has
    // none, and its numbers then read as the fallback.
    const std::string args = item.size() > 3 ? item.substr(3) : std::string();
    NumberList n(args);
    auto xyz = [&n](float v[3]) {
        for (int i = 0; i < 3; ++i) v[i] = n.Next();
    };
    float v[6];
    switch (keyword) {
    case 0:
        Report(7, 3, 0, "Warning: similar craft (ac:) code was ignored.\n", "");
        // ReadItems and craft_read both test this and return, so later items and lines are not
        // read.
        m_stop = 1;
        break;
    case 2: {
        int category = FindCategory(args);
        if (category < 0) {
            ReportItem("unknown craft categories", 2, "Unable to find craft category: " + args + "\nSubstituting fuselage");
            category = kFuselage;
        }
        Report(7, 3, 0, "processing " + m_categories[static_cast<size_t>(category)], "");
        g.SelectComponent(category);
        break;
    }
    case 3: xyz(v); g.SetCentre(v[0], v[1], v[2]); break;
    case 4: g.ClosePolygon(); break;
    case 5: {
        int kind = -1;
        for (int i = 0; i < 5; ++i)
            if (args == kKindNames[i]) kind = i;
        if (kind < 0) {
            craft_error(7, "");
            kind = 0;
        }
        g.SetKind(kind);
        break;
    }
    case 6: xyz(v); g.SetColor(v[0], v[1], v[2]); break;
    case 7: xyz(v); g.SetColor(v[0], v[1], v[2]); g.SetTranslucency(0.1f); break;
    // Position 10, "d2", selects level 2. An empty level has no current component, so polygons
    // closed before the next "ca=" are dropped.
    case 8: case 9: case 10: case 11:
        m_headerRead = keyword - 7;
        g.SetLevel(keyword - 8, 1);
        break;
    case 12:
        m_headerRead = 5;
        g.SetLevel(4, 1);
        g.SelectComponent(kFuselage);
        break;
    case 13: xyz(v); g.SetPathPoint(v[0], v[1], v[2]); g.SetPathPointFlag(1.0f); break;
    case 15: g.SetInertiaW(n.Next()); break;
    case 16: g.SetInertiaX(n.Next()); break;
    case 17: g.SetInertiaY(n.Next()); break;
    case 18: g.SetInertiaZ(n.Next()); break;
    case 21: xyz(v); g.SetPilotPoint(v[0], v[1], v[2]); break;
    case 22: {
        xyz(v);
        // Each vertex takes the oldest waiting coordinate, so "XC#" must precede its "pt#". A
        // vertex that AddVertex drops as a duplicate still uses one up, and "cl" does not empty
        // the queue.
        if (!m_texCoords.empty()) {
            CVectorGL coord = m_texCoords.front();
            m_texCoords.pop_front();
            g.AddVertex(v[0], v[1], v[2], 1, coord);
        } else {
            g.AddVertex(v[0], v[1], v[2], 0, CVectorGL());
        }
        break;
    }
    case 36: g.SetWeight(n.Next()); break;
    case 37: g.SetWh(n.Next()); break;
    case 39: xyz(v); g.SetPortTip(v[0], v[1], v[2]); g.SetPortTipFlag(1.0f); break;
    case 40: xyz(v); g.SetStarboardTip(v[0], v[1], v[2]); g.SetStarboardTipFlag(1.0f); break;
    case 41:
        // The file gives two whole points, x y z and x y z, while SetHinge takes the values in
        // pairs by axis.
        for (float& f : v) f = n.Next();
        g.SetHinge(v[0], v[3], v[1], v[4], v[2], v[5]);
        break;
    case 42: {
        int category = FindCategory(args);
        if (category < 0) {
            ReportItem("unknown parent categories", 2,
                       "Unable to find parent craft category: " + args + "\nSubstituting fuselage");
            category = kFuselage;
        }
        g.SetParent(category);
        break;
    }
    // "SH#" and "tr#" without a number mean 1, whereas "DS#" without one means 0.
    case 43: g.SetShadow(n.Next(1.0f)); break;
    case 44: g.SetTranslucency(n.Next(1.0f)); break;
    case 45: g.SetDoubleSided(n.Next(0.0f)); break;
    case 46: xyz(v); g.SetPortColor(v[0], v[1], v[2]); break;
    case 47: xyz(v); g.SetStarboardColor(v[0], v[1], v[2]); break;
    case 48: xyz(v); g.SetPathColor(v[0], v[1], v[2]); break;
    case 49: g.AddTextureFile(args); break;
    case 50: {
        // Indexes count the "XF=" items read so far, so those must come first. After a bad index,
        // SetTexture has already selected 0.
        const int index = TruncateToInt(n.Next());
        if (!g.SetTexture(index)) {
            char text[128];
            std::snprintf(text, sizeof text, "Incorrect texture ID encountered. ID = %d, must be less than %d", index,
                          static_cast<int>(g.GetTextureFiles().size()));
            ReportItem("incorrect texture IDs", 2, text);
        }
        break;
    }
    case 51: xyz(v); m_texCoords.emplace_back(v[0], v[1], v[2]); break;
    case 52: {
        // Anything that is not a digit separates codes, a minus sign included: "12,-7" adds 12 and
        // 7.
        size_t i = 0;
        while (i < args.size()) {
            if (!std::isdigit(static_cast<unsigned char>(args[i]))) {
                ++i;
                continue;
            }
            int64_t value = 0;
            while (i < args.size() && std::isdigit(static_cast<unsigned char>(args[i]))) {
                // Capping after each digit keeps the 64-bit product from overflowing; 99999999999
                // is stored as 2147483647.
                value = std::min<int64_t>(value * 10 + (args[i] - '0'), INT32_MAX);
                ++i;
            }
            g.IdCodes().Add(static_cast<int32_t>(value));
        }
        break;
    }
    default:  // keywords that carry nothing this program uses
        break;
    }
}
