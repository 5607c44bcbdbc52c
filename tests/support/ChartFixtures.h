#pragma once
// Chart data made in a test: a block's record of chartable signals with the given names.
#include <initializer_list>
#include <string>

#include "engine/ChartData.h"

namespace testsupport {

inline CBlockChartSignals ChartRecord(int index, const std::string& label, std::initializer_list<const char*> names)
{
    CBlockChartSignals record;
    record.SetIndex(index);
    record.SetLabel(label);
    record.Resize(static_cast<int>(names.size()));
    int i = 0;
    for (const char* name : names) record.SetSignalName(i++, name);
    return record;
}

}  // namespace testsupport
