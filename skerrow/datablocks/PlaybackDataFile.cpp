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

namespace {

// Turns the lines of a playback file, one at a time, into the rows of a result. The rows' values
// live in blocks of doubles shared by the rows (see RowBlocks).
class RowReader {
public:
    // textBytes: the size of the whole text, to size the row list once the first row shows how
    // long a row's line is.
    RowReader(const CPlaybackReadSettings& settings, CPlaybackReadResult& result, const CMessageReporter& reporter,
              size_t textBytes)
        : m_settings(settings), m_result(result), m_reporter(reporter),
          m_dyn(settings.DynamicsMap ? *settings.DynamicsMap : NoMapping()),
          m_user(settings.UserMap ? *settings.UserMap : NoMapping()),
          m_nUser(settings.NUserData > 0 ? settings.NUserData : 0),
          m_slots(static_cast<size_t>(kPlaybackDynamicsItems + m_nUser)), m_textBytes(textBytes),
          m_rowBlocks(m_slots, RowMemoryBudget()), m_repeated(reporter, "Playback data file " + settings.Path)
    {
        result.Absolute = 0;
        result.MaxTime = 0.0;
        result.MinStep = std::numeric_limits<double>::max();
        result.Rows.clear();
        result.CraftTypeMapped = Column(kSlotCraftType) >= 0 ? 1 : 0;
        result.RefLatitude = settings.AirportLatitude;
        result.RefLongitude = settings.AirportLongitude;
        result.IdCodes.Clear();
        m_timeColumn = Column(kSlotTime);
        if (m_timeColumn < 0) reporter.Report(2, 3, 0, "Time column not selected in playback configuration", "");
    }

    enum class Next { kGoOn, kStop, kError };

    // One line of the text, without its '\n'. kStop when memory for rows ran out (the rows read
    // are kept), kError when the row has the wrong length; both are reported. A short row is
    // held back: as the last row of the file it was cut by an interrupted write, and Finish
    // drops it; before another row it makes the file's rows unequal (kError).
    Next Line(std::string_view line);

    // The load's answer once every line has been read; reports a cut last row.
    std::string Finish();

private:
    static const std::vector<CColumnMapping>& NoMapping()
    {
        static const std::vector<CColumnMapping> none;
        return none;
    }
    int Column(int item) const { return item < static_cast<int>(m_dyn.size()) ? m_dyn[item].Column : -1; }
    double Multiplier(int item) const
    {
        return item < static_cast<int>(m_dyn.size()) ? static_cast<double>(m_dyn[item].Multiplier) : 0.0;
    }
    void Header(std::string_view line);
    void ReadTokens(std::string_view line);
    void ReserveRows(size_t lineBytes);
    Next UnequalRows();

    const CPlaybackReadSettings& m_settings;
    CPlaybackReadResult& m_result;
    const CMessageReporter& m_reporter;
    const std::vector<CColumnMapping>& m_dyn;
    const std::vector<CColumnMapping>& m_user;
    const int m_nUser;
    const size_t m_slots;
    const size_t m_textBytes;
    size_t m_seenBytes = 0;
    int m_timeColumn = -1;

    std::vector<double> m_cols;
    std::vector<double> m_previous;   // last row's columns: a bad hexadecimal token keeps its value
    size_t m_columnCount = 0;
    size_t m_lineNumber = 0;
    size_t m_shortRowLine = 0;       // line of a row with fewer columns than the first; 0 none
    size_t m_shortRowColumns = 0;
    bool m_firstRow = true;
    bool m_longLineLogged = false;
    double m_running = 0.0;
    double m_previousFileTime = 0.0;
    RowBlocks m_rowBlocks;
    CRepeatedReports m_repeated;
};

void RowReader::Header(std::string_view line)
{
    std::string_view value;
    const int kind = CPlaybackDataFile::HeaderKind(line, value);
    if (kind == 1 || kind == 2) {
        double v = FiniteOrZero(AtofOf(value));
        if (v == 9999.9) {
            m_result.Absolute = 1;
            (kind == 1 ? m_result.RefLatitude : m_result.RefLongitude) = 0;
        } else if (kind == 1) {
            m_result.RefLatitude = platform::WrapToInt32((v + 90.0) * kWorldUnitsPerDegree);
        } else {
            m_result.RefLongitude = platform::WrapToInt32((v + 180.0) * kWorldUnitsPerDegree);
        }
    } else if (kind == 3) {
        CPlaybackDataFile::ReadIdCodes(value, m_result.IdCodes);
    }
}

void RowReader::ReadTokens(std::string_view line)
{
    m_cols.clear();
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p < end) {
        while (p < end && IsBlank(*p)) ++p;
        if (p >= end) break;
        // Most tokens are plain decimal numbers that end at a blank: read them where they stand.
        // Any other (hexadecimal, a leading '+', trailing letters, out of range) goes to
        // ParseToken whole, so both read every token alike.
        double v = 0.0;
        const auto [stop, ec] = std::from_chars(p, end, v, std::chars_format::general);
        if (ec == std::errc() && (stop == end || IsBlank(*stop))) {
            m_cols.push_back(FiniteOrZero(v));
            p = stop;
            continue;
        }
        const char* start = p;
        while (p < end && !IsBlank(*p)) ++p;
        const std::string_view token(start, static_cast<size_t>(p - start));
        if (!CPlaybackDataFile::ParseToken(token, v)) {
            m_repeated.Report("hexadecimal numbers without digits", 2,
                              "Error encountered with a hexidecimal number while loading playback data:",
                              std::string(token));
            v = m_cols.size() < m_previous.size() ? m_previous[m_cols.size()] : 0.0;
        }
        m_cols.push_back(v);
    }
}

