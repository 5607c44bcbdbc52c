#include "datablocks/PlaybackDataFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/MessageReporter.h"
#include "engine/RepeatedReports.h"
#include "platform/DataFile.h"
#include "platform/Paths.h"
#include "platform/WorldUnits.h"

const char* const kPlaybackDynamicsItemList =
    "time x y z xrot yrot zrot craftmask craftmask2 crafttype eng alpha beta G V M sfc01 sfc02 sfc03 "
    "sfc04 sfc05 sfc06 sfc07 sfc08 sfc09 sfc10 sfc11 sfc12 sfc13 sfc14 sfc15 select launch explode "
    "ColorOffsetVehicle ColorFlightPath ColorRibbonPort ColorRibbonStarboard ScaleX ScaleY ScaleZ "
    "HUDEntry01 HUDEntry02 HUDEntry03 HUDEntry04";

const std::vector<std::string>& PlaybackDynamicsItemNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        const char* p = kPlaybackDynamicsItemList;
        while (*p) {
            while (*p == ' ' || *p == '\t') ++p;
            const char* start = p;
            while (*p && *p != ' ' && *p != '\t') ++p;
            if (p > start) out.emplace_back(start, p);
        }
        return out;
    }();
    return names;
}

namespace {

constexpr double kDefaultCraftMask = 4294838271.0;   // 0xFFFE07FF
constexpr double kDefaultCraftMask2 = 4294967295.0;  // 0xFFFFFFFF

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Slots that move smoothly between rows; every other slot changes stepwise.
bool IsInterpolated(int slot)
{
    return (slot >= 1 && slot <= 6) || (slot >= 10 && slot <= 30) || slot >= kPlaybackDynamicsItems;
}

double AtofOf(std::string_view text)
{
    std::string copy(text);
    return std::atof(copy.c_str());
}

// Wraps v into [low, low + span). fmod is exact, so a value already in range is kept bit for bit
// and one far outside costs no more than one near it.
double WrapInto(double v, double low, double span)
{
    if (!std::isfinite(v)) return v;
    double r = std::fmod(v, span);
    while (r >= low + span) r -= span;
    while (r < low) r += span;
    return r;
}

// A number that is not finite (an overflowing token, "inf", "nan") counts as a token that is no
// number: it reads 0.
double FiniteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// Zero-filled memory for the big buffers of a load. Mapped directly with transparent huge pages
// asked for: filling 100 MB then costs a few dozen page faults instead of tens of thousands.
std::shared_ptr<char> ZeroedBlock(size_t bytes)
{
    constexpr size_t kHuge = size_t{2} << 20;
    if (bytes >= 2 * kHuge) {
        const size_t length = bytes + kHuge;
        void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED) {
            uintptr_t aligned = (reinterpret_cast<uintptr_t>(mapped) + kHuge - 1) & ~(kHuge - 1);
            ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
            return std::shared_ptr<char>(reinterpret_cast<char*>(aligned),
                                         [mapped, length](char*) { ::munmap(mapped, length); });
        }
    }
    return std::shared_ptr<char>(new char[bytes == 0 ? 1 : bytes](), std::default_delete<char[]>());
}

// Row storage that grows as data rows come: blocks of rows, each shared by the rows in it, within
// a budget of memory for one load.
class RowBlocks {
public:
    RowBlocks(size_t slots, size_t budgetBytes) : m_slots(slots), m_budget(budgetBytes) {}

