// Playback data files: any text ends its load in bounded time and memory, with every value finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "datablocks/PlaybackDataFile.h"
#include "engine/MessageReporter.h"

namespace {

std::vector<CColumnMapping> Mapping(int columns, int multiplier)
{
    std::vector<CColumnMapping> map(kPlaybackDynamicsItems);
    for (int k = 0; k < kPlaybackDynamicsItems; ++k) {
        // The remainder keeps each column below columns, which must not be zero: with 8 columns,
        // item 7 reads column 7 and item 8 starts again at column 0.
        map[static_cast<size_t>(k)].Column = k % columns;
        map[static_cast<size_t>(k)].Multiplier = multiplier;
    }
    return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<CColumnMapping> dyn = Mapping(8, 1000);
    static const std::vector<CColumnMapping> user(20);
    CPlaybackReadSettings settings;
    // Parse gets its text from memory, so no file of this name is written.
    settings.Path = "fuzz.save.txt";
    settings.DynamicsMap = &dyn;
    settings.UserMap = &user;
    settings.NCraftTypes = 3;
    // The input's length picks the two settings, leaving its bytes as pure text: size 6 gives 0
    // here and 1 for TimeType.
    settings.FeetToLongitude = size % 2;
    settings.TimeType = (size / 2) % 2;
    CPlaybackReadResult result;
    CMessageReporter reporter;
    CPlaybackDataFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size), settings, result, reporter);
    for (const CPlaybackRow& row : result.Rows)
        for (int slot = 1; slot <= 6; ++slot)
            if (!std::isfinite(row.Values[static_cast<size_t>(slot)])) std::abort();
    return 0;
}