// The row list takes room once, for as many rows as the rest of the text holds lines of the
// first row's length (a little more), within what the row memory allows: growing it by doubling
// would hold the old and the new list at once.
void RowReader::ReserveRows(size_t lineBytes)
{
    const size_t rest = m_textBytes > m_seenBytes ? m_textBytes - m_seenBytes : 0;
    size_t rows = rest / (lineBytes + 1) + 1;
    rows += rows / 16 + 16;
    const size_t budgetRows = RowMemoryBudget() / (2 * m_slots * sizeof(double)) + 1;
    m_result.Rows.reserve(std::min(rows, budgetRows));
}

RowReader::Next RowReader::UnequalRows()
{
    m_reporter.Report(2, 3, 0,
                      "Error encountered while loading playback file.\n All rows of data must be same length.\n "
                      "This could be caused by trying to load an old style data file",
                      "");
    return Next::kError;
}

std::string RowReader::Finish()
{
    if (m_shortRowLine > 0) {
        m_reporter.Report(2, 3, 0,
                          "Playback data file " + m_settings.Path + ": line " + std::to_string(m_shortRowLine) +
                              " is cut short (" + std::to_string(m_shortRowColumns) + " of " +
                              std::to_string(m_columnCount) + " columns) and was left out; the " +
                              std::to_string(m_result.Rows.size()) + " whole rows before it are played.",
                          "");
    }
    return m_result.Rows.empty() ? "Not Loaded" : "";
}