    // Room for one more row (2 x slots doubles, zeroed), or null once the budget is spent.
    double* Next(std::shared_ptr<double>& block)
    {
        if (m_used == m_rows) {
            // Blocks double from 64 KiB to 8 MiB: a short file takes little, a long one few blocks.
            const size_t rowBytes = 2 * m_slots * sizeof(double);
            const size_t rows = std::max<size_t>(1, m_blockBytes / rowBytes);
            m_blockBytes = std::min(2 * m_blockBytes, kLargestBlockBytes);
            if (m_spent + rows * rowBytes > m_budget) return nullptr;
            std::shared_ptr<char> bytes = ZeroedBlock(rows * rowBytes);
            m_block = std::shared_ptr<double>(bytes, reinterpret_cast<double*>(bytes.get()));
            m_spent += rows * rowBytes;
            m_rows = rows;
            m_used = 0;
        }
        block = m_block;
        return m_block.get() + 2 * m_slots * m_used++;
    }

private:
    static constexpr size_t kLargestBlockBytes = size_t{8} << 20;
    size_t m_blockBytes = size_t{64} << 10;
    size_t m_slots;
    size_t m_budget;
    size_t m_spent = 0;
    size_t m_rows = 0;
    size_t m_used = 0;
    std::shared_ptr<double> m_block;
};

// Rows of one load may take half the machine's memory, and never less than 256 MiB.
size_t RowMemoryBudget()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const size_t floor = size_t{256} << 20;
    if (pages <= 0 || pageSize <= 0) return floor;
    return std::max(floor, static_cast<size_t>(pages) / 2 * static_cast<size_t>(pageSize));
}

}  // namespace

CPlaybackRow::CPlaybackRow(int userItems)
{
    const size_t n = static_cast<size_t>(kPlaybackDynamicsItems + userItems);
    m_block = std::shared_ptr<double>(new double[2 * n](), std::default_delete<double[]>());
    Values = std::span<double>(m_block.get(), n);
    Deltas = std::span<double>(m_block.get() + n, n);
}

bool CPlaybackDataFile::ParseToken(std::string_view token, double& value)
{
    bool hexadecimal = false;
    for (char c : token) hexadecimal |= (c | 0x20) == 'x';
    if (hexadecimal) {
        // Rare in practice: let the C library read it exactly as "%x" does (sign, 0x prefix,
        // truncation to 32 bits).
        std::string copy(token);
        unsigned int hex = 0;
        if (std::sscanf(copy.c_str(), "%x", &hex) != 1) return false;
        value = static_cast<double>(static_cast<int32_t>(hex));
        return true;
    }
    if (token.empty()) {
        value = 0.0;
        return true;
    }
    // from_chars rounds exactly as strtod does; what it does not take (a leading '+' or white
    // space, out-of-range values, no number at all) goes to atof itself so both always agree.
    const char* first = token.data();
    const char* last = first + token.size();
    if (*first != '+' && !std::isspace(static_cast<unsigned char>(*first))) {
        double parsed = 0.0;
        auto [ptr, ec] = std::from_chars(first, last, parsed, std::chars_format::general);
        if (ec == std::errc()) {
            (void)ptr;
            value = FiniteOrZero(parsed);
            return true;
        }
    }
    value = FiniteOrZero(AtofOf(token));
    return true;
}

int CPlaybackDataFile::HeaderKind(std::string_view line, std::string_view& value)
{
    static const std::string_view keys[3][2] = {{" LAT ", "%LAT "}, {" LONG ", "%LONG "}, {" ID ", "%ID "}};
    for (int kind = 0; kind < 3; ++kind) {
        for (std::string_view key : keys[kind]) {
            size_t at = line.find(key);
            if (at != std::string_view::npos) {
                value = line.substr(at + key.size());
                return kind + 1;
            }
        }
    }
    value = {};
    return 0;
}

void CPlaybackDataFile::ReadIdCodes(std::string_view text, CCraftIdCodes& codes)
{
    size_t i = 0;
    while (i < text.size()) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        uint64_t v = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            if (v < (uint64_t{1} << 40)) v = v * 10 + static_cast<uint64_t>(text[i] - '0');
            ++i;
        }
        codes.Add(static_cast<int32_t>(static_cast<uint32_t>(v)));
    }
}

