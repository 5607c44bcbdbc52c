/*
 * Interpolates values from tables of up to three axes and loads such tables from a text file.
 * CLookupTable keeps the breakpoints of each axis and one flat array of values, axis 1 running
 * fastest, and remembers the last segment found on each axis. CLookupTableSet::Load reads the file
 * header by header, checks and fills each table, then binds tables to parameters by name and axes
 * to positions in the caller's input names. CLookupTableSet::Evaluate follows those bindings to
 * turn an input array into one value per parameter, so Load comes first and the inputs must stand
 * in the order of the names it left.
 */
#include "engine/LookupTable.h"

#include "platform/DataFile.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// ---------------------------------------------------------------------------------------------
// CLookupTable

CLookupTable::CLookupTable()
    : m_inputIndex{0, 0, 0},
      m_hunt{0, 0, 0},
      m_nInputNames(3),
      m_inputNames{"None", "None", "None"},
      m_nDims(0),
      m_nBreakpoints{0, 0, 0},
      m_nValues(1),
      m_values(1, 0.0)
{
}

// Recomputes the number of used axes and the size of the value array. An unused axis counts as 1
// in the product, so counts 3, 2, 0 give two dimensions and 6 values, and a table without axes
// still holds one value. The caller must keep the product within int; Load checks this before it
// adds a table.
void CLookupTable::SetBreakpointCount(int axis, int count)
{
    if (axis < 0 || axis > 2) return;
    if (count < 0) count = 0;
    m_nBreakpoints[axis] = count;
    // Resizing keeps elements at their flat positions, while the strides follow the counts, so all
    // counts should be set before the values are filled in.
    m_breakpoints[axis].resize(static_cast<size_t>(count));
    // The remembered segment belongs to the old breakpoints, so the next search starts afresh.
    m_hunt[axis] = 0;
    m_nDims = 0;
    m_nValues = 1;
    for (int a = 0; a < 3; ++a) {
        if (m_nBreakpoints[a] > 0) ++m_nDims;
        m_nValues *= std::max(1, m_nBreakpoints[a]);
    }
    m_values.resize(static_cast<size_t>(m_nValues));
}

int CLookupTable::GetBreakpointCount(int axis) const
{
    return (axis >= 0 && axis <= 2) ? m_nBreakpoints[axis] : 0;
}

void CLookupTable::SetInputName(int i, const std::string& name)
{
    if (i >= 0 && i < m_nInputNames) m_inputNames[i] = name;
}

std::string CLookupTable::GetInputName(int i) const
{
    return (i >= 0 && i < m_nInputNames) ? m_inputNames[i] : std::string();
}

void CLookupTable::SetInputIndex(int axis, int index)
{
    if (axis >= 0 && axis <= 2) m_inputIndex[axis] = index;
}

int CLookupTable::GetInputIndex(int axis) const
{
    return (axis >= 0 && axis <= 2) ? m_inputIndex[axis] : 0;
}

// Kinds 0 to 2 are the breakpoints of that axis, kind 3 the values. The value for breakpoints i,
// j, k has the index i + j * n1 + k * n1 * n2. An index outside the array is ignored, so the
// counts must be set first.
void CLookupTable::SetElement(int kind, int index, double value)
{
    std::vector<double>* target = nullptr;
    if (kind >= 0 && kind <= 2) target = &m_breakpoints[kind];
    else if (kind == 3) target = &m_values;
    if (!target || index < 0 || static_cast<size_t>(index) >= target->size()) return;
    (*target)[static_cast<size_t>(index)] = value;
}

double CLookupTable::GetElement(int kind, int index) const
{
    const std::vector<double>* source = nullptr;
    if (kind >= 0 && kind <= 2) source = &m_breakpoints[kind];
    else if (kind == 3) source = &m_values;
    if (!source || index < 0 || static_cast<size_t>(index) >= source->size()) return 0.0;
    return (*source)[static_cast<size_t>(index)];
}