RowReader::Next RowReader::Line(std::string_view line)
{
    m_seenBytes += line.size() + 1;
    ++m_lineNumber;
    if (line.size() > CPlaybackDataFile::kMaxLineLength) {
        if (!m_longLineLogged) {
            LogLine("Playback data file " + m_settings.Path + ": a line longer than 102399 characters was cut");
            m_longLineLogged = true;
        }
        line = line.substr(0, CPlaybackDataFile::kMaxLineLength);
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t lead = 0;
    while (lead < line.size() && std::isspace(static_cast<unsigned char>(line[lead]))) ++lead;
    line.remove_prefix(lead);
    if (line.empty()) return Next::kGoOn;

    const char first = line.front();
    if (first == '%' || first == '#' || first == '$') {
        Header(line);
        return Next::kGoOn;
    }

    // A data row.
    ReadTokens(line);
    const std::vector<double>& cols = m_cols;
    if (m_shortRowLine > 0) return UnequalRows();   // the short row was not the last
    if (m_firstRow) {
        m_columnCount = cols.size();
        ReserveRows(line.size());
    } else if (cols.size() < m_columnCount) {
        m_shortRowLine = m_lineNumber;
        m_shortRowColumns = cols.size();
        return Next::kGoOn;
    } else if (cols.size() != m_columnCount) {
        return UnequalRows();
    }
    const int last = static_cast<int>(cols.size()) - 1;
    auto has = [&](int c) { return c >= 0 && c <= last; };
    auto item = [&](int it, double fallback) {
        int c = Column(it);
        return has(c) ? FiniteOrZero(Multiplier(it) * cols[static_cast<size_t>(c)]) : fallback;
    };

    std::shared_ptr<double> block;
    double* rowData = m_rowBlocks.Next(block);
    if (!rowData) {
        m_reporter.Report(2, 3, 0,
                          "Playback data file " + m_settings.Path + " holds more rows than memory allows; the first " +
                              std::to_string(m_result.Rows.size()) + " rows were loaded.",
                          "");
        return Next::kStop;
    }
    CPlaybackRow row(std::move(block), rowData, m_slots);
    double* values = row.Values.data();
    const CPlaybackReadSettings& settings = m_settings;
    CPlaybackReadResult& result = m_result;

    // Time.
    double rowTime = 0.0;
    if (!has(m_timeColumn)) {
        m_running = 0.0;
        m_previousFileTime = 0.0;
    } else {
        double v = cols[static_cast<size_t>(m_timeColumn)];
        if (settings.TimeType == 1) {
            m_running += v;
            if (v < result.MinStep) result.MinStep = v;
        } else {
            m_running = v;
            if (v - m_previousFileTime < result.MinStep) result.MinStep = v - m_previousFileTime;
            m_previousFileTime = v;
        }
        rowTime = m_running;
    }
    if (m_firstRow) {
        // A Delta file's first step has nothing before it: its row starts the clock at 0. An
        // Elapsed file keeps its own times from the first row on, so script and caption
        // times written against the file's clock still meet their rows.
        if (settings.TimeType == 1) {
            rowTime = 0.0;
            m_running = 0.0;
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
        if (has(Column(kItemX))) {
            double lon = WrapInto(rawX, -180.0, 360.0);
            values[kSlotEast] = std::round((lon + 180.0) * kWorldUnitsPerDegree);
        }
        if (has(Column(kItemY))) {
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
    if (has(Column(kItemZRot))) {
        double h = row.Raw[5];
        if (settings.FeetToLongitude) {
            double north = std::round(values[kSlotNorth]) + static_cast<double>(result.RefLatitude);
            h = CPlaybackDataFile::CorrectHeading(h, CPlaybackDataFile::LongitudeFactor(north));
        }
        values[kSlotHeading] = -WrapInto(h, 0.0, 360.0);
    }

    // Masks, type and engine.
    int c = Column(kSlotCraftMask);
    values[kSlotCraftMask] = has(c) ? cols[static_cast<size_t>(c)] : kDefaultCraftMask;
    c = Column(kSlotCraftMask2);
    values[kSlotCraftMask2] = has(c) ? cols[static_cast<size_t>(c)] : kDefaultCraftMask2;
    c = Column(kSlotCraftType);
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
    values[kSlotVelocity] *= settings.VelocityScale;
    for (int j = 0; j < m_nUser; ++j) {
        int uc = j < static_cast<int>(m_user.size()) ? m_user[static_cast<size_t>(j)].Column : -1;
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
    m_previous.swap(m_cols);
    m_firstRow = false;
    return Next::kGoOn;
}

// The file is read a piece at a time, never whole: a large file costs its rows, not its text too.
constexpr size_t kReadPiece = size_t{1} << 20;
static_assert(kReadPiece > CPlaybackDataFile::kMaxLineLength, "a piece holds the longest line kept");

// Hands the lines of the first `size` bytes of fd to reader in turn, without their '\n'. A line
// longer than a piece comes as its first piece-full; the rest of it is skipped. Returns what the
// last line answered.
RowReader::Next ReadLines(int fd, size_t size, RowReader& reader)
{
    std::unique_ptr<char[]> buffer(new char[kReadPiece]);
    size_t held = 0;         // bytes in the buffer not yet handed out
    size_t left = size;      // bytes of the file not yet read
    bool skipping = false;   // inside the rest of an overlong line
    bool first = true;
    for (;;) {
        ssize_t got = 0;
        if (left > 0) {
            got = ::read(fd, buffer.get() + held, std::min(kReadPiece - held, left));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) got = 0;
            left -= static_cast<size_t>(got);
        }
        const bool atEnd = got == 0;
        held += static_cast<size_t>(got);
        const char* p = buffer.get();
        if (first && held > 0) {
            p += platform::ByteOrderMarkLength(p, held);
            first = false;
        }
        const char* const end = buffer.get() + held;
        while (p < end) {
            const char* newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (!newline) break;
            if (!skipping) {
                const RowReader::Next next = reader.Line(std::string_view(p, static_cast<size_t>(newline - p)));
                if (next != RowReader::Next::kGoOn) return next;
            }
            skipping = false;
            p = newline + 1;
        }
        held = static_cast<size_t>(end - p);
        if (held == kReadPiece) {
            // A whole piece without a line end.
            if (!skipping) {
                const RowReader::Next next = reader.Line(std::string_view(p, held));
                if (next != RowReader::Next::kGoOn) return next;
            }
            skipping = true;
            held = 0;
            continue;
        }
        if (atEnd) {
            if (held > 0 && !skipping) return reader.Line(std::string_view(p, held));
            return RowReader::Next::kGoOn;
        }
        std::memmove(buffer.get(), p, held);
    }
}

}  // namespace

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
        reporter.Report(2, 3, 0, "Colud not open Playback Data File: ", platform::ShownPath(path));
        LogLine(why);
        return "ERROR";
    }
    // The file's size when it was opened bounds the read; what it gains meanwhile is left for
    // the next load.
    struct stat st {};
    const size_t size = ::fstat(fd, &st) == 0 ? static_cast<size_t>(st.st_size) : 0;

    ShowProgressText("Loading ... ", platform::ShownPath(path).c_str());
    RowReader reader(settings, result, reporter, size);
    const RowReader::Next last = ReadLines(fd, size, reader);
    ::close(fd);
    HideProgressText();
    return last == RowReader::Next::kError ? "ERROR" : reader.Finish();
}

std::string CPlaybackDataFile::Parse(std::string_view text, const CPlaybackReadSettings& settings,
                                     CPlaybackReadResult& result, const CMessageReporter& reporter)
{
    RowReader reader(settings, result, reporter, text.size());
    size_t pos = platform::ByteOrderMarkLength(text.data(), text.size());
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const RowReader::Next next = reader.Line(text.substr(pos, end - pos));
        pos = end + 1;
        if (next == RowReader::Next::kError) return "ERROR";
        if (next == RowReader::Next::kStop) break;
    }
    return reader.Finish();
}