double CPlaybackDataFile::LongitudeFactor(double north)
{
    return 1.0 - std::fabs(north * 1.130280671e-9 - 1.0);
}

double CPlaybackDataFile::CorrectHeading(double h, double k)
{
    double a = (90.0 - h) * 0.017453292;
    return 90.0 - std::atan2(std::sin(a), k * std::cos(a)) * 57.29577951;
}

std::string CPlaybackDataFile::Load(const CPlaybackReadSettings& settings, CPlaybackReadResult& result,
                                    const CMessageReporter& reporter)
{
    result.Absolute = 0;
    result.MaxTime = 0.0;
    result.MinStep = std::numeric_limits<double>::max();
    result.Rows.clear();

    const std::string path = platform::ResolveExistingPath(settings.Path);
    std::string why;
    const int fd = platform::OpenDataFileDescriptor(path, platform::kMaxPlaybackFileBytes, &why);
    if (fd < 0) {
        reporter.Report(2, 3, 0, "Colud not open Playback Data File: ", settings.Path);
        LogLine(why);
        return "ERROR";
    }
    // One read into a buffer of the file's size; what the file gains meanwhile is left for the
    // next load.
    struct stat st {};
    const size_t size = ::fstat(fd, &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    std::shared_ptr<char> buffer = ZeroedBlock(size + 1);
    size_t used = 0;
    while (used < size) {
        const ssize_t n = ::read(fd, buffer.get() + used, size - used);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    std::string_view text(buffer.get(), used);

    ShowProgressText("Loading ... ", settings.Path.c_str());
    std::string answer = Parse(text, settings, result, reporter);
    HideProgressText();
    return answer;
}

std::string CPlaybackDataFile::Parse(std::string_view text, const CPlaybackReadSettings& settings,
                                     CPlaybackReadResult& result, const CMessageReporter& reporter)
{
    static const std::vector<CColumnMapping> kNoMapping;
    const std::vector<CColumnMapping>& dyn = settings.DynamicsMap ? *settings.DynamicsMap : kNoMapping;
    const std::vector<CColumnMapping>& user = settings.UserMap ? *settings.UserMap : kNoMapping;
    auto column = [&](int item) { return item < static_cast<int>(dyn.size()) ? dyn[item].Column : -1; };
    auto multiplier = [&](int item) {
        return item < static_cast<int>(dyn.size()) ? static_cast<double>(dyn[item].Multiplier) : 0.0;
    };
    const int nUser = settings.NUserData > 0 ? settings.NUserData : 0;

    result.Absolute = 0;
    result.MaxTime = 0.0;
    result.MinStep = std::numeric_limits<double>::max();
    result.Rows.clear();
    result.CraftTypeMapped = column(kSlotCraftType) >= 0 ? 1 : 0;
    result.RefLatitude = settings.AirportLatitude;
    result.RefLongitude = settings.AirportLongitude;
    result.IdCodes.Clear();

    const int timeColumn = column(kSlotTime);
    if (timeColumn < 0) reporter.Report(2, 3, 0, "Time column not selected in playback configuration", "");

    std::vector<double> cols;
    std::vector<double> previous;   // last row's columns: a bad hexadecimal token keeps its value
    size_t columnCount = 0;
    bool firstRow = true;
    bool longLineLogged = false;
    double running = 0.0;
    double previousFileTime = 0.0;
    CRepeatedReports repeated(reporter, "Playback data file " + settings.Path);

    const size_t slots = static_cast<size_t>(kPlaybackDynamicsItems + nUser);
    RowBlocks rowBlocks(slots, RowMemoryBudget());

    size_t pos = platform::ByteOrderMarkLength(text.data(), text.size());
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() > kMaxLineLength) {
            if (!longLineLogged) {
                LogLine("Playback data file " + settings.Path + ": a line longer than 102399 characters was cut");
                longLineLogged = true;
            }
            line = line.substr(0, kMaxLineLength);
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t lead = 0;
        while (lead < line.size() && std::isspace(static_cast<unsigned char>(line[lead]))) ++lead;
        line.remove_prefix(lead);
        if (line.empty()) continue;

        const char first = line.front();
        if (first == '%' || first == '#' || first == '$') {
            std::string_view value;
            int kind = HeaderKind(line, value);
            if (kind == 1 || kind == 2) {
                double v = FiniteOrZero(AtofOf(value));
                if (v == 9999.9) {
                    result.Absolute = 1;
                    (kind == 1 ? result.RefLatitude : result.RefLongitude) = 0;
                } else if (kind == 1) {
                    result.RefLatitude = platform::WrapToInt32((v + 90.0) * kWorldUnitsPerDegree);
                } else {
                    result.RefLongitude = platform::WrapToInt32((v + 180.0) * kWorldUnitsPerDegree);
                }
            } else if (kind == 3) {
                ReadIdCodes(value, result.IdCodes);
            }
            continue;
        }

        // A data row.
        cols.clear();
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && IsBlank(line[i])) ++i;
            if (i >= line.size()) break;
            size_t start = i;
            double v = 0.0;
            // Most tokens are plain decimal numbers that end at a blank: read them where they
            // stand. Any other (hexadecimal, a leading '+', trailing letters, out of range) goes
            // to ParseToken whole, so both read every token alike.
            const char* const lineEnd = line.data() + line.size();
            const auto [stop, ec] = std::from_chars(line.data() + i, lineEnd, v, std::chars_format::general);
            if (ec == std::errc() && (stop == lineEnd || IsBlank(*stop))) {
                cols.push_back(FiniteOrZero(v));
                i = static_cast<size_t>(stop - line.data());
                continue;
            }
            while (i < line.size() && !IsBlank(line[i])) ++i;
            std::string_view token = line.substr(start, i - start);
            if (!ParseToken(token, v)) {
                repeated.Report("hexadecimal numbers without digits", 2,
                                "Error encountered with a hexidecimal number while loading playback data:",
                                std::string(token));
                v = cols.size() < previous.size() ? previous[cols.size()] : 0.0;
            }
            cols.push_back(v);
        }
        if (firstRow) {
            columnCount = cols.size();
        } else if (cols.size() != columnCount) {
            reporter.Report(2, 3, 0,
                            "Error encountered while loading playback file.\n All rows of data must be same length.\n "
                            "This could be caused by trying to load an old style data file",
                            "");
            return "ERROR";
        }
        const int last = static_cast<int>(cols.size()) - 1;
        auto has = [&](int c) { return c >= 0 && c <= last; };
        auto item = [&](int it, double fallback) {
            int c = column(it);
            return has(c) ? FiniteOrZero(multiplier(it) * cols[static_cast<size_t>(c)]) : fallback;
        };

        std::shared_ptr<double> block;
        double* rowData = rowBlocks.Next(block);
        if (!rowData) {
            reporter.Report(2, 3, 0,
                            "Playback data file " + settings.Path + " holds more rows than memory allows; the first " +
                                std::to_string(result.Rows.size()) + " rows were loaded.",
                            "");
            break;
        }
        CPlaybackRow row(std::move(block), rowData, slots);
        double* values = row.Values.data();

        // Time.
        double rowTime = 0.0;
        if (!has(timeColumn)) {
            running = 0.0;
            previousFileTime = 0.0;
        } else {
            double v = cols[static_cast<size_t>(timeColumn)];
            if (settings.TimeType == 1) {
                running += v;
                if (v < result.MinStep) result.MinStep = v;
            } else {
                running = v;
                if (v - previousFileTime < result.MinStep) result.MinStep = v - previousFileTime;
                previousFileTime = v;
            }
            rowTime = running;
        }
        if (firstRow) {
            // A Delta file's first step has nothing before it: its row starts the clock at 0. An
            // Elapsed file keeps its own times from the first row on, so script and caption
            // times written against the file's clock still meet their rows.
            if (settings.TimeType == 1) {
                rowTime = 0.0;
                running = 0.0;
            }
            result.MinStep = std::numeric_limits<double>::max();
        }
        values[kSlotTime] = rowTime;

        // Position and attitude.
        const double rawX = item(kItemX, 0.0), rawY = item(kItemY, 0.0);
        row.Raw[2] = -item(kItemZ, 0.0);
        row.Raw[3] = item(kItemXRot, 0.0);
        row.Raw[4] = item(kItemYRot, 0.0);
        row.Raw[5] = item(kItemZRot, 0.0);
        if (result.Absolute) {
            if (has(column(kItemX))) {
                double lon = WrapInto(rawX, -180.0, 360.0);
                values[kSlotEast] = std::round((lon + 180.0) * kWorldUnitsPerDegree);
            }
            if (has(column(kItemY))) {
                double lat = WrapInto(rawY, -90.0, 180.0);
                values[kSlotNorth] = std::round((lat + 90.0) * kWorldUnitsPerDegree);
            }
        } else {
            row.Raw[0] = rawX;
            row.Raw[1] = rawY;
            values[kSlotEast] = rawY;
            values[kSlotNorth] = rawX;
        }
        values[kSlotHeight] = row.Raw[2];
        values[kSlotPitch] = row.Raw[4];
        values[kSlotRoll] = row.Raw[3];
        if (has(column(kItemZRot))) {
            double h = row.Raw[5];
            if (settings.FeetToLongitude) {
                double north = std::round(values[kSlotNorth]) + static_cast<double>(result.RefLatitude);
                h = CorrectHeading(h, LongitudeFactor(north));
            }
            values[kSlotHeading] = -WrapInto(h, 0.0, 360.0);
        }

        // Masks, type and engine.
        int c = column(kSlotCraftMask);
        values[kSlotCraftMask] = has(c) ? cols[static_cast<size_t>(c)] : kDefaultCraftMask;
        c = column(kSlotCraftMask2);
        values[kSlotCraftMask2] = has(c) ? cols[static_cast<size_t>(c)] : kDefaultCraftMask2;
        c = column(kSlotCraftType);
        if (has(c)) {
            double type = std::trunc(cols[static_cast<size_t>(c)]);
            if (!(type <= settings.NCraftTypes - 1)) type = settings.NCraftTypes - 1;
            if (!(type >= 0)) type = 0;
            values[kSlotCraftType] = type;
        }
        values[kSlotEngine] = std::trunc(item(kSlotEngine, 70.0));
        for (int s = kSlotAlpha; s < kPlaybackDynamicsItems; ++s) {
            double fallback = (s >= kSlotScaleX && s < kSlotScaleX + 3) ? 1.0 : 0.0;
            values[s] = item(s, fallback);
        }
        for (int j = 0; j < nUser; ++j) {
            int uc = j < static_cast<int>(user.size()) ? user[static_cast<size_t>(j)].Column : -1;
            values[kPlaybackDynamicsItems + j] = has(uc) ? cols[static_cast<size_t>(uc)] : 0.0;
        }

        if (!result.Rows.empty()) {
            CPlaybackRow& before = result.Rows.back();
            const size_t n = row.Values.size();
            for (size_t s = 0; s < n; ++s) {
                if (!IsInterpolated(static_cast<int>(s))) continue;
                double d = values[s] - before.Values[s];
                if (s == kSlotHeading) {
                    if (d > 180.0) d -= 360.0;
                    else if (d < -180.0) d += 360.0;
                }
                before.Deltas[s] = d;
            }
        }
        if (rowTime > result.MaxTime) result.MaxTime = rowTime;
        result.Rows.push_back(std::move(row));
        previous.swap(cols);
        firstRow = false;
    }
    return result.Rows.empty() ? "Not Loaded" : "";
}
