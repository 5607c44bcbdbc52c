#pragma once
// World positions are 32-bit integers that wrap; a double outside int32 range must not be
// converted directly (undefined behaviour), so every such conversion goes through here.
#include <cmath>
#include <cstdint>

namespace platform {

// Knots in one foot per second: what the blocks' speed outputs in knots are converted by.
inline constexpr double kKnotsPerFootPerSecond = 0.595238095;

// Truncates toward zero like a C cast, then wraps modulo 2^32 into int32. NaN gives 0, and
// values beyond int64 saturate before wrapping.
inline int32_t WrapToInt32(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= 9.2e18) return static_cast<int32_t>(static_cast<uint32_t>(INT64_MAX));
    if (value <= -9.2e18) return static_cast<int32_t>(static_cast<uint32_t>(INT64_MIN));
    int64_t wide = static_cast<int64_t>(value);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

// An integer sum or difference of world values, wrapped modulo 2^32 as 32-bit world arithmetic
// does (angles turn over, positions wrap), without the overflow of doing it in int32.
inline int32_t WrapInt32(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// Truncates toward zero like a C cast, holding values beyond int32 at its ends; NaN gives 0. For
// readings, where a wild number should show as the end of a scale rather than wrap.
inline int32_t ClampToInt32(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace platform
