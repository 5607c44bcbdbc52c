// "Inputs.txt" of the scripted stick: any file reads in bounded time and memory, into rows of
// finite numbers.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"

void InputsFileLoad(const char* fileName, std::vector<std::array<double, 5>>& table);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::WriteScratch("Inputs.txt", data, size);
    std::vector<std::array<double, 5>> rows;
    InputsFileLoad(path.c_str(), rows);
    for (const auto& row : rows)
        for (double v : row)
            if (!std::isfinite(v)) std::abort();
    return 0;
}
