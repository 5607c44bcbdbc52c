#pragma once
// Block parameters as look-up tables of up to three variables, interpolated linearly (and
// extrapolated along the first and last segment) at the block's current input values.
#include "engine/MessageReporter.h"

#include <climits>
#include <string>
#include <vector>

class CLookupTable {
public:
    CLookupTable();
    CLookupTable(const CLookupTable&) = default;
    CLookupTable& operator=(const CLookupTable&) = default;
    CLookupTable(CLookupTable&&) = default;
    CLookupTable& operator=(CLookupTable&&) = default;
    virtual ~CLookupTable() = default;

    // axis 0-2; other axes are ignored (the getter returns 0 for them). A count below 0 counts as 0.
    void SetBreakpointCount(int axis, int count);
    int GetBreakpointCount(int axis) const;

    void SetName(const std::string& name) { m_strName = name; }
    const std::string& GetName() const { return m_strName; }

    // Axis-variable names; indices from 3 up are ignored and read as "".
    void SetInputName(int i, const std::string& name);
    std::string GetInputName(int i) const;

    // The block input that feeds an axis.
    void SetInputIndex(int axis, int index);
    int GetInputIndex(int axis) const;

    // kind 0-2: breakpoint of that axis; kind 3: value. Other kinds and indices out of range are
    // ignored.
    void SetElement(int kind, int index, double value);
    double GetElement(int kind, int index) const;

    // Every value becomes value * scale + offset; returns the value count.
    int ScaleValues(double scale, double offset);

    int GetDimensionCount() const { return m_nDims; }
    int GetValueCount() const { return m_nValues; }

    // The first axis (0-2) whose breakpoints are not strictly ascending, or -1 when all are.
    int FindUnorderedAxis() const;

    // Interpolates at (x1, x2, x3). Allocates nothing; the segment found on each axis is kept so
    // the next call at a nearby value finds its segment at once.
    double Evaluate(double x1, double x2, double x3);

private:
    int Hunt(int axis, double x);

    int m_inputIndex[3];
    int m_hunt[3];
    int m_nInputNames;
    std::string m_inputNames[3];
    std::string m_strName;
    int m_nDims;
    int m_nBreakpoints[3];
    int m_nValues;
    std::vector<double> m_values;  // axis 1 fastest: (i, j, k) at i + j*N1 + k*N1*N2
    std::vector<double> m_breakpoints[3];
};

// A block's parameter tables, read from its data file and bound to its parameter names and
// inputs. The evaluated parameters form one contiguous array of doubles in parameter-name order.
class CLookupTableSet : public CMessageReporter {
public:
    static constexpr int kNoTable = INT_MAX;

    CLookupTableSet() = default;

    // Reads the tables of a data file and binds them to the parameter names. inputNames holds the
    // block's input names on entry; an axis variable that names no input is appended to it, and
    // the table reads the new input (the caller grows its signal table by the appended names, in
    // order, and re-points its input records). Returns 1 when the tables are read and bound, 0 when
    // the file is "Not_Used", cannot be opened, or a parameter lacks a table and the user chose OK.
    // After any call GetValues() holds nParameters doubles.
    int Load(const std::string& fileName, int nParameters, const std::vector<std::string>& parameterNames,
             std::vector<std::string>& inputNames);
    // Why the last Load could not open its file (the system's words, with the path); empty when it
    // opened it or was not asked to.
    const std::string& GetOpenFailure() const { return m_strOpenFailure; }

    // Appends a table; when N1 is 0 the used axes move down so the table's axes start at axis 1.
    int AddTable(int n1, int n2, int n3, const std::string& name, const std::string& input1,
                 const std::string& input2, const std::string& input3);

    // Evaluates every parameter at the block's input values (inputs[input index of each used axis]);
    // a parameter without a table gets 0. With nInputs >= 0, an axis bound past the array reads 0.
    // Returns the parameter count. Allocates nothing.
    int Evaluate(const double* inputs, int nInputs = -1);

    double* GetValues() { return m_parameterValues.data(); }
    const double* GetValues() const { return m_parameterValues.data(); }
    int GetParameterCount() const { return static_cast<int>(m_parameterValues.size()); }
    // The table serving a parameter, or kNoTable.
    int GetTableOfParameter(int parameter) const;

    double EvaluateTable(int table, double x1, double x2, double x3);
    std::string GetTableName(int table) const;
    void SetTableName(int table, const std::string& name);
    std::string GetTableInputName(int table, int axis) const;
    void SetTableInputName(int table, int axis, const std::string& name);
    int GetTableBreakpointCount(int table, int axis) const;
    void SetTableInputIndex(int table, int axis, int index);
    int GetTableInputIndex(int table, int axis) const;
    void ScaleTable(int table, double scale, double offset);
    // Sizes the set to count tables (the block keeps one per parameter name before a load); the
    // parameters stay unbound until the next load.
    void SetTableCount(int count);
    int GetTableCount() const { return m_nTables; }
    CLookupTable* GetTable(int table);

    // The name a data file is opened under: "~\x" names x in the default directory, ".x" names
    // default directory + "\.x", anything else stays as given (relative to the current directory).
    // Separators become '/', and a name that differs only in case from an existing file finds it.
    static std::string ResolveDataFileName(const std::string& name);

    // The folder '~' and '.' names resolve against: the program's default directory, which the
    // world keeps and the program's assembly hands in here; the current directory without it.
    static std::string (*s_pfnDefaultDirectory)();
    static std::string GetDefaultDirectory();

private:
    std::string m_strOpenFailure;
    bool ValidIndex(int table) const { return table >= 0 && table < m_nTables; }

    std::vector<int> m_tableOfParameter;
    int m_nTables = 0;
    std::vector<double> m_parameterValues;
    std::vector<CLookupTable> m_tables;
};
