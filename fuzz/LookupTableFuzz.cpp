// Look-up table files: any file loads or is refused in bounded time and memory, and what loads
// evaluates anywhere.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/LookupTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::WriteScratch("fuzz.tab", data, size);
    CLookupTableSet set;
    std::vector<std::string> inputs = {"alpha", "beta", "mach"};
    const std::vector<std::string> parameters = {"Lift", "Drag", "T", "P", "Thrust"};
    set.Load(path, static_cast<int>(parameters.size()), parameters, inputs);
    std::vector<double> values(inputs.size(), 0.0);
    for (double x : {-1e300, -3.0, 0.0, 0.5, 7.0, 1e300}) {
        for (double& v : values) v = x;
        set.Evaluate(values.data(), static_cast<int>(values.size()));
    }
    return 0;
}
