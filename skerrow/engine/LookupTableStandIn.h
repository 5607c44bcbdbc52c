#pragma once
// Temporary: the parts of the parameter-table set the block base uses, until the real
// engine/LookupTable.h is merged. Delete this file then.
#include <string>
#include <vector>

class CLookupTableSet {
public:
    void SetTableCount(int count)
    {
        m_names.resize(static_cast<size_t>(count < 0 ? 0 : count));
        m_values.assign(m_names.size(), 0.0);
    }
    int GetTableCount() const { return static_cast<int>(m_names.size()); }
    void SetTableName(int table, const std::string& name)
    {
        if (table >= 0 && table < GetTableCount()) m_names[static_cast<size_t>(table)] = name;
    }
    std::string GetTableName(int table) const
    {
        return table >= 0 && table < GetTableCount() ? m_names[static_cast<size_t>(table)] : "Table Error";
    }
    int Evaluate(const double*, int = -1) { return static_cast<int>(m_values.size()); }
    double* GetValues() { return m_values.data(); }
    int GetParameterCount() const { return static_cast<int>(m_values.size()); }

private:
    std::vector<std::string> m_names;
    std::vector<double> m_values;
};