// Changes the values in place and leaves the breakpoints alone. A second call works on the values
// already scaled.
int CLookupTable::ScaleValues(double scale, double offset)
{
    for (double& v : m_values) v = v * scale + offset;
    return m_nValues;
}

// Returns the first axis, from 0, whose breakpoints are not strictly ascending, or -1. Equal
// neighbours count as unordered, since they would make a segment of no width. An empty axis
// passes.
int CLookupTable::FindUnorderedAxis() const
{
    for (int a = 0; a < 3; ++a) {
        const std::vector<double>& b = m_breakpoints[a];
        for (size_t i = 0; i < b.size(); ++i) {
            // NaN breakpoints fail the comparison as well.
            if (!(b[i] == b[i]) || (i > 0 && !(b[i] > b[i - 1]))) return a;
        }
    }
    return -1;
}

// The segment b[s-1] .. b[s] for x, searched from the segment of the last call; 1 <= s <= n-1.
// Needs n >= 2.
int CLookupTable::Hunt(int axis, double x)
{
    const double* b = m_breakpoints[axis].data();
    const int n = m_nBreakpoints[axis];
    // The remembered segment may be 0 after a change of counts; the clamp brings it into the range
    // where b[s - 1] and b[s] both exist.
    int s = std::clamp(m_hunt[axis], 1, n - 1);
    // With breakpoints 0, 10, 20, 30 and s = 1, x = 25 walks up to s = 3, the segment 20 to 30. An
    // x below 0 stops at s = 1 and one above 30 at s = 3, so the end segments also serve values
    // outside the table. A NaN fails the comparisons and ends at the last segment.
    if (b[s] > x) {
        while (s - 1 > 0 && x < b[s - 1]) --s;
    } else {
        int i = s + 1;
        while (i < n && !(x <= b[i])) ++i;
        s = i < n ? i : n - 1;
    }
    // This store is why Evaluate cannot be const: a call that changes no value still changes the
    // table's state.
    m_hunt[axis] = s;
    return s;
}

// Interpolates linearly along axis 1, then between those results along axis 2, then along axis 3,
// reading up to eight values. Finding the segment and the fraction for each axis comes first, so
// the lambdas below only combine values.
double CLookupTable::Evaluate(double x1, double x2, double x3)
{
    const double x[3] = {x1, x2, x3};
    int lo[3] = {0, 0, 0};
    int hi[3] = {0, 0, 0};
    double f[3] = {0.0, 0.0, 0.0};
    bool interpolate[3] = {false, false, false};
    for (int a = 0; a < 3; ++a) {
        // An axis with fewer than two breakpoints has no segment: the table is constant along it.
        if (m_nBreakpoints[a] < 2) continue;
        const int s = Hunt(a, x[a]);
        const double* b = m_breakpoints[a].data();
        lo[a] = s - 1;
        hi[a] = s;
        const double width = b[s] - b[s - 1];
        // The fraction is not limited to 0..1, so an x outside the breakpoints extrapolates the
        // end segment: 35 in the segment 20 to 30 gives 1.5, and the values 4 and 6 there give 7.
        // The width test avoids a division by zero on equal breakpoints, as in an axis sized but
        // not yet filled.
        f[a] = width > 0.0 ? (x[a] - b[s - 1]) / width : 0.0;
        interpolate[a] = true;
    }
    // An unused axis takes the stride factor 1, matching the product in SetBreakpointCount; with a
    // factor of 0 the strides after it would vanish.
    const size_t stride1 = static_cast<size_t>(std::max(1, m_nBreakpoints[0]));
    const size_t stride2 = stride1 * static_cast<size_t>(std::max(1, m_nBreakpoints[1]));
    const double* v = m_values.data();
    auto at = [&](int i, int j, int k) {
        return v[static_cast<size_t>(i) + static_cast<size_t>(j) * stride1 + static_cast<size_t>(k) * stride2];
    };
    auto along1 = [&](int j, int k) {
        return interpolate[0] ? f[0] * at(hi[0], j, k) + (1.0 - f[0]) * at(lo[0], j, k) : at(lo[0], j, k);
    };
    auto along2 = [&](int k) {
        return interpolate[1] ? (1.0 - f[1]) * along1(lo[1], k) + f[1] * along1(hi[1], k) : along1(lo[1], k);
    };
    return interpolate[2] ? (1.0 - f[2]) * along2(lo[2]) + f[2] * along2(hi[2]) : along2(lo[2]);
}

// ---------------------------------------------------------------------------------------------
// Reading table files

namespace {

// Formatted input over the file's text: the same conversions as scanf's %s, %d and %lf, without
// its undefined behaviour on numbers out of range.
struct Scanner {
    // Must point into text that ends in a null character, because the loops and the strto calls
    // stop only there.
    const char* p;

    void SkipSpace()
    {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    }
    bool Word(std::string& out)
    {
        SkipSpace();
        const char* start = p;
        while (*p && !(*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')) ++p;
        if (p == start) return false;
        out.assign(start, p);
        return true;
    }
    // Out-of-range integers read as LONG_MIN/LONG_MAX; the caller refuses them.
    bool Integer(long& out)
    {
        SkipSpace();
        char* end = nullptr;
        errno = 0;
        out = std::strtol(p, &end, 10);
        if (end == p) return false;
        p = end;
        return true;
    }
    // On failure p rests at the first character that is not a space, which lets Load go on from
    // the text that stopped it. strtod also accepts "nan"; FindUnorderedAxis catches one among the
    // breakpoints.
    bool Real(double& out)
    {
        SkipSpace();
        char* end = nullptr;
        out = std::strtod(p, &end);
        if (end == p) return false;
        p = end;
        return true;
    }
};

struct Header {
    std::string name;
    long counts[3] = {0, 0, 0};
    std::string inputs[3];
    double scale = 1.0;
    double offset = 0.0;
};

// A header line: ':' then the name, three counts, three axis-variable names, scale and offset.
// Counts only when all nine items are there.
bool ParseHeader(const std::string& line, Header& h)
{
    if (line.empty() || line[0] != ':') return false;
    Scanner s{line.c_str() + 1};
    return s.Word(h.name) && s.Integer(h.counts[0]) && s.Integer(h.counts[1]) && s.Integer(h.counts[2]) &&
           s.Word(h.inputs[0]) && s.Word(h.inputs[1]) && s.Word(h.inputs[2]) && s.Real(h.scale) &&
           s.Real(h.offset);
}

// Moves the used axes down when axis 1 is unused.
void CompactAxes(long n[3], std::string names[3])
{
    if (n[0] != 0 || (n[1] == 0 && n[2] == 0)) return;
    if (n[1] != 0) {
        n[0] = n[1];
        names[0] = names[1];
        n[1] = n[2];
        names[1] = names[2];
    } else {
        n[0] = n[2];
        names[0] = names[2];
    }
    n[2] = 0;
    names[2] = "None";
}

// How many numbers follow, up to limit: a table's numbers run up to the first text that is no
// number, so a count that asks for more than are there cannot be its own.
long CountNumbers(const char* p, long limit)
{
    Scanner scan{p};
    long n = 0;
    double v;
    while (n < limit && scan.Real(v)) ++n;
    return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CLookupTableSet

std::string (*CLookupTableSet::s_pfnDefaultDirectory)() = nullptr;

// Falls back to the current directory while no hook is set.
std::string CLookupTableSet::GetDefaultDirectory() { return s_pfnDefaultDirectory ? s_pfnDefaultDirectory() : "."; }

// A leading '~' is dropped with the character after it and replaced by the default directory, so
// "~\a.dat" becomes that directory followed by "\a.dat". A name starting with '.' is appended
// whole. Other names go to ResolveExistingPath unchanged.
std::string CLookupTableSet::ResolveDataFileName(const std::string& name)
{
    std::string resolved = name;
    if (!name.empty() && name[0] == '~')
        resolved = GetDefaultDirectory() + "\\" + name.substr(std::min<size_t>(2, name.size()));
    else if (!name.empty() && name[0] == '.')
        resolved = GetDefaultDirectory() + "\\" + name;
    return platform::ResolveExistingPath(resolved);
}

// Appends a table of zeros and returns its index. Adding may move the tables in memory, so
// references and pointers to earlier ones must be fetched again afterwards.
int CLookupTableSet::AddTable(int n1, int n2, int n3, const std::string& name, const std::string& input1,
                              const std::string& input2, const std::string& input3)
{
    long n[3] = {n1, n2, n3};
    std::string names[3] = {input1, input2, input3};
    CompactAxes(n, names);
    CLookupTable table;
    table.SetName(name);
    for (int a = 0; a < 3; ++a) table.SetInputName(a, names[a]);
    for (int a = 0; a < 3; ++a) table.SetBreakpointCount(a, static_cast<int>(n[a]));
    m_tables.push_back(std::move(table));
    m_nTables = static_cast<int>(m_tables.size());
    return m_nTables - 1;
}

// Returns 1 once parameters and axes are bound, and 0 for "Not_Used", for a file that cannot be
// read or when Report answers 1 to a missing parameter. The old tables and bindings go first, so a
// failed read leaves none behind. A refused table does not fail the load; the scan goes on with
// the next header.
int CLookupTableSet::Load(const std::string& fileName, int nParameters,
                          const std::vector<std::string>& parameterNames, std::vector<std::string>& inputNames)
{
    m_tables.clear();
    m_nTables = 0;
    nParameters = std::clamp(nParameters, 0, static_cast<int>(parameterNames.size()));
    // Each parameter starts without a table, and one that no table claims evaluates to 0.
    m_tableOfParameter.assign(static_cast<size_t>(nParameters), kNoTable);
    m_parameterValues.assign(static_cast<size_t>(nParameters), 0.0);

    m_strOpenFailure.clear();
    if (fileName == "Not_Used") return 0;
    std::string text;
    std::string why;
    if (!platform::ReadDataFile(ResolveDataFileName(fileName), platform::kMaxTextDataFileBytes, text, &why)) {
        // The block reports it, naming itself; a file that is there but no table is logged here too.
        if (errno != ENOENT && errno != ENOTDIR) LogLine("Look-up table file " + fileName + ": " + why);
        m_strOpenFailure = why;
        return 0;
    }

    const char* const begin = text.c_str();
    const char* const end = begin + text.size();
    const char* pos = begin + platform::ByteOrderMarkLength(begin, text.size());
    double last = 0.0;  // the last number read; a number that cannot be read takes it
    std::string line;

    while (pos < end) {
        while (pos < end && (*pos == ' ' || *pos == '\t')) ++pos;
        if (pos >= end || static_cast<unsigned char>(*pos) == 255) break;
        const char* stop = pos;
        while (stop < end && *stop != '\n' && stop - pos < 1023) ++stop;
        line.assign(pos, stop);
        pos = (stop < end && *stop == '\n') ? stop + 1 : stop;
        if (!line.empty() && line.back() == '\r') line.pop_back();

        Header h;
        // Whatever is no header is passed over, including the numbers of a refused table, since
        // pos then still stands right after its header line.
        if (line.empty() || line[0] == '#' || !ParseHeader(line, h)) continue;

        auto refuse = [&](const std::string& why) {
            Report(7, 3, 0,
                   "Look-up table " + h.name + " in " + fileName + " was not loaded: " + why, "");
        };
        // Keeps the casts to int below exact.
        if (h.counts[0] < 0 || h.counts[1] < 0 || h.counts[2] < 0 || h.counts[0] > INT_MAX ||
            h.counts[1] > INT_MAX || h.counts[2] > INT_MAX) {
            refuse("a breakpoint count is negative or too large.");
            continue;
        }
        long n[3] = {h.counts[0], h.counts[1], h.counts[2]};
        std::string compacted[3] = {h.inputs[0], h.inputs[1], h.inputs[2]};
        // Works on copies to learn the final layout for the checks. AddTable compacts the header's
        // own counts in the same way, so n1 to n3 below agree with n.
        CompactAxes(n, compacted);
        if (n[1] == 0 && n[2] != 0) {
            refuse("its third axis has breakpoints but its second has none.");
            continue;
        }
        // As doubles the products cannot overflow, however large the counts in the header are.
        const double d1 = static_cast<double>(n[0]);
        const double d2 = static_cast<double>(n[1]);
        const double d3 = static_cast<double>(n[2]);
        // With the gap refused, the used axes are the first ones, so this number alone tells the
        // layout of the data.
        const int dims = (n[0] > 0) + (n[1] > 0) + (n[2] > 0);
        // These sums mirror the reading loops below and must change with them. Counts 3 and 2 need
        // 3 + 2 * (1 + 3) = 11 numbers; counts 3, 2 and 2 need 2 * (1 + 3 + 2 * 4) = 24.
        const double needed = dims == 0   ? 0.0
                              : dims == 1 ? 2.0 * d1
                              : dims == 2 ? d1 + d2 * (1.0 + d1)
                                          : d3 * (1.0 + d1 + d2 * (1.0 + d1));
        // A table may run short of its last few numbers (the last one read then repeats), but not
        // by more than it holds: counts beyond that are no table's own, and reading them would
        // cost time and memory in proportion to the counts rather than to the file.
        const double values = std::max(1.0, d1) * std::max(1.0, d2) * std::max(1.0, d3);
        // A number takes at least one character, so needing more numbers than there are characters
        // left settles the matter without a scan.
        const double present = needed > static_cast<double>(end - pos)
                                   ? -1.0
                                   : static_cast<double>(CountNumbers(pos, static_cast<long>(needed)));
        // At least half of the numbers must be there: of 11 needed, 6 are accepted and 5 refused.
        if (values > static_cast<double>(INT_MAX) || present < 0.0 || needed - present > present) {
            refuse("its breakpoint counts ask for more numbers than the file holds.");
            continue;
        }

        const int t = AddTable(static_cast<int>(h.counts[0]), static_cast<int>(h.counts[1]),
                               static_cast<int>(h.counts[2]), h.name, h.inputs[0], h.inputs[1], h.inputs[2]);
        CLookupTable& table = m_tables[static_cast<size_t>(t)];
        const int n1 = table.GetBreakpointCount(0);
        const int n2 = table.GetBreakpointCount(1);
        const int n3 = table.GetBreakpointCount(2);
        Scanner scan{pos};
        long missing = 0;
        // Once a number is missing the rest are too: the scan stops at the first text that is
        // no number.
        auto next = [&]() {
            double v;
            if (missing == 0 && scan.Real(v)) last = v;
            else ++missing;
            return last;
        };
        // One axis: all breakpoints come first, then all values, not in pairs. A table without
        // axes reads nothing, and its single 0 becomes the header's offset when scaled.
        if (dims == 1) {
            for (int i = 0; i < n1; ++i) table.SetElement(0, i, next());
            for (int i = 0; i < n1; ++i) table.SetElement(3, i, next());
        } else if (dims == 2) {
            // Two axes: the axis 1 breakpoints come once, then each axis 2 breakpoint is followed
            // by its row of n1 values.
            for (int i = 0; i < n1; ++i) table.SetElement(0, i, next());
            for (int j = 0; j < n2; ++j) {
                table.SetElement(1, j, next());
                for (int i = 0; i < n1; ++i) table.SetElement(3, i + j * n1, next());
            }
        } else if (dims == 3) {
            // Three axes: each axis 3 breakpoint opens a whole two-axis block, so the breakpoints
            // of axes 1 and 2 are repeated and those of the last block stay.
            for (int k = 0; k < n3; ++k) {
                table.SetElement(2, k, next());
                for (int i = 0; i < n1; ++i) table.SetElement(0, i, next());
                for (int j = 0; j < n2; ++j) {
                    table.SetElement(1, j, next());
                    for (int i = 0; i < n1; ++i) table.SetElement(3, i + j * n1 + k * n1 * n2, next());
                }
            }
        }
        // Goes on right behind the last number. In a short table that is the text that stopped the
        // scan, so a header standing there is still read.
        pos = scan.p;
        // A short table is reported but kept, unless the repeated number lands among the
        // breakpoints and breaks their order.
        if (missing > 0) {
            char detail[160];
            std::snprintf(detail, sizeof detail, "%ld number(s) missing or unreadable; each takes the last number read (%g).",
                          missing, last);
            Report(7, 3, 0, "Look-up table " + h.name + " in " + fileName + ": " + detail, "");
        }
        const int unordered = table.FindUnorderedAxis();
        if (unordered >= 0) {
            // Built before pop_back, which destroys the table whose input name it quotes.
            const std::string why = "the breakpoints of axis " + std::to_string(unordered + 1) + " (" +
                                    table.GetInputName(unordered) + ") are not strictly ascending.";
            // The refused table is the last one, so the indexes of the others do not change.
            m_tables.pop_back();
            m_nTables = static_cast<int>(m_tables.size());
            refuse(why);
            continue;
        }
        // Comes after the order check and touches the values only, so breakpoints stay in the
        // units of the file.
        ScaleTable(t, h.scale, h.offset);
    }

    // Bind tables to parameters; a later table of the same name replaces an earlier one.
    for (int t = 0; t < m_nTables; ++t) {
        for (int p = 0; p < nParameters; ++p) {
            if (parameterNames[static_cast<size_t>(p)] == m_tables[static_cast<size_t>(t)].GetName()) {
                m_tableOfParameter[static_cast<size_t>(p)] = t;
                // A table goes to the first parameter of its name only.
                break;
            }
        }
    }

    for (int p = 0; p < nParameters; ++p) {
        if (m_tableOfParameter[static_cast<size_t>(p)] != kNoTable) continue;
        const std::string message = "Error encountered while loading the look-up table " + fileName +
                                    "\n A Table for the parameter " + parameterNames[static_cast<size_t>(p)] +
                                    " was not found.";
        // An answer of 1 gives up the load before the axes are bound. With another answer the load
        // goes on, and further missing parameters are not reported.
        if (Report(6, 3, 0, message, "") == 1) return 0;
        break;
    }

    // Bind axis variables to inputs, adding an input for a name the block does not have.
    for (int p = 0; p < nParameters; ++p) {
        const int t = m_tableOfParameter[static_cast<size_t>(p)];
        if (t == kNoTable) continue;
        CLookupTable& table = m_tables[static_cast<size_t>(t)];
        for (int a = 0; a < 3; ++a) {
            if (table.GetBreakpointCount(a) < 1) continue;
            const std::string name = table.GetInputName(a);
            auto found = std::find(inputNames.begin(), inputNames.end(), name);
            if (found == inputNames.end()) {
                inputNames.push_back(name);
                // push_back may have moved the names, so the iterator is taken again.
                found = inputNames.end() - 1;
            }
            table.SetInputIndex(a, static_cast<int>(found - inputNames.begin()));
        }
    }
    return 1;
}

// Stores one value per parameter and returns their number. An axis whose input is not available,
// because inputs is null or the index lies outside it, is evaluated at 0. A negative nInputs means
// the length is unknown and switches off the upper check.
int CLookupTableSet::Evaluate(const double* inputs, int nInputs)
{
    const int count = static_cast<int>(m_parameterValues.size());
    for (int p = 0; p < count; ++p) {
        const int t = p < static_cast<int>(m_tableOfParameter.size()) ? m_tableOfParameter[static_cast<size_t>(p)]
                                                                      : kNoTable;
        if (!ValidIndex(t)) {
            m_parameterValues[static_cast<size_t>(p)] = 0.0;
            continue;
        }
        CLookupTable& table = m_tables[static_cast<size_t>(t)];
        double x[3] = {0.0, 0.0, 0.0};
        for (int a = 0; a < 3; ++a) {
            if (table.GetBreakpointCount(a) < 1 || !inputs) continue;
            const int index = table.GetInputIndex(a);
            if (index < 0 || (nInputs >= 0 && index >= nInputs)) continue;
            x[a] = inputs[index];
        }
        m_parameterValues[static_cast<size_t>(p)] = table.Evaluate(x[0], x[1], x[2]);
    }
    return count;
}

int CLookupTableSet::GetTableOfParameter(int parameter) const
{
    if (parameter < 0 || parameter >= static_cast<int>(m_tableOfParameter.size())) return kNoTable;
    return m_tableOfParameter[static_cast<size_t>(parameter)];
}

// Evaluates one table directly, past the parameter bindings, and leaves the stored parameter
// values alone.
double CLookupTableSet::EvaluateTable(int table, double x1, double x2, double x3)
{
    return ValidIndex(table) ? m_tables[static_cast<size_t>(table)].Evaluate(x1, x2, x3) : 0.0;
}

// A bad index gives a visible text here, while GetTableInputName gives an empty one.
std::string CLookupTableSet::GetTableName(int table) const
{
    return ValidIndex(table) ? m_tables[static_cast<size_t>(table)].GetName() : std::string("Table Error");
}

void CLookupTableSet::SetTableName(int table, const std::string& name)
{
    if (ValidIndex(table)) m_tables[static_cast<size_t>(table)].SetName(name);
}

std::string CLookupTableSet::GetTableInputName(int table, int axis) const
{
    return ValidIndex(table) ? m_tables[static_cast<size_t>(table)].GetInputName(axis) : std::string();
}

void CLookupTableSet::SetTableInputName(int table, int axis, const std::string& name)
{
    if (ValidIndex(table)) m_tables[static_cast<size_t>(table)].SetInputName(axis, name);
}

int CLookupTableSet::GetTableBreakpointCount(int table, int axis) const
{
    return ValidIndex(table) ? m_tables[static_cast<size_t>(table)].GetBreakpointCount(axis) : 0;
}

void CLookupTableSet::SetTableInputIndex(int table, int axis, int index)
{
    if (ValidIndex(table)) m_tables[static_cast<size_t>(table)].SetInputIndex(axis, index);
}

int CLookupTableSet::GetTableInputIndex(int table, int axis) const
{
    return ValidIndex(table) ? m_tables[static_cast<size_t>(table)].GetInputIndex(axis) : 0;
}

void CLookupTableSet::ScaleTable(int table, double scale, double offset)
{
    if (ValidIndex(table)) m_tables[static_cast<size_t>(table)].ScaleValues(scale, offset);
}

// Sizes the parameter lists to the tables as well, one slot each. New slots have no table, and new
// tables are without axes and hold a single 0.
void CLookupTableSet::SetTableCount(int count)
{
    if (count < 0) count = 0;
    m_tables.resize(static_cast<size_t>(count));
    m_nTables = count;
    m_tableOfParameter.resize(static_cast<size_t>(count), kNoTable);
    m_parameterValues.resize(static_cast<size_t>(count), 0.0);
}

// The pointer is good only until tables are added, removed or loaded again, since they live in a
// vector.
CLookupTable* CLookupTableSet::GetTable(int table)
{
    return ValidIndex(table) ? &m_tables[static_cast<size_t>(table)] : nullptr;
}
